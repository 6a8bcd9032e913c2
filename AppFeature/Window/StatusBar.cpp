/*
 * Shows the explorer's state as one line: scan progress, search result, a middle part, free space
 * and buttons that open popovers. Each change of the store, the width, the visibility or the map's
 * focus runs apply(), which has statusBarModel() decide the texts and widths for the current width
 * and then copies them into widgets built once in the constructor. Clicks only send actions to the
 * store; the popovers open and close in applyPopovers(), when the changed state comes back.
 * Actions sent while the bar is applying, or by a closing popover, are queued, so that the store
 * does not change in the middle of that work.
 */
#include "AppFeature/Window/StatusBar.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Panels/PanelPainting.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/TextStyle.hpp"
#include "AppFeature/Window/ElidedLabel.hpp"
#include "AppFeature/Window/Popover.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WindowIcons.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ormivale {
namespace {

// Quiet text in the colours of `base`, the palette the widget's window shows now (a palette
// set on the widget itself no longer follows its window).
void makeSecondary(QWidget* widget, const QPalette& base) {
    QPalette palette = base;
    const QColor quiet = MapPalette::secondaryText(appearanceOf(base));
    // Labels draw with the first role and tool buttons with the second, so one call serves both
    // kinds of widget.
    palette.setColor(QPalette::WindowText, quiet);
    palette.setColor(QPalette::ButtonText, quiet);
    widget->setPalette(palette);
}

// The probe that measures button margins is made here too, so a change to this set-up changes the
// measured and the shown buttons alike. With tab focus only, a click on a button does not take the
// keyboard focus from where it was.
QToolButton* flatButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(12, 12));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// What assistive technology reads for a text the bar shows: nothing for a blank one.
QString spokenName(const QString& shown) {
    const QString spoken = spokenStatusText(shown);
    // A text of nothing but spaces counts as blank; any other is passed on with its spaces.
    return spoken.trimmed().isEmpty() ? QString() : spoken;
}

QProgressBar* miniBar(QWidget* parent, int width) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 6);
    return bar;
}

// The list of folders. Qt tells assistive technology that its current row has the focus before it
// tells that the list has: a screen reader then says the list and its count, not the row. The row
// is told again once the list has the focus.
class UnreadableFolderList final : public QListView {
public:
    using QListView::QListView;

protected:
    // The base class handles the event first and the repeated announcement waits in the event
    // queue, so it comes after everything told while the focus moves.
    void focusInEvent(QFocusEvent* event) override {
        QListView::focusInEvent(event);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, not when it was posted: the focus may have
                // moved on or the rows may have gone by then.
                if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid()) return;
                QAccessibleEvent focused(this, QAccessible::Focus);
                // The list has a single column and no headers, so a row's number is also the index
                // of its accessible child.
                focused.setChild(currentIndex().row());
                QAccessible::updateAccessibility(&focused);
            },
            Qt::QueuedConnection);
    }
};

// The list of unreadable folders with its headline, explanation and the way to scan again.
class UnreadableFoldersView final : public QWidget {
public:
    // Builds the widgets with no texts; apply() has to fill them before the view is shown. The two
    // buttons only send an action and leave it to the store what follows.
    UnreadableFoldersView(ExplorerViewStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
        setFixedWidth(420);
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(10);
        headline_ = new HeadingLabel(QString(), this);
        headline_->setTextFormat(Qt::PlainText);
        headline_->setFont(textStyleFont(TextStyle::headline, font()));
        explanation_ = new QLabel(this);
        explanation_->setTextFormat(Qt::PlainText);
        explanation_->setWordWrap(true);
        explanation_->setFont(textStyleFont(TextStyle::callout, font()));
        list_ = new UnreadableFolderList(this);
        // A view does not own its model, so the rows live in this widget and are refilled in
        // place.
        list_->setModel(&rows_);
        list_->setAccessibleName(QStringLiteral("Folders Ormivale couldn’t read"));
        list_->setUniformItemSizes(true);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A long path keeps its start and end around "…" in the list's width: a scroll bar across
        // a list of a row or two would hide the row itself.
        list_->setTextElideMode(Qt::ElideMiddle);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // QFont gives a pixel size of -1 when the font was set in points; the list then falls back
        // to 11 pixels.
        mono.setPixelSize(textStyleFont(TextStyle::caption, font()).pixelSize() > 0
                              ? textStyleFont(TextStyle::caption, font()).pixelSize()
                              : 11);
        list_->setFont(mono);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        access_ = new QPushButton(QStringLiteral("Set Up Full Disk Access…"), this);
        scanAgain_ = new QPushButton(QStringLiteral("Scan Again"), this);
        buttons->addWidget(access_);
        buttons->addWidget(scanAgain_);
        layout->addWidget(headline_);
        layout->addWidget(explanation_);
        layout->addWidget(list_);
        layout->addLayout(buttons);
        connect(access_, &QPushButton::clicked, this, [this] { store_.send(Explorer::FullDiskAccessButtonTapped{}); });
        connect(scanAgain_, &QPushButton::clicked, this, [this] { store_.send(Explorer::ScanAgainButtonTapped{}); });
    }

    // Runs at each update of the bar while the popover is open, not only when it opens, so it has
    // to set everything the model can change.
    void apply(const UnreadableFoldersModel& model) {
        headline_->setText(model.headline);
        explanation_->setText(model.explanation);
        makeSecondary(explanation_, palette());
        QStringList rows;
        rows.reserve(qsizetype(model.rows.size()));
        for (const auto& row : model.rows) rows.push_back(row);
        // Replacing the strings resets the model, and the view loses its current row with it; the
        // current row is therefore set after this.
        rows_.setStringList(rows);
        // The first folder is the current one, so that a screen reader entering the list reads it.
        if (!rows.isEmpty()) list_->setCurrentIndex(rows_.index(0));
        // A font 14 pixels high would give 22 and is raised to 24; one of 18 gives 26. The style
        // sheet forces this same height on the rows, so that the list's height can be reckoned
        // from it.
        const int rowHeight = std::max(24, list_->fontMetrics().height() + 8);
        list_->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(rowHeight));
        // Three visible rows of 24 with a frame of 1 make 74, which leaves no half row at the
        // bottom.
        list_->setFixedHeight(model.visibleRows * rowHeight + 2 * list_->frameWidth());
        list_->setVerticalScrollBarPolicy(model.showsScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        access_->setVisible(model.offersFullDiskAccess);
        scanAgain_->setEnabled(model.canScanAgain);
    }

private:
    ExplorerViewStore store_;
    QLabel* headline_;
    QLabel* explanation_;
    QListView* list_;
    QStringListModel rows_;
    QPushButton* access_;
    QPushButton* scanAgain_;
};

// Assistive technology finds the bar as a status bar.
QAccessibleInterface* statusBarAccessibleFactory(const QString&, QObject* object) {
    // Qt asks an installed factory about other objects too; a null answer leaves them to the other
    // factories and to Qt's own interfaces.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (dynamic_cast<StatusBar*>(widget)) return new QAccessibleWidget(widget, QAccessible::StatusBar);
    return nullptr;
}

// The dot between two phrases: drawn, so it is no text for assistive technology to read.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) {}
    // As wide as the status bar's model measures it.
    QSize sizeHint() const override {
        // Rounded up, since a width of 3.2 cut to 3 would clip the dot.
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("·")))), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("·"));
    }
};

} // namespace

// The bar's private state. The widgets and popovers are plain pointers because their Qt parents
// own them; the probe has no parent and is held by a unique pointer instead.
struct StatusBar::Parts {
    ExplorerViewStore store;
    ExplorerWindowParts parts;
    Subscription subscription;
    // What the last apply() computed. middleWidget() and applyPopovers() read it, so it must be
    // current before they are called.
    StatusBarModel model;
    bool mapHasFocus = false;
    // The outer optional is empty while no subject was told since the bar appeared; the inner one
    // is empty when the explorer has no subject. Keeping the two apart lets "no subject" be told
    // once as well.
    std::optional<std::optional<SpaceBackSubject>> sentSubject;

    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QLabel* searchLabel = nullptr;
    QFrame* searchRule = nullptr;
    QWidget* keptBox = nullptr;
    ElidedLabel* keptLabel = nullptr;
    QPushButton* keptButton = nullptr;
    ElidedLabel* hintLabel = nullptr;
    ElidedLabel* scanningLabel = nullptr;
    QWidget* selectionBox = nullptr;
    ElidedLabel* nameLabel = nullptr;
    QLabel* detailsLabel = nullptr;
    ElidedLabel* locationLabel = nullptr;
    QWidget* dotLabel = nullptr;
    QToolButton* spaceBackButton = nullptr;
    QProgressBar* spaceBackBar = nullptr;
    QLabel* spaceBackLabel = nullptr;
    ElidedLabel* availableLabel = nullptr;
    QToolButton* notInMapButton = nullptr;
    QToolButton* unreadableButton = nullptr;
    std::unique_ptr<QToolButton> buttonProbe; // never shown: measures the margins of a flat button

    Popover* unreadablePopover = nullptr;
    UnreadableFoldersView* unreadableView = nullptr;
    // This popover and the next stay null when the window supplies no content for them.
    Popover* hiddenSpacePopover = nullptr;
    Popover* spaceBackPopover = nullptr;
};

// Builds every widget once, in the order they stand in the bar, and leaves showing and hiding them
// to apply(). The order at the end matters: the store is observed only after the widgets and
// popovers exist, because apply() uses them without checking.
StatusBar::StatusBar(ExplorerViewStore store, const ExplorerWindowParts& parts, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>()) {
    d_->store = std::move(store);
    d_->parts = parts;
    // A function-local static installs the factory once for the process, however many bars are
    // made.
    static const bool installed = [] {
        QAccessible::installFactory(statusBarAccessibleFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(StatusBarModel::accessibleName);
    setFont(textStyleFont(TextStyle::caption, QApplication::font()));
    // With its width ignored the bar never keeps the window from getting narrower; the model fits
    // the texts to whatever width there is.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // Margins and spacing come from the model's own constants, so that the widths it reckons with
    // are those the layout uses.
    layout->setContentsMargins(int(StatusBarModel::horizontalPadding), int(StatusBarModel::verticalPadding),
                               int(StatusBarModel::horizontalPadding), int(StatusBarModel::verticalPadding));
    layout->setSpacing(int(StatusBarModel::spacing));
    auto& d = *d_;

    // Holds the bar and its label as one part. It has no field of its own: apply() reaches it as
    // the progress bar's parent to hide it or set its width.
    auto* progressBox = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    d.progressBar = miniBar(progressBox, int(StatusBarModel::progressBarWidth));
    d.progressBar->setAccessibleName(QStringLiteral("Scan progress"));
    d.progressLabel = new QLabel(progressBox);
    d.progressLabel->setTextFormat(Qt::PlainText);
    progressLayout->addWidget(d.progressBar);
    progressLayout->addWidget(d.progressLabel);
    layout->addWidget(progressBox);

    d.searchLabel = new QLabel(this);
    d.searchLabel->setTextFormat(Qt::PlainText);
    d.searchRule = new QFrame(this);
    d.searchRule->setFrameShape(QFrame::VLine);
    d.searchRule->setFixedSize(1, 12);
    readAs(*d.searchRule, QAccessible::Separator);
    layout->addWidget(d.searchLabel);
    layout->addWidget(d.searchRule);

    d.keptBox = new QWidget(this);
    auto* keptLayout = new QHBoxLayout(d.keptBox);
    keptLayout->setContentsMargins(0, 0, 0, 0);
    keptLayout->setSpacing(8);
    d.keptLabel = new ElidedLabel(Qt::ElideRight, d.keptBox);
    d.keptLabel->setSecondary(true);
    d.keptButton = new QPushButton(d.keptBox);
    d.keptButton->setFlat(true);
    d.keptButton->setCursor(Qt::PointingHandCursor);
    d.keptButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    keptLayout->addWidget(d.keptLabel, 1);
    keptLayout->addWidget(d.keptButton);
    // The middle takes the width the model leaves it, whatever its texts would like.
    d.keptBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The four candidates for the middle each get a stretch of 1. At most one of them is visible
    // at a time, so that one receives all the width the fixed parts leave.
    layout->addWidget(d.keptBox, 1);

    d.hintLabel = new ElidedLabel(Qt::ElideRight, this);
    d.hintLabel->setSecondary(true);
    d.hintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(d.hintLabel, 1);
    d.scanningLabel = new ElidedLabel(Qt::ElideMiddle, this);
    d.scanningLabel->setSecondary(true);
    d.scanningLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(d.scanningLabel, 1);

    d.selectionBox = new QWidget(this);
    auto* selectionLayout = new QHBoxLayout(d.selectionBox);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->setSpacing(int(StatusBarModel::lineSpacing));
    d.nameLabel = new ElidedLabel(Qt::ElideMiddle, d.selectionBox);
    // Taken from the bar's caption font, so the name differs from its neighbours in weight alone.
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    d.nameLabel->setFont(semibold);
    d.detailsLabel = new QLabel(d.selectionBox);
    d.detailsLabel->setTextFormat(Qt::PlainText);
    d.locationLabel = new ElidedLabel(Qt::ElideRight, d.selectionBox);
    d.locationLabel->setSecondary(true);
    d.dotLabel = new Dot(d.selectionBox);
    d.spaceBackButton = flatButton(d.selectionBox);
    d.spaceBackBar = miniBar(d.selectionBox, int(StatusBarModel::spaceBackBarWidth));
    d.spaceBackLabel = new QLabel(d.selectionBox);
    d.spaceBackLabel->setTextFormat(Qt::PlainText);
    selectionLayout->addWidget(d.nameLabel, 0);
    selectionLayout->addWidget(d.detailsLabel, 0);
    selectionLayout->addWidget(d.locationLabel);
    selectionLayout->addWidget(d.dotLabel);
    selectionLayout->addWidget(d.spaceBackButton);
    selectionLayout->addWidget(d.spaceBackBar);
    selectionLayout->addWidget(d.spaceBackLabel);
    // Takes up what the texts leave over, so that they stay together at the left of the middle
    // part.
    selectionLayout->addStretch(1);
    d.selectionBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(d.selectionBox, 1);

    d.availableLabel = new ElidedLabel(Qt::ElideMiddle, this);
    d.availableLabel->setSecondary(true);
    layout->addWidget(d.availableLabel);
    d.notInMapButton = flatButton(this);
    d.notInMapButton->setToolTip(StatusBarModel::notInMapHelp);
    layout->addWidget(d.notInMapButton);
    d.unreadableButton = flatButton(this);
    d.unreadableButton->setToolTip(StatusBarModel::unreadableHelp.toHtmlEscaped());
    layout->addWidget(d.unreadableButton);
    // The text can be any that is not empty: apply() subtracts its width again and keeps only the
    // margins.
    d.buttonProbe.reset(flatButton(nullptr));
    d.buttonProbe->setText(QStringLiteral("Not in this map"));

    // The connections below name the bar as their context object, so they end with it and this
    // captured pointer is not used afterwards.
    const auto send = [this](Explorer::Action action) { d_->store.send(std::move(action)); };
    connect(d.keptButton, &QPushButton::clicked, this, [send] { send(Explorer::ShowChangesButtonTapped{}); });
    connect(d.spaceBackButton, &QToolButton::clicked, this, [send] { send(Explorer::SpaceBackPresentationChanged{true}); });
    connect(d.notInMapButton, &QToolButton::clicked, this, [send] { send(Explorer::HiddenSpaceButtonTapped{}); });
    connect(d.unreadableButton, &QToolButton::clicked, this, [send] { send(Explorer::UnreadableFoldersButtonTapped{}); });

    // Makes the callback for a popover the user closes. The action is sent from the event queue,
    // after the popover has finished closing, because the store's answer runs applyPopovers() on
    // that same popover. The action is copied on each call, so the callback can serve again the
    // next time the popover closes.
    const auto closedByUser = [this](Explorer::Action action) {
        return [this, action] {
            QMetaObject::invokeMethod(this, [this, action] { d_->store.send(action); }, Qt::QueuedConnection);
        };
    };
    d.unreadablePopover =
        new Popover(this, d.unreadableButton, closedByUser(Explorer::UnreadableFoldersPresentationChanged{false}));
    auto* unreadableLayout = new QVBoxLayout(d.unreadablePopover);
    unreadableLayout->setContentsMargins(0, 0, 0, 0);
    d.unreadableView = new UnreadableFoldersView(d.store, d.unreadablePopover);
    unreadableLayout->addWidget(d.unreadableView);
    if (d.parts.hiddenSpace) {
        d.hiddenSpacePopover = new Popover(
            this, d.notInMapButton,
            closedByUser(Explorer::Destination{PresentationAction<ExplorerDestination::Action>::dismiss()}));
        auto* hiddenLayout = new QVBoxLayout(d.hiddenSpacePopover);
        // Adding the supplied widget to the layout makes it a child of the popover, which then
        // owns it.
        hiddenLayout->addWidget(d.parts.hiddenSpace(d.store, d.hiddenSpacePopover));
    }
    if (d.parts.spaceBack) {
        d.spaceBackPopover =
            new Popover(this, d.spaceBackButton, closedByUser(Explorer::SpaceBackPresentationChanged{false}));
        auto* spaceBackLayout = new QVBoxLayout(d.spaceBackPopover);
        spaceBackLayout->addWidget(d.parts.spaceBack(d.store, d.spaceBackPopover));
    }

    d.subscription = d.store.observe([this] { apply(); });
    // Icons have to be set before the first apply(): a tool button without an icon is measured as
    // text only, and the probe would give too small a margin.
    applyColours();
    apply();
}

// Defined here because the unique pointer can only delete `Parts` where the type is complete.
StatusBar::~StatusBar() = default;

// The reference stays valid as long as the bar does, but the next apply() changes what it refers
// to.
const StatusBarModel& StatusBar::model() const { return d_->model; }
Popover* StatusBar::unreadableFoldersPopover() const { return d_->unreadablePopover; }

// Names the widget that apply() leaves visible in the middle for the current model.
QWidget* StatusBar::middleWidget() const {
    switch (d_->model.middle) {
    case StatusBarModel::Middle::keptChanges: return d_->keptBox;
    case StatusBarModel::Middle::hint: return d_->hintLabel;
    case StatusBarModel::Middle::selection: return d_->selectionBox;
    case StatusBarModel::Middle::text: return d_->scanningLabel;
    }
    return nullptr;
}

void StatusBar::setMapHasFocus(bool hasFocus) {
    // Nothing is measured again unless the focus really changed.
    if (d_->mapHasFocus == hasFocus) return;
    d_->mapHasFocus = hasFocus;
    apply();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The model chooses and shortens texts by the bar's width, so a new width needs a new model.
    apply();
}

void StatusBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden bar opens no popovers and tells no subject. Qt already counts the widget as visible
    // during this event, so both are caught up with here.
    apply();
}

void StatusBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A later appearance tells the explorer the subject again.
    d_->sentSubject.reset();
}

void StatusBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The children's own palettes do not follow the window, so their colours are set again from
    // the new one. Only children's palettes are changed, so this does not set off another palette
    // change of the bar itself.
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void StatusBar::applyColours() {
    {
        for (QWidget* quiet : {static_cast<QWidget*>(d_->dotLabel),
                               static_cast<QWidget*>(d_->spaceBackLabel), static_cast<QWidget*>(d_->spaceBackButton),
                               static_cast<QWidget*>(d_->notInMapButton)})
            makeSecondary(quiet, palette());
        const QColor quiet = MapPalette::secondaryText(appearanceOf(palette()));
        d_->spaceBackButton->setIcon(themedIcon(QStringLiteral("dialog-information"), quiet));
        d_->notInMapButton->setIcon(themedIcon(QStringLiteral("dialog-information"), quiet));
        // The probe gets the same icon as the shown button, since its margins are reckoned from a
        // size hint with an icon in it.
        d_->buttonProbe->setIcon(d_->notInMapButton->icon());
        d_->unreadableButton->setIcon(themedIcon(QStringLiteral("dialog-warning"), palette().color(QPalette::WindowText)));
        // Starts from the button's own palette and replaces the text colour alone.
        QPalette link = d_->keptButton->palette();
        link.setColor(QPalette::ButtonText, panel::linkText(*this));
        d_->keptButton->setPalette(link);
    }
}

// Brings all widgets in line with the store's state and the current width. It can run at any time
// after construction, because it works from the whole state and not from what changed. Parts the
// model leaves out are hidden and keep their old texts until they are shown again.
void StatusBar::apply() {
    auto& d = *d_;
    const Explorer::State& state = d.store.state();
    // The margins the style gives a flat button, so that the model measures the buttons as they
    // are drawn.
    d.buttonProbe->setFont(d.notInMapButton->font());
    // What remains of the probe's width without text, icon and the gap between them: a hint of 110
    // with a text of 80, an icon of 12 and a gap of 4 leaves 14. A style that gives less than the
    // sum counts as no margin.
    const double buttonPadding =
        std::max(0, d.buttonProbe->sizeHint().width() - d.buttonProbe->fontMetrics().horizontalAdvance(d.buttonProbe->text()) -
                        d.buttonProbe->iconSize().width() - int(StatusBarModel::iconSpacing));
    const FontStatusTextMeasurer measurer(QApplication::font(), buttonPadding);
    d.model = statusBarModel(state, width(), measurer, {}, HomeFolder::current(), d.mapHasFocus);
    const StatusBarModel& model = d.model;
    const auto& widths = model.widths;
    // Rounds measured widths up, since a text 41.2 wide would be cut in 41 pixels.
    const auto whole = [](double width) { return int(std::ceil(width)); };

    d.progressBar->parentWidget()->setVisible(model.progress.has_value());
    if (model.progress) {
        if (model.progress->fraction) {
            // The bar counts in thousandths, so a fraction of 0.4567 shows as 456.
            d.progressBar->setRange(0, 1000);
            d.progressBar->setValue(int(*model.progress->fraction * 1000));
            d.progressBar->setFixedWidth(int(StatusBarModel::progressBarWidth));
        } else {
            // An empty range makes Qt show a busy indicator, used while the share done is unknown;
            // it needs less width than a bar with a value.
            d.progressBar->setRange(0, 0);
            d.progressBar->setFixedWidth(16);
        }
        d.progressLabel->setText(model.progress->summary);
        d.progressLabel->setAccessibleName(spokenName(model.progress->summary));
        d.progressBar->parentWidget()->setFixedWidth(whole(widths.progress));
    }
    d.searchLabel->setVisible(model.searchStatus.has_value());
    d.searchRule->setVisible(model.showsSearchRule);
    if (model.searchStatus) {
        d.searchLabel->setText(*model.searchStatus);
        // The model's width covers the gap and the one-pixel rule after the label too. They take
        // their own place in the layout, so they come off here: 120 with a spacing of 12 leaves
        // 107 for the label.
        d.searchLabel->setFixedWidth(whole(widths.searchStatus) - int(StatusBarModel::spacing) - 1);
    }

    // Each test compares with the same value, so showing one of these hides the other three.
    d.keptBox->setVisible(model.middle == StatusBarModel::Middle::keptChanges);
    d.hintLabel->setVisible(model.middle == StatusBarModel::Middle::hint);
    d.selectionBox->setVisible(model.middle == StatusBarModel::Middle::selection);
    d.scanningLabel->setVisible(model.middle == StatusBarModel::Middle::text);
    if (model.keptChanges) {
        d.keptLabel->setText(model.keptChanges->description);
        d.keptButton->setVisible(model.keptChanges->buttonTitle.has_value());
        if (model.keptChanges->buttonTitle) d.keptButton->setText(*model.keptChanges->buttonTitle);
        d.keptButton->setToolTip(model.keptChanges->buttonHelp.toHtmlEscaped());
    }
    if (model.middle == StatusBarModel::Middle::hint) d.hintLabel->setText(model.middleText);
    if (model.middle == StatusBarModel::Middle::text) {
        d.scanningLabel->setText(model.middleText);
        d.scanningLabel->setAccessibleName(spokenName(model.middleText));
    }
    if (model.selection) {
        const auto& line = *model.selection;
        d.nameLabel->setText(line.name);
        d.detailsLabel->setText(line.details);
        d.detailsLabel->setAccessibleName(spokenName(line.details));
        d.locationLabel->setVisible(line.location.has_value());
        if (line.location) d.locationLabel->setText(*line.location);
        // Within the middle's width the name gives up its width last: the texts beside it
        // shorten first.
        const int spacing = int(StatusBarModel::lineSpacing);
        // Read after the texts were set above, because the size hints follow the current text.
        const int nameWidth = d.nameLabel->sizeHint().width();
        const int detailsWidth = d.detailsLabel->sizeHint().width();
        // With a middle of 300, a spacing of 6, details of 80 and a name of 250, the name keeps at
        // least 214. A name of 100 keeps all of its width, and in a middle of 60 the result is
        // negative and becomes 0.
        d.nameLabel->setMinimumWidth(std::clamp(int(widths.middle) - spacing - detailsWidth, 0, nameWidth));
        using Kind = StatusBarModel::SpaceBackPart::Kind;
        const bool hasSpaceBack = line.spaceBack.has_value();
        // Without a space-back part the kind is only a filler; the visibility tests below all ask
        // for the part first.
        const Kind kind = hasSpaceBack ? line.spaceBack->kind : Kind::button;
        d.dotLabel->setVisible(hasSpaceBack);
        // A button stands alone, a measurement shows the bar with its label, and a subject that is
        // too large shows the label alone.
        d.spaceBackButton->setVisible(hasSpaceBack && kind == Kind::button);
        d.spaceBackBar->setVisible(hasSpaceBack && kind == Kind::measuring);
        d.spaceBackLabel->setVisible(hasSpaceBack && (kind == Kind::measuring || kind == Kind::tooLarge));
        if (line.spaceBack) {
            const auto& part = *line.spaceBack;
            if (kind == Kind::button) {
                d.spaceBackButton->setText(part.text);
                d.spaceBackButton->setToolTip(part.help.toHtmlEscaped());
            } else {
                d.spaceBackLabel->setText(part.text);
                d.spaceBackLabel->setToolTip(part.help.toHtmlEscaped());
                d.spaceBackBar->setRange(0, 1000);
                d.spaceBackBar->setValue(int(part.read / part.total * 1000));
                d.spaceBackBar->setToolTip(part.help.toHtmlEscaped());
                d.spaceBackBar->setAccessibleName(spokenName(part.text));
            }
        }
    }
    d.availableLabel->setVisible(model.availableSpace.has_value());
    if (model.availableSpace) {
        d.availableLabel->setText(model.availableSpace->text);
        // A fixed width holds the label to what the model reckoned with, so that the middle gets
        // exactly the rest.
        d.availableLabel->setFixedWidth(whole(widths.availableSpace));
        d.availableLabel->setToolTip(model.availableSpace->help.toHtmlEscaped());
    }
    d.notInMapButton->setVisible(model.notInMap.has_value());
    if (model.notInMap) {
        d.notInMapButton->setText(*model.notInMap);
        d.notInMapButton->setFixedWidth(whole(widths.notInMap));
    }
    d.unreadableButton->setVisible(model.unreadable.has_value());
    if (model.unreadable) {
        d.unreadableButton->setText(*model.unreadable);
        d.unreadableButton->setFixedWidth(whole(widths.unreadable));
    }

    // The explorer measures what deleting the subject frees; it is told each new subject once.
    if (isVisible()) {
        const auto subject = state.spaceBackSubject();
        if (!d.sentSubject || *d.sentSubject != subject) {
            // Noted before the action is sent, so that another apply() before the queued call runs
            // does not send the same subject twice.
            d.sentSubject = subject;
            // Queued because apply() may be running inside the store's own notification. The
            // subject is captured by value, since the state it came from may have changed by then.
            QMetaObject::invokeMethod(
                this, [this, subject] { d_->store.send(Explorer::SpaceBackSubjectChanged{subject}); },
                Qt::QueuedConnection);
        }
    }
    // Comes last, when the buttons the popovers are placed at have been shown and given their
    // widths.
    applyPopovers();
}

// Opens or closes each popover to match the model. One is open only while the state asks for it,
// the part of the bar it belongs to is shown in the model and the bar is visible; in every other
// case it is dismissed, even if it was closed already.
void StatusBar::applyPopovers() {
    auto& d = *d_;
    const StatusBarModel& model = d.model;
    const Explorer::State& state = d.store.state();
    if (model.isShowingUnreadableFolders && model.unreadable && isVisible()) {
        // The contents are renewed on each pass, so an open list follows the scan, and they come
        // before showAt() so that the popover opens at its final size.
        d.unreadableView->apply(unreadableFoldersModel(state, state.root->unreadableFolderURLs()));
        if (!d.unreadablePopover->isVisible()) d.unreadablePopover->showAt(d.unreadableButton);
    } else {
        d.unreadablePopover->dismiss();
    }
    if (d.hiddenSpacePopover) {
        if (model.isShowingHiddenSpace && model.notInMap && isVisible()) {
            // Shown only when it is not open yet, so that later updates of the bar do not place an
            // open popover again.
            if (!d.hiddenSpacePopover->isVisible()) d.hiddenSpacePopover->showAt(d.notInMapButton);
        } else {
            d.hiddenSpacePopover->dismiss();
        }
    }
    if (d.spaceBackPopover) {
        if (model.isShowingSpaceBack && model.selection && isVisible()) {
            // Placed at the whole selection and not at the space-back button, which is hidden
            // while the measurement runs or when the subject is too large.
            if (!d.spaceBackPopover->isVisible()) d.spaceBackPopover->showAt(d.selectionBox);
        } else {
            d.spaceBackPopover->dismiss();
        }
    }
}

} // namespace ormivale
