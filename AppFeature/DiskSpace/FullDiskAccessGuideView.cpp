/*
 * Builds the guide's sheet and keeps it in step with the presented state. Clicks, icon drags and
 * the window's return to the front become actions sent to the store; after an action the store
 * calls `apply()`, which makes a new view model and writes it into the widgets. The constructor
 * therefore builds every widget before it subscribes and calls `apply()` for the first time.
 * Escape and Return go through the buttons' own clicks, so keyboard and mouse share one path to
 * the store.
 */
#include "AppFeature/DiskSpace/FullDiskAccessGuideView.hpp"

#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"
#include "AppFeature/DiskSpace/FullDiskAccessGuideViewModel.hpp"
#include "AppFeature/DiskSpace/PanelText.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace ormivale {

// The application's icon, which the user drags into the permission list. While the guide waits
// for that, it sways now and then to draw the eye.
class DraggableAppIcon : public QWidget {
public:
    DraggableAppIcon(QIcon icon, std::function<void()> dragStarted)
        : icon_(std::move(icon)), dragStarted_(std::move(dragStarted)) {
        setFixedSize(48, 48);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QString::fromUtf8(FullDiskAccessGuideViewModel::iconToolTip));
        setAccessibleName(QString::fromUtf8(FullDiskAccessGuideViewModel::iconName));
        setAccessibleDescription(QString::fromUtf8(FullDiskAccessGuideViewModel::iconHint));
        // One cycle: three quick tilts, a rest at the last, and back. Each change takes 0.1 s.
        sway_ = new QVariantAnimation(this);
        sway_->setDuration(1600);
        sway_->setLoopCount(-1);
        // Positions are fractions of the 1600 ms cycle: 0.0625 is 100 ms and 0.1875 is 300 ms. The
        // two keys at -3 degrees hold the icon still from 300 to 1500 ms, and the last 100 ms
        // bring it upright for the next loop.
        const std::pair<double, double> keys[] = {{0, 0.0},      {0.0625, -5.0}, {0.125, 5.0},
                                                  {0.1875, -3.0}, {0.9375, -3.0}, {1, 0.0}};
        for (const auto& [at, angle] : keys) sway_->setKeyValueAt(at, angle);
        QObject::connect(sway_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toDouble();
            update();
        });
    }

    // Does nothing when the animation is already in the wanted state, so `apply()` can call it
    // after every store change without disturbing a sway in progress.
    void setSwaying(bool sways) {
        if (sways == (sway_->state() == QAbstractAnimation::Running)) return;
        if (sways) {
            sway_->start();
        } else {
            // Stopping leaves the icon at the tilt it had reached, for example -3 degrees during
            // the rest, so it is set upright and repainted here.
            sway_->stop();
            angle_ = 0;
            update();
        }
    }
    bool isSwaying() const { return sway_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the origin to the centre, turns, and moves it back. Without the two shifts the
        // icon would swing around its top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle_);
        painter.translate(-width() / 2.0, -height() / 2.0);
        icon_.paint(&painter, rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    }
    // A press becomes a drag only once the pointer has moved far enough from `pressedAt_`, counted
    // as horizontal plus vertical distance. With a start distance of 10, a move of 6 and 3 is
    // still a click, while 6 and 4 starts the drag.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        // The guide hears of the drag before the drag begins: it may open the settings first.
        dragStarted_();
        // Created on the heap and never deleted here: Qt disposes of a `QDrag` after the drag, and
        // the drag owns its mime data.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        const QString program = QCoreApplication::applicationFilePath();
        if (!program.isEmpty()) data->setUrls({QUrl::fromLocalFile(program)});
        drag->setMimeData(data);
        drag->setPixmap(icon_.pixmap(48, 48));
        // Move is not offered, so a drop target is not invited to take the program's file away
        // from its place.
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }

private:
    QIcon icon_;
    std::function<void()> dragStarted_;
    QVariantAnimation* sway_ = nullptr;
    double angle_ = 0;
    QPoint pressedAt_;
};

namespace {

constexpr int guideSheetWidth = 440;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

// `model` stays empty until an `apply()` has found a state, which is also how `apply()` knows its
// first run. `observation` comes last, so it is destroyed first, while the store and the model
// still exist.
struct FullDiskAccessGuideView::Parts {
    FullDiskAccessGuideViewStore store;
    std::optional<FullDiskAccessGuideViewModel> model;
    Subscription observation;
};

FullDiskAccessGuideView::FullDiskAccessGuideView(FullDiskAccessGuideViewStore store, QIcon appIcon,
                                                 Environment environment, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>(Parts{std::move(store), std::nullopt, {}})),
      environment_(std::move(environment)) {
    // Each connection below copies this lambda, as the local ends with the constructor. The copy
    // holds only the view's pointer and looks up the store when it is called.
    const auto send = [this](FullDiskAccessGuide::Action action) { d_->store.send(std::move(action)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // Ties the sheet to its size hint: it grows and shrinks as the notice and the scan button come
    // and go, and the user can't resize it. The width stays at 440 plus the two margins of 20, so
    // 480.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* body = new QWidget;
    body->setFixedWidth(guideSheetWidth);
    outer->addWidget(body);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    title_ = new HeadingLabel(text(FullDiskAccessGuideViewModel::title));
    description_ = new QLabel(text(FullDiskAccessGuideViewModel::description));
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    header->addWidget(title_);
    header->addWidget(description_);
    stack->addLayout(header);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(14);
    openSettings_ = new QPushButton(actionText(QString::fromUtf8(FullDiskAccessGuideViewModel::openSettingsTitle)));
    connect(openSettings_, &QPushButton::clicked, this, [send] { send(FullDiskAccessGuide::OpenSettingsButtonTapped{}); });
    auto* firstContent = new QWidget;
    auto* firstLayout = new QHBoxLayout(firstContent);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->addWidget(openSettings_);
    firstLayout->addStretch(1);
    // The number stands level with the button's title, as with the texts of the other steps.
    steps->addWidget(step(1, firstContent, Qt::AlignVCenter));

    auto* secondContent = new QWidget;
    auto* secondLayout = new QVBoxLayout(secondContent);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->setSpacing(8);
    auto* dragText = new QLabel(text(FullDiskAccessGuideViewModel::dragStep));
    dragText->setTextFormat(Qt::PlainText);
    dragText->setWordWrap(true);
    // Sends the action for every drag. The reducer decides whether the drag also opens the
    // settings, so the view keeps no flag for it.
    icon_ = new DraggableAppIcon(std::move(appIcon), [send] { send(FullDiskAccessGuide::AppIconDragStarted{}); });
    secondLayout->addWidget(dragText);
    secondLayout->addWidget(icon_, 0, Qt::AlignLeft);
    steps->addWidget(step(2, secondContent));

    // Created without text: `apply()` fills it from the model, as it does the notice further down.
    reopenStep_ = new QLabel;
    reopenStep_->setTextFormat(Qt::PlainText);
    reopenStep_->setWordWrap(true);
    steps->addWidget(step(3, reopenStep_));
    stack->addLayout(steps);

    // One row serves both kinds of notice, an error and the request to reopen. Hiding this widget
    // takes the icon, the text and the button out of the layout together.
    notice_ = new QWidget;
    auto* noticeLayout = new QHBoxLayout(notice_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(8);
    noticeIcon_ = new QLabel;
    noticeIcon_->setFixedSize(16, 16);
    auto* noticeColumn = new QVBoxLayout;
    noticeColumn->setSpacing(6);
    noticeText_ = new QLabel;
    // The text arrives at run time. Plain text keeps a character such as < from being read as
    // markup, which a label otherwise tries to detect.
    noticeText_->setTextFormat(Qt::PlainText);
    noticeText_->setWordWrap(true);
    reopen_ = new QPushButton(actionText(QString::fromUtf8(FullDiskAccessGuideViewModel::reopenTitle)));
    connect(reopen_, &QPushButton::clicked, this, [send] { send(FullDiskAccessGuide::ReopenButtonTapped{}); });
    noticeColumn->addWidget(noticeText_);
    noticeColumn->addWidget(reopen_, 0, Qt::AlignLeft);
    noticeLayout->addWidget(noticeIcon_, 0, Qt::AlignTop);
    noticeLayout->addLayout(noticeColumn, 1);
    stack->addWidget(notice_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(actionText(QString::fromUtf8(FullDiskAccessGuideViewModel::cancelTitle)));
    scanWithout_ = new QPushButton(actionText(QString::fromUtf8(FullDiskAccessGuideViewModel::scanWithoutTitle)));
    // In a dialog, an auto-default button becomes the default when it gains focus. Switched off,
    // so that `apply()` alone decides which button answers Return.
    for (QPushButton* button : {openSettings_, reopen_, cancel_, scanWithout_}) button->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [send] { send(FullDiskAccessGuide::CancelButtonTapped{}); });
    connect(scanWithout_, &QPushButton::clicked, this,
            [send] { send(FullDiskAccessGuide::ScanWithoutAccessButtonTapped{}); });
    buttons->addWidget(cancel_);
    buttons->addWidget(scanWithout_);
    stack->addLayout(buttons);

    // Lets the view itself hold the focus, so `keyPressEvent` receives Escape and Return even when
    // no button has it.
    setFocusPolicy(Qt::StrongFocus);
    applyColors();
    // Observers are told after later actions, so the state of this moment is applied by hand.
    d_->observation = d_->store.observe([this] { apply(); });
    apply();
}

FullDiskAccessGuideView::~FullDiskAccessGuideView() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

QWidget* FullDiskAccessGuideView::appIcon() const { return icon_; }

// Call it only after an `apply()` that found a state; before that the optional is empty.
const FullDiskAccessGuideViewModel& FullDiskAccessGuideView::model() const { return *d_->model; }

// Asks whether the notice is hidden within this view, not whether it is on screen, so the answer
// also holds before the sheet is shown.
QLabel* FullDiskAccessGuideView::noticeText() const { return notice_->isVisibleTo(this) ? noticeText_ : nullptr; }

bool FullDiskAccessGuideView::isIconSwaying() const { return icon_->isSwaying(); }

// Puts a number beside the content and names the whole row for assistive technology. The number
// label is also kept in `stepNumbers_` for `applyColors()`, so a step must be built before that
// runs.
QWidget* FullDiskAccessGuideView::step(int number, QWidget* content, Qt::Alignment numberAlignment) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* label = new QLabel(QString::number(number));
    label->setFixedWidth(14);
    label->setAlignment(Qt::AlignRight | numberAlignment);
    label->setAccessibleName(QString()); // the step's own name says it
    stepNumbers_.push_back(label);
    layout->addWidget(label, 0, numberAlignment);
    layout->addWidget(content, 1);
    row->setAccessibleName(QString::fromStdString(FullDiskAccessGuideViewModel::stepLabel(number)));
    return row;
}

// Derives the fonts and colours from the view's current ones. It changes only child widgets, never
// the view's own font or palette, so `changeEvent` can call it without setting itself off again.
void FullDiskAccessGuideView::applyColors() {
    QFont titleFont = textStyleFont(TextStyle::body, font());
    // A font sized in points reports a pixel size of -1, so the scaling uses whichever unit is
    // set. At 13 pixels the title becomes 15; at 14 it is 16.15, rounded to 16.
    if (titleFont.pixelSize() > 0) titleFont.setPixelSize(int(std::lround(titleFont.pixelSize() * 15.0 / 13)));
    else titleFont.setPointSizeF(titleFont.pointSizeF() * 15.0 / 13);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    const QPalette secondary = secondaryTextPalette(*this);
    description_->setPalette(secondary);
    QFont number = textStyleFont(TextStyle::callout, font());
    number.setWeight(QFont::DemiBold);
    for (QLabel* label : stepNumbers_) {
        label->setFont(number);
        label->setPalette(secondary);
    }
    notice_->setFont(textStyleFont(TextStyle::callout, font()));
    noticeText_->setFont(textStyleFont(TextStyle::callout, font()));
}

void FullDiskAccessGuideView::apply() {
    const FullDiskAccessGuide::State* state = d_->store.state();
    if (!state) return; // the sheet is closing
    // Read again on each run, so a changed preference takes effect with the next store change.
    // Without a callback, motion is allowed.
    const bool reduceMotion = environment_.reduceMotion ? environment_.reduceMotion() : false;
    const auto model = FullDiskAccessGuideViewModel::make(*state, reduceMotion);
    // Has to be worked out before the next two lines overwrite the old values. Only a change from
    // false to true while the sheet is up is announced: a sheet that opens with `needsReopen`
    // already set has no earlier model and stays silent.
    const bool announces = d_->model && !needsReopen_ && state->needsReopen;
    needsReopen_ = state->needsReopen;
    d_->model = model;

    reopenStep_->setText(displayText(model.reopenStep));
    notice_->setVisible(model.notice.has_value());
    if (model.notice) {
        const bool isError = model.notice->kind == FullDiskAccessGuideViewModel::Notice::Kind::error;
        noticeText_->setText(displayText(model.notice->text));
        const auto icon = style()->standardIcon(isError ? QStyle::SP_MessageBoxWarning : QStyle::SP_BrowserReload);
        noticeIcon_->setPixmap(icon.pixmap(16, 16));
        // An error notice has no reopen button; the other kind shows it, enabled only while the
        // model allows a reopen.
        reopen_->setVisible(!isError);
        reopen_->setEnabled(model.notice->isReopenEnabled);
    }
    using Default = FullDiskAccessGuideViewModel::DefaultButton;
    // Both flags are written each time, so when the model names neither button the earlier default
    // is cleared.
    openSettings_->setDefault(model.defaultButton == Default::openSettings);
    reopen_->setDefault(model.defaultButton == Default::reopen);
    scanWithout_->setVisible(model.showsScanWithout);
    icon_->setSwaying(model.swaysIcon);
    if (announces && environment_.announce) environment_.announce(FullDiskAccessGuideViewModel::reopenAnnouncement);
}

void FullDiskAccessGuideView::keyPressEvent(QKeyEvent* event) {
    using Default = FullDiskAccessGuideViewModel::DefaultButton;
    if (event->key() == Qt::Key_Escape) {
        cancel_->click();
        return;
    }
    // Return ends here even when no button answers it, so it isn't passed on to the dialog around
    // the view. Without a model it takes the ordinary route below.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && d_->model) {
        // Only the default button answers Return; in the reopening state none does.
        if (d_->model->defaultButton == Default::openSettings) openSettings_->click();
        else if (d_->model->defaultButton == Default::reopen && reopen_->isEnabled()) reopen_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullDiskAccessGuideView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Fonts and palettes set on the children don't follow the view by themselves, so they are
    // derived again from its new values.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) applyColors();
}

// The holding window is looked up on show, since the view may be placed in one after its
// construction. Shown again in the same window, it keeps its filter and the remembered activity;
// in another window, the filter moves along.
void FullDiskAccessGuideView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* holder = window();
    if (holder == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = holder;
    // The window's state when the sheet appears is where watching starts: only a later return
    // to the window counts.
    windowWasActive_ = holder->isActiveWindow();
    holder->installEventFilter(this);
}

bool FullDiskAccessGuideView::eventFilter(QObject* watched, QEvent* event) {
    // The event comes for both directions, so the stored flag tells them apart. Leaving for the
    // settings stores false; coming back finds true against false and sends the action once. The
    // event itself is only observed and goes on to the window.
    if (watched == watchedWindow_ && event->type() == QEvent::ActivationChange) {
        const bool isActive = watchedWindow_->isActiveWindow();
        if (isActive && !windowWasActive_) d_->store.send(FullDiskAccessGuide::WindowBecameActive{});
        windowWasActive_ = isActive;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ormivale
