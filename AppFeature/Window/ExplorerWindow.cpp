#include "AppFeature/Window/ExplorerWindow.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Window/ExplorerViewModel.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Window/AlertSheetModel.hpp"
#include "AppFeature/Window/CloseWindowKeys.hpp"
#include "AppFeature/Window/DropTargetOverlay.hpp"
#include "AppFeature/Window/EmptyMapView.hpp"
#include "AppFeature/Window/PreviewContent.hpp"
#include "AppFeature/Window/PreviewWindow.hpp"
#include "AppFeature/Window/ScanPreview.hpp"
#include "AppFeature/Window/StatusBar.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowIcons.hpp"
#include "AppFeature/Window/WindowPlacement.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ormivale {
namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    readAs(*line, QAccessible::Separator);
    return line;
}

// "Scanning again" over the map while a new scan of it runs: the map stays visible, dimmed.
class RescanOverlay final : public QWidget {
public:
    explicit RescanOverlay(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        bar->setAccessibleName(QStringLiteral("Scanning again"));
        auto* label = new QLabel(QStringLiteral("Scanning again"), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(bar, 0, Qt::AlignHCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }
    bool reducesTransparency = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor backdrop = palette().color(QPalette::Window);
        backdrop.setAlphaF(reducesTransparency ? 1.0f : 0.6f);
        painter.fillRect(rect(), backdrop);
    }
};

// The frame of a sheet or alert: a dialog of the main window, with a title and a close button
// but nothing to minimise or maximise.
constexpr Qt::WindowFlags sheetFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A sheet other features fill: window-modal over the main window, closed by the state, titled
// as its content.
class Sheet final : public QDialog {
public:
    Sheet(QWidget* content, QWidget* parent, std::function<void()> closedByUser)
        : QDialog(parent, sheetFlags), closedByUser_(std::move(closedByUser)) {
        setWindowModality(Qt::WindowModal);
        setWindowTitle(content->windowTitle());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(this);
        layout->addWidget(content);
        addCloseWindowAction(*this);
    }
    void dismiss() {
        if (!isVisible()) return;
        isDismissing_ = true;
        hide();
        isDismissing_ = false;
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QDialog::hideEvent(event);
        if (!isDismissing_ && closedByUser_) closedByUser_();
    }

private:
    std::function<void()> closedByUser_;
    bool isDismissing_ = false;
};

// The trailing panel of the largest files; closing it is the person's choice to hide the list.
class Inspector final : public QDockWidget {
public:
    Inspector(QWidget* parent, std::function<void()> closedByUser)
        : QDockWidget(QStringLiteral("Largest Files"), parent), closedByUser_(std::move(closedByUser)) {
        setFeatures(QDockWidget::DockWidgetClosable);
    }
    bool isApplying = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        QDockWidget::closeEvent(event);
        if (!isApplying && closedByUser_) closedByUser_();
    }

private:
    std::function<void()> closedByUser_;
};

// Never inside a store notification: the event loop delivers it.
void sendQueued(QObject* context, const ExplorerViewStore& store, Explorer::Action action) {
    QMetaObject::invokeMethod(context, [send = store.send, action = std::move(action)] { send(action); },
                              Qt::QueuedConnection);
}

} // namespace

struct ExplorerWindow::Slots {
    ExplorerViewStore store;
    ExplorerWindow::Services services;
    ExplorerWindowParts parts;
    ExplorerViewModel model;
    Subscription subscription;
    QStackedWidget* stack = nullptr;
    QWidget* treemapPage = nullptr;
    QWidget* scanningPanel = nullptr;
    QFrame* pathDivider = nullptr;
    QWidget* sinceLastTime = nullptr;
    QFrame* sinceDivider = nullptr;
    QFrame* legendDivider = nullptr;
    QWidget* kindLegend = nullptr;
    QWidget* changeLegend = nullptr;
    QFrame* statusDivider = nullptr;
    Inspector* inspector = nullptr;
    Sheet* fullDiskAccessSheet = nullptr;
    Sheet* portraitSheet = nullptr;

    QToolBar* toolbar = nullptr;
    QToolButton* scan = nullptr;
    QAction* stopScanKey = nullptr;
    QToolButton* scanAgain = nullptr;
    std::vector<QToolButton*> focus;
    std::vector<QToolButton*> zoom;
    std::vector<QToolButton*> commands;
    QToolButton* largest = nullptr;
    ExplorerToolbarModel toolbarModel;
    bool hasToolbarModel = false;
};

ExplorerWindow::ExplorerWindow(ExplorerViewStore store, Services services, ExplorerWindowParts parts, QWidget* parent)
    : QMainWindow(parent), slots_(std::make_unique<Slots>()) {
    auto& s = *slots_;
    s.store = std::move(store);
    s.services = std::move(services);
    s.parts = std::move(parts);
    setMinimumSize(ExplorerViewModel::minimumWidth, ExplorerViewModel::minimumHeight);
    setAcceptDrops(true);
    setUnifiedTitleAndToolBarOnMac(true);
    buildToolbar();

    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pathBar_ = new PathBar(slots_->store, column);
    // The map takes what room there is; the bars around it keep their height.
    pathBar_->setSizePolicy(pathBar_->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    layout->addWidget(pathBar_);
    s.pathDivider = divider(column);
    layout->addWidget(s.pathDivider);
    if (slots_->parts.sinceLastTimeBar) {
        s.sinceLastTime = slots_->parts.sinceLastTimeBar(slots_->store, column);
        s.sinceLastTime->setSizePolicy(s.sinceLastTime->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        layout->addWidget(s.sinceLastTime);
        s.sinceDivider = divider(column);
        layout->addWidget(s.sinceDivider);
    }

    s.stack = new QStackedWidget(column);
    s.treemapPage = new QWidget(s.stack);
    auto* treemapLayout = new QVBoxLayout(s.treemapPage);
    treemapLayout->setContentsMargins(0, 0, 0, 0);
    treemap_ = new TreemapView(slots_->store, s.treemapPage);
    treemap_->installEventFilter(this);
    treemapLayout->addWidget(treemap_);
    rescanOverlay_ = new RescanOverlay(s.treemapPage);
    rescanOverlay_->hide();
    s.treemapPage->installEventFilter(this);
    scanPreview_ = new ScanPreview(s.stack);
    s.scanningPanel = new QWidget(s.stack);
    {
        auto* scanningLayout = new QVBoxLayout(s.scanningPanel);
        scanningLayout->addStretch(1);
        auto* bar = new QProgressBar(s.scanningPanel);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        auto* label = new QLabel(QStringLiteral("Scanning"), s.scanningPanel);
        label->setAlignment(Qt::AlignCenter);
        bar->setAccessibleName(label->text());
        scanningLayout->addWidget(bar, 0, Qt::AlignHCenter);
        scanningLayout->addWidget(label, 0, Qt::AlignHCenter);
        scanningLayout->addStretch(1);
    }
    welcome_ = new WelcomeView(slots_->store, slots_->services.openHelp, s.stack);
    emptyMap_ = new EmptyMapView(slots_->store, s.stack);
    for (QWidget* page : {s.treemapPage, static_cast<QWidget*>(scanPreview_), s.scanningPanel,
                          static_cast<QWidget*>(welcome_), static_cast<QWidget*>(emptyMap_)})
        s.stack->addWidget(page);
    layout->addWidget(s.stack, 1);

    s.legendDivider = divider(column);
    layout->addWidget(s.legendDivider);
    if (slots_->parts.kindLegend) {
        s.kindLegend = slots_->parts.kindLegend(slots_->store, column);
        layout->addWidget(s.kindLegend);
    }
    if (slots_->parts.changeLegend) {
        s.changeLegend = slots_->parts.changeLegend(slots_->store, column);
        layout->addWidget(s.changeLegend);
    }
    s.statusDivider = divider(column);
    layout->addWidget(s.statusDivider);
    statusBar_ = new StatusBar(slots_->store, slots_->parts, column);
    layout->addWidget(statusBar_);
    connect(treemap_, &TreemapView::keyboardFocusChanged, statusBar_, &StatusBar::setMapHasFocus);
    setCentralWidget(column);

    dropOverlay_ = new DropTargetOverlay(column);
    dropOverlay_->hide();

    if (slots_->parts.largestItems) {
        s.inspector = new Inspector(this, [this] { sendQueued(this, slots_->store, Explorer::LargestItemsPresentationChanged{false}); });
        s.inspector->setWidget(slots_->parts.largestItems(slots_->store, s.inspector));
        addDockWidget(Qt::RightDockWidgetArea, s.inspector);
        s.inspector->hide();
    }
    if (slots_->parts.fullDiskAccessGuide)
        s.fullDiskAccessSheet = new Sheet(slots_->parts.fullDiskAccessGuide(slots_->store, nullptr), this, [this] {
            sendQueued(this, slots_->store, Explorer::FullDiskAccessGuide{PresentationAction<ormivale::FullDiskAccessGuide::Action>::dismiss()});
        });
    if (slots_->parts.portraitSheet)
        s.portraitSheet = new Sheet(slots_->parts.portraitSheet(slots_->store, nullptr), this,
                                    [this] { sendQueued(this, slots_->store, Explorer::PortraitPresentationChanged{false}); });
    preview_ = new PreviewWindow([this] { sendQueued(this, slots_->store, Explorer::QuickLookURLChanged{std::nullopt}); }, this);

    slots_->subscription = slots_->store.observe([this] { apply(); });
    apply();
}

ExplorerWindow::~ExplorerWindow() {
    slots_->subscription = {};
    // Closing the window as it goes takes the focus from the map, which would tell the status
    // bar, whose store goes with this window's members before the widgets do.
    QObject::disconnect(treemap_, nullptr, statusBar_, nullptr);
}

const ExplorerViewModel& ExplorerWindow::model() const { return slots_->model; }

QWidget* ExplorerWindow::mapArea() const { return slots_->stack->currentWidget(); }

QToolButton* ExplorerWindow::toolbarButton(const QString& title) const {
    for (QToolButton* button : slots_->toolbar->findChildren<QToolButton*>())
        if (button->accessibleName() == title || button->text() == title) return button;
    return nullptr;
}



void ExplorerWindow::buildToolbar() {
    auto& s = *slots_;
    s.toolbar = addToolBar(QStringLiteral("Toolbar"));
    s.toolbar->setMovable(false);
    s.toolbar->setFloatable(false);
    s.toolbar->setIconSize(QSize(18, 18));
    s.toolbar->toggleViewAction()->setEnabled(false);
    // Qt reads a toolbar's separators as empty panes.
    const auto separate = [&] { readAs(*s.toolbar->widgetForAction(s.toolbar->addSeparator()), QAccessible::Separator); };
    const auto button = [&](Qt::ToolButtonStyle style) {
        auto* control = new QToolButton(s.toolbar);
        control->setToolButtonStyle(style);
        control->setAutoRaise(true);
        control->setFocusPolicy(Qt::TabFocus);
        s.toolbar->addWidget(control);
        return control;
    };
    s.scan = button(Qt::ToolButtonTextBesideIcon);
    connect(s.scan, &QToolButton::clicked, this, [this] {
        slots_->store.send(slots_->store.state().isScanning() ? Explorer::Action(Explorer::StopScanButtonTapped{})
                                                : Explorer::Action(Explorer::ScanButtonTapped{}));
    });
    // Escape stops the scan running when the key is pressed; a button's shortcut would click it
    // 100 ms later and could start a new scan if this one ended meanwhile.
    s.stopScanKey = new QAction(this);
    s.stopScanKey->setShortcut(QKeySequence(Qt::Key_Escape));
    s.stopScanKey->setEnabled(false);
    connect(s.stopScanKey, &QAction::triggered, this, [this] {
        if (slots_->store.state().isScanning()) slots_->store.send(Explorer::StopScanButtonTapped{});
    });
    addAction(s.stopScanKey);
    s.scanAgain = button(Qt::ToolButtonIconOnly);
    connect(s.scanAgain, &QToolButton::clicked, this, [this] { slots_->store.send(Explorer::ScanAgainButtonTapped{}); });
    separate();
    for (const auto direction : {Explorer::FocusDirection::up, Explorer::FocusDirection::down}) {
        auto* control = button(Qt::ToolButtonIconOnly);
        connect(control, &QToolButton::clicked, this, [this, direction] { slots_->store.send(Explorer::FocusButtonTapped{direction}); });
        s.focus.push_back(control);
    }
    separate();
    for (const auto command : {Explorer::Command::zoomOut, Explorer::Command::zoomIn}) {
        auto* control = button(Qt::ToolButtonIconOnly);
        connect(control, &QToolButton::clicked, this, [this, command] { slots_->store.send(Explorer::CommandInvoked{command}); });
        s.zoom.push_back(control);
    }
    separate();
    for (const auto command : {Explorer::Command::open, Explorer::Command::quickLook, Explorer::Command::reveal,
                               Explorer::Command::moveToTrash}) {
        auto* control = button(Qt::ToolButtonIconOnly);
        connect(control, &QToolButton::clicked, this, [this, command] { slots_->store.send(Explorer::CommandInvoked{command}); });
        s.commands.push_back(control);
    }
    if (slots_->parts.filterMenu) {
        separate();
        s.toolbar->addWidget(slots_->parts.filterMenu(slots_->store, s.toolbar));
    }
    auto* spring = new QWidget(s.toolbar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    s.toolbar->addWidget(spring);
    search_ = new QLineEdit(s.toolbar);
    search_->setObjectName(QStringLiteral("searchField")); // the menu's Find puts the focus here
    search_->setPlaceholderText(ExplorerViewModel::searchPrompt);
    search_->setAccessibleName(ExplorerViewModel::searchPrompt);
    showNamedClearButton(*search_);
    selectTextAfterTabFocus(*search_);
    search_->setMaximumWidth(240);
    search_->setMinimumWidth(140);
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { slots_->store.send(Explorer::SearchTextChanged{text.toStdString()}); });
    // Return goes to the largest match: the map takes the focus, so that a screen reader reads
    // the locked match and the map's keys act on it. With nothing to go to, the field keeps it.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        slots_->store.send(Explorer::SearchSubmitted{});
        const Explorer::State& state = slots_->store.state();
        const bool goesToAMatch = state.isSearching || (state.isSelectionLocked && state.searchResults &&
                                                        !(*state.searchResults)->isEmpty());
        if (goesToAMatch && treemap_->isVisible()) treemap_->setFocus(Qt::OtherFocusReason);
    });
    // Before Stop Scan can take the key.
    escapeClearsField(*search_, [this] { slots_->store.send(Explorer::SearchTextChanged{std::string()}); });
    s.toolbar->addWidget(search_);
    s.largest = button(Qt::ToolButtonIconOnly);
    s.largest->setCheckable(true);
    // The state change, not the click: assistive technology toggles without clicking. The
    // window sets the check under a signal blocker, so only the person's change is sent.
    connect(s.largest, &QToolButton::toggled, this,
            [this](bool checked) { slots_->store.send(Explorer::LargestItemsPresentationChanged{checked}); });
}

void ExplorerWindow::applyToolbar() {
    auto& s = *slots_;
    ExplorerToolbarModel model = explorerToolbarModel(slots_->store.state());
    const bool paletteChanged = !s.hasToolbarModel;
    if (s.hasToolbarModel && model == s.toolbarModel) return;
    const QColor ink = palette().color(QPalette::ButtonText);
    const auto show = [&](QToolButton* control, const ToolbarButton& button, const ToolbarButton* before) {
        if (before && *before == button && !paletteChanged) return;
        control->setText(actionText(button.title));
        control->setAccessibleName(button.title);
        control->setToolTip(button.help.toHtmlEscaped());
        control->setEnabled(button.isEnabled);
        control->setIcon(themedIcon(button.iconName, ink));
    };
    const ExplorerToolbarModel* before = s.hasToolbarModel ? &s.toolbarModel : nullptr;
    show(s.scan, model.scan, before ? &before->scan : nullptr);
    s.stopScanKey->setEnabled(model.isScanning);
    show(s.scanAgain, model.scanAgain, before ? &before->scanAgain : nullptr);
    for (size_t index = 0; index < s.focus.size(); ++index)
        show(s.focus[index], model.focus[index].second, before ? &before->focus[index].second : nullptr);
    for (size_t index = 0; index < s.zoom.size(); ++index)
        show(s.zoom[index], model.zoom[index].second, before ? &before->zoom[index].second : nullptr);
    for (size_t index = 0; index < s.commands.size(); ++index)
        show(s.commands[index], model.commands[index].second, before ? &before->commands[index].second : nullptr);
    show(s.largest, model.largestFiles, before ? &before->largestFiles : nullptr);
    {
        const QSignalBlocker blocker(s.largest);
        s.largest->setChecked(model.isShowingLargestItems);
    }
    s.toolbarModel = std::move(model);
    s.hasToolbarModel = true;
}

void ExplorerWindow::apply() {
    auto& s = *slots_;
    const Explorer::State& state = slots_->store.state();
    slots_->model = explorerViewModel(state);
    setWindowTitle(slots_->model.windowTitle);
    applyToolbar();
    if (search_->text().toStdString() != state.searchText) {
        const QSignalBlocker blocker(search_);
        search_->setText(QString::fromStdString(state.searchText));
    }

    // What goes hands the focus to the map first: a window left without one takes no keys. Qt
    // moves it on only while the window is active, not while a dialog is over it.
    const auto showPart = [this](QWidget* part, bool shown) {
        if (!shown) moveFocusOutOf(*part, treemap_);
        part->setVisible(shown);
    };
    using Area = ExplorerViewModel::MapArea;
    showPart(pathBar_, slots_->model.showsPathBar);
    s.pathDivider->setVisible(slots_->model.showsPathBar);
    if (s.sinceLastTime) {
        showPart(s.sinceLastTime, slots_->model.showsSinceLastTime);
        s.sinceDivider->setVisible(slots_->model.showsSinceLastTime);
    }
    switch (slots_->model.mapArea) {
    case Area::treemap: s.stack->setCurrentWidget(s.treemapPage); break;
    case Area::scanPreview:
        scanPreview_->setProgress(*state.scanProgress);
        s.stack->setCurrentWidget(scanPreview_);
        break;
    case Area::scanning: s.stack->setCurrentWidget(s.scanningPanel); break;
    case Area::welcome:
        s.stack->setCurrentWidget(welcome_);
        welcome_->apply();
        break;
    case Area::emptyMap:
        emptyMap_->apply(emptyMapModel(state, *state.emptyMap()));
        s.stack->setCurrentWidget(emptyMap_);
        break;
    }
    rescanOverlay_->setVisible(slots_->model.showsRescanOverlay);
    if (slots_->model.showsRescanOverlay) {
        rescanOverlay_->setGeometry(s.treemapPage->rect());
        rescanOverlay_->raise();
    }
    const bool kinds = slots_->model.legend == ExplorerViewModel::Legend::kinds && s.kindLegend;
    const bool changes = slots_->model.legend == ExplorerViewModel::Legend::changes && s.changeLegend;
    if (s.kindLegend) showPart(s.kindLegend, kinds);
    if (s.changeLegend) showPart(s.changeLegend, changes);
    s.legendDivider->setVisible(kinds || changes);
    showPart(statusBar_, slots_->model.showsStatusBar);
    s.statusDivider->setVisible(slots_->model.showsStatusBar);

    if (s.inspector) {
        s.inspector->isApplying = true;
        showPart(s.inspector, state.isShowingLargestItems.get());
        s.inspector->isApplying = false;
    }
    if (state.quickLookURL) preview_->show(*state.quickLookURL, previewedKind(state), previewedSize(state));
    else preview_->dismiss();
    applySheets();
    applyAlert();
}

void ExplorerWindow::applySheets() {
    auto& s = *slots_;
    const Explorer::State& state = slots_->store.state();
    if (s.fullDiskAccessSheet) {
        if (state.fullDiskAccessGuide && isVisible()) {
            if (!s.fullDiskAccessSheet->isVisible()) {
                placeOver(*s.fullDiskAccessSheet, *this);
                s.fullDiskAccessSheet->open();
            }
        } else {
            s.fullDiskAccessSheet->dismiss();
        }
    }
    if (s.portraitSheet) {
        if (state.isShowingPortrait() && isVisible()) {
            if (!s.portraitSheet->isVisible()) {
                placeOver(*s.portraitSheet, *this);
                s.portraitSheet->open();
            }
        } else {
            s.portraitSheet->dismiss();
        }
    }
}

void ExplorerWindow::applyAlert() {
    const Explorer::State& state = slots_->store.state();
    const uint64_t identity = state.alert.identity();
    if (alertBox_ && alertIdentity_ != identity) {
        // Replaced or cleared: the old sheet goes without sending anything.
        QMessageBox* stale = alertBox_;
        alertBox_ = nullptr;
        alertIdentity_ = 0;
        stale->disconnect(this);
        stale->hide();
        stale->deleteLater();
    }
    if (alertBox_ || !state.alert || !isVisible()) return;
    // An alert opened while a dialog closes and the window comes back is read by a screen reader
    // as its focused button alone: it opens once the window is active again (its activation
    // applies the state anew), which it asks for when no window of the application is active.
    QWidget* active = QApplication::activeWindow();
    bool isOurs = false; // this window, or a sheet or alert over it
    for (QWidget* window = active; window && !isOurs; window = window->parentWidget()) isOurs = window == this;
    if (!isOurs) {
        if (!active) activateWindow();
        return;
    }

    const AlertSheetModel model = alertSheetModel(*state.alert);
    // On top of whatever sheet is already open over the window.
    QWidget* host = this;
    for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = nullptr)
        if (modal != this && modal->isVisible() && (modal->parentWidget() == this || isAncestorOf(modal))) host = modal;
    auto* box = new QMessageBox(host);
    box->setWindowFlags(sheetFlags);
    box->setWindowTitle(model.title);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(model.title);
    box->setInformativeText(model.message);
    // The message carries folder and file names: the box would take it for markup and open its
    // links.
    for (const auto* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
        if (auto* label = box->findChild<QLabel*>(QLatin1String(name))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
        }
    std::vector<QPushButton*> buttons;
    for (const auto& button : model.buttons) {
        // The button box makes its first accepting button the default when none is: an alert whose
        // Return answers nothing gives its other buttons a role that is never chosen so.
        const QMessageBox::ButtonRole role = button.isDestructive ? QMessageBox::DestructiveRole
                                             : button.isCancel   ? QMessageBox::RejectRole
                                             : model.returnButton ? QMessageBox::AcceptRole
                                                                  : QMessageBox::ActionRole;
        // Return presses the focused button; with no default button, Return at once presses the
        // one the focus starts on.
        buttons.push_back(box->addButton(button.text, role));
    }
    if (model.returnButton) box->setDefaultButton(buttons[*model.returnButton]);
    if (model.escapeButton) box->setEscapeButton(buttons[*model.escapeButton]);
    if (model.focusButton) buttons[*model.focusButton]->setFocus();
    alertBox_ = box;
    alertIdentity_ = identity;
    connect(box, &QMessageBox::finished, this, [this, box, model, buttons, identity] {
        if (alertBox_ != box) return;
        alertBox_ = nullptr;
        alertIdentity_ = 0;
        const auto chosen = std::find(buttons.begin(), buttons.end(), box->clickedButton());
        if (chosen != buttons.end()) {
            const auto& action = model.buttons[size_t(chosen - buttons.begin())].action;
            if (action) slots_->store.send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::presented(*action)});
        }
        // A button's action already took this alert away, and may have raised another in its
        // place ("… is no longer on the map"): the dismissal is only for the alert this sheet shows.
        if (slots_->store.state().alert.identity() == identity)
            slots_->store.send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::dismiss()});
        box->deleteLater();
    });
    box->open();
    if (model.focusButton) buttons[*model.focusButton]->setFocus();
}

void ExplorerWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        slots_->hasToolbarModel = false;
        applyToolbar();
    }
    if (event->type() != QEvent::ActivationChange) return;
    hasToldActivity_ = true;
    sendQueued(this, slots_->store, Explorer::WindowActivityChanged{isActiveWindow()});
    // Sheets wait for the window to be shown.
    QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
}

void ExplorerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The explorer learns once, at the first showing, whether the window is active; then at
    // every change.
    if (hasToldActivity_) return;
    hasToldActivity_ = true;
    sendQueued(this, slots_->store, Explorer::WindowActivityChanged{isActiveWindow()});
}

void ExplorerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    dropOverlay_->setGeometry(centralWidget()->rect());
}

bool ExplorerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slots_->treemapPage && event->type() == QEvent::Resize)
        rescanOverlay_->setGeometry(slots_->treemapPage->rect());
    // Notes the first drawing of each layout, which tests and people reading the log wait for.
    if (watched == treemap_ && event->type() == QEvent::Paint && slots_->store.state().geometry) {
        const void* drawn = &**slots_->store.state().geometry;
        if (drawn != lastDrawn_) {
            lastDrawn_ = drawn;
            if (mapDrawn_) QMetaObject::invokeMethod(this, [this] { if (mapDrawn_) mapDrawn_(); }, Qt::QueuedConnection);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Tab follows the window from top to bottom whenever its parts made their controls (a path bar
// and a legend make theirs anew as the map changes, which would put them last in Qt's chain).
std::vector<QWidget*> ExplorerWindow::tabStops() const {
    const auto& s = *slots_;
    const std::vector<QWidget*> parts = {s.toolbar,    pathBar_,     s.sinceLastTime,  s.stack,
                                         s.inspector,  s.kindLegend, s.changeLegend,   statusBar_};
    std::vector<std::vector<QWidget*>> stopsOfPart(parts.size());
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (widget->window() != this || !isTabStop(*widget)) continue;
        for (size_t index = 0; index < parts.size(); ++index)
            if (parts[index] && (parts[index] == widget || parts[index]->isAncestorOf(widget))) {
                stopsOfPart[index].push_back(widget);
                break;
            }
    }
    std::vector<QWidget*> stops;
    for (const auto& partStops : stopsOfPart) stops.insert(stops.end(), partStops.begin(), partStops.end());
    return stops;
}

bool ExplorerWindow::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = tabStops();
    const auto at = std::find(stops.begin(), stops.end(), focusWidget());
    if (at == stops.end()) return QMainWindow::focusNextPrevChild(next);
    const size_t index = size_t(at - stops.begin());
    QWidget* target = stops[(index + (next ? 1 : stops.size() - 1)) % stops.size()];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ExplorerWindow::setDropTargeted(bool targeted) {
    dropOverlay_->setGeometry(centralWidget()->rect());
    dropOverlay_->setVisible(targeted);
    if (targeted) dropOverlay_->raise();
}

void ExplorerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ExplorerWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ExplorerWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    QMainWindow::dragLeaveEvent(event);
    setDropTargeted(false);
}

std::vector<URL> ExplorerWindow::droppedItems(const QMimeData& data) {
    std::vector<URL> urls;
    for (QByteArray line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Only local items; an escaped NUL would name another place at the first system call.
        const auto url = URL::fromFileURLString(std::string_view(line.constData(), size_t(line.size())));
        if (url && url->path().find('\0') == std::string::npos) urls.push_back(*url);
    }
    return urls;
}

void ExplorerWindow::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    std::vector<URL> urls = droppedItems(*event->mimeData());
    if (urls.empty()) return;
    slots_->store.send(Explorer::URLsDropped{urls});
    const bool hasFolder = std::any_of(urls.begin(), urls.end(), [this](const URL& url) {
        return slots_->services.isFolder && slots_->services.isFolder(url);
    });
    if (hasFolder) {
        event->acceptProposedAction();
        return;
    }
    // Without a folder, a saved scan among the items opens instead.
    for (const URL& url : urls) {
        const std::string& path = url.path();
        if (path.size() > 9 && path.ends_with(".ormivale")) {
            slots_->store.send(Explorer::SavedScanFileChosen{url});
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

} // namespace ormivale
