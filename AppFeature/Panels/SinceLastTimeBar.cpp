/*
 * Shows what changed since the last scan as a strip with a total, a button for each changed place,
 * an optional link and a close button. Every store change runs apply(), which derives a model from
 * the state and calls rebuild() only when that model differs from the one shown. rebuild()
 * replaces the whole content widget, so pointers to its children hold only until the next rebuild.
 * Clicks change nothing here directly: they send actions to the store, and the strip follows when
 * the state changes.
 */
#include "AppFeature/Panels/SinceLastTimeBar.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/FlowLayout.hpp"
#include "AppFeature/Panels/PanelPainting.hpp"
#include "AppFeature/Panels/Swatch.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace ormivale {
namespace {

// One changed place: its change swatch, its name (shortened in the middle when the strip is
// narrow) and its change, on a faint rounded background that takes clicks everywhere.
class ChangedPlaceButton final : public QAbstractButton {
public:
    ChangedPlaceButton(const SinceLastTimeModel::Place& place, QWidget* parent)
        : QAbstractButton(parent), place_(place) {
        setFont(parent->font());
        setToolTip(panel::plainToolTip(place.toolTip));
        setAccessibleName(place.accessibleName);
        setAccessibleDescription(QStringLiteral("Shows it on the map"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {fixedWidth() + nameFont().horizontalAdvance(place_.name), height_()}; }
    // The name may shrink to its ends and an ellipsis.
    QSize minimumSizeHint() const override {
        return {fixedWidth() + nameFont().horizontalAdvance(QStringLiteral("a\u2026z")), height_()};
    }

protected:
    // Draws from left to right: margin 6, swatch, gap 5, name, gap 5, change, margin 6. These
    // numbers are repeated in fixedWidth(), and both must change together.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        panel::fillChip(painter, rect(), panel::textTint(*this, isDown() ? 0.12 : 0.06));
        double x = 6;
        Swatch::paintChange(painter, QRectF(x, 0, Swatch::side, height()), place_.step, appearanceOf(palette()));
        x += Swatch::side + 5;
        const QFontMetrics changeMetrics(font());
        const int changeWidth = changeMetrics.horizontalAdvance(place_.change);
        // The name gets what the other parts leave, and the change text is never shortened. At
        // width 200 with a change 40 wide, the name has 138 minus the swatch's side. The lower
        // limit of 0 covers a button narrower than its fixed parts.
        const int nameWidth = std::max(0, width() - int(x) - 5 - changeWidth - 6);
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        painter.setFont(medium);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(medium).elidedText(place_.name, Qt::ElideMiddle, nameWidth));
        painter.setFont(font());
        painter.setPen(panel::secondaryText(*this));
        painter.drawText(QRectF(width() - 6 - changeWidth, 0, changeWidth, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, place_.change);
    }

private:
    // Must be the same weight as paintEvent() uses for the name: measured in a lighter font, a
    // name could be shortened even at the button's full width.
    QFontMetrics nameFont() const {
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        return QFontMetrics(medium);
    }
    // Two pixels to spare, so rounding never shortens a name that fits.
    int fixedWidth() const {
        // With a change 40 wide this is 64 plus the swatch's side, two more than paintEvent()
        // takes away from the name.
        return 6 + int(Swatch::side) + 5 + 5 + QFontMetrics(font()).horizontalAdvance(place_.change) + 6 + 2;
    }
    int height_() const { return std::max(QFontMetrics(font()).height(), int(Swatch::side)) + 6; }

    // A copy, because apply() replaces the model while the old buttons may still be waiting for
    // deletion.
    SinceLastTimeModel::Place place_;
};

// The total and the place buttons: on one line when they all fit at their full width, else the
// total above the buttons, which then share the width.
class SummaryGroup final : public QWidget {
public:
    // Takes the label and buttons in as children, so they are deleted with this group. It has no
    // layout: place() sets their geometry.
    SummaryGroup(QLabel* total, std::vector<QAbstractButton*> buttons, QWidget* parent)
        : QWidget(parent), total_(total), buttons_(std::move(buttons)) {
        total_->setParent(this);
        for (QAbstractButton* button : buttons_) button->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return {oneLineWidth(), heightForWidth(oneLineWidth())}; }
    QSize minimumSizeHint() const override { return {total_->sizeHint().width(), heightForWidth(0)}; }
    bool hasHeightForWidth() const override { return true; }
    // Has to choose between one line and two by the same widths as place(), or the strip would
    // reserve the wrong height. In the stacked case a total 20 high over one row of buttons 18
    // high gives 20 + 2 + 18 = 40.
    int heightForWidth(int width) const override {
        if (buttons_.empty() || width >= oneLineWidth()) return rowHeight();
        int bottom = 0;
        // QRect::bottom() is the last row inside the rectangle, so the height needs one more.
        for (const QRect& frame : buttonFrames(width)) bottom = std::max(bottom, frame.bottom() + 1);
        return total_->sizeHint().height() + 2 + bottom;
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    int buttonHeight() const {
        int height = 0;
        for (const QAbstractButton* button : buttons_) height = std::max(height, button->sizeHint().height());
        return height;
    }
    int rowHeight() const { return std::max(total_->sizeHint().height(), buttonHeight()); }
    // Counts a gap of 4 before each button: a total of 100 with buttons of 80 and 60 needs 100 +
    // 84 + 64 = 248.
    int oneLineWidth() const {
        int width = total_->sizeHint().width();
        for (const QAbstractButton* button : buttons_) width += 4 + button->sizeHint().width();
        return width;
    }
    // The buttons under the total, from its bottom: on one row whose names give way, each in
    // proportion to how much of it can go, or, when even that is too wide, flowing into rows.
    std::vector<QRect> buttonFrames(int width) const {
        // One gap fewer than there are buttons; the lower limit of 1 keeps the unsigned size from
        // wrapping around when there are none.
        int ideal = 4 * int(std::max<size_t>(buttons_.size(), 1) - 1);
        int shrinkable = 0;
        for (const QAbstractButton* button : buttons_) {
            ideal += button->sizeHint().width();
            shrinkable += button->sizeHint().width() - button->minimumSizeHint().width();
        }
        const int excess = std::max(0, ideal - width);
        std::vector<QRect> frames;
        // Not even the shortest names fit on one row, so the buttons go back to their full width
        // and wrap.
        if (excess > shrinkable) {
            std::vector<QSizeF> sizes;
            for (const QAbstractButton* button : buttons_) sizes.emplace_back(button->sizeHint());
            for (const QRectF& frame : flowFrames(sizes, width, 4)) frames.push_back(frame.toAlignedRect());
            return frames;
        }
        int x = 0;
        for (const QAbstractButton* button : buttons_) {
            const int own = button->sizeHint().width() - button->minimumSizeHint().width();
            // Take buttons of 120 and 80 that can both shrink to 60, in a width of 164: the row
            // wants 204, so 40 must go out of a possible 80. The first gives 40 * 60 / 80 = 30,
            // the second 10, and 90 + 4 + 70 fills the width exactly. Rounding up keeps the row
            // from running over the edge, and the minimum below keeps a button from giving more
            // than it has. When nothing can shrink, the test avoids a division by zero.
            const int given = shrinkable > 0 ? int(std::ceil(double(excess) * own / shrinkable)) : 0;
            const int buttonWidth = button->sizeHint().width() - std::min(given, own);
            frames.emplace_back(x, 0, buttonWidth, buttonHeight());
            x += buttonWidth + 4;
        }
        return frames;
    }
    void place() {
        const QSize totalSize = total_->sizeHint();
        if (width() >= oneLineWidth()) {
            const int row = rowHeight();
            // The total and the buttons are centred in the same row height, so their middles line
            // up when their heights differ.
            total_->setGeometry(0, (row - totalSize.height()) / 2, totalSize.width(), totalSize.height());
            int x = totalSize.width() + 4;
            for (QAbstractButton* button : buttons_) {
                const QSize size = button->sizeHint();
                button->setGeometry(x, (row - size.height()) / 2, size.width(), size.height());
                x += size.width() + 4;
            }
            return;
        }
        total_->setGeometry(0, 0, totalSize.width(), totalSize.height());
        // The frames start at 0 and are matched to the buttons by index, then moved below the
        // total by the same gap of 2 that heightForWidth() counts.
        const std::vector<QRect> frames = buttonFrames(width());
        for (size_t index = 0; index < buttons_.size(); ++index)
            buttons_[index]->setGeometry(frames[index].translated(0, totalSize.height() + 2));
    }

    QLabel* total_;
    std::vector<QAbstractButton*> buttons_;
};

// A small cross, drawn so it needs no icon theme.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(QString::fromUtf8(sinceLastTimeCloseToolTip));
        // The button has no text, so assistive technology needs the name given here.
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(panel::secondaryText(*this), 1.4, Qt::SolidLine, Qt::RoundCap));
        // Leaves a square of 7 by 7 in the middle of the 16 by 16 button; the rest is only there
        // to be clicked.
        const QRectF cross = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

} // namespace

// The widgets below `content` are owned by it through Qt's parent links, and the pointers here
// only refer to them. They are null, and `places` is empty, while there is nothing to show.
struct SinceLastTimeBar::Parts {
    ExplorerViewStore store;
    // Its callback captures the bar, so it is kept no longer than the bar. Declared after the
    // store, it is destroyed before it.
    Subscription observation;
    std::optional<SinceLastTimeModel> model;
    // Tells "never built" from "built with nothing to show", as the model is empty in both cases.
    // Without it, the first apply() on an empty summary would return early and never hide the bar.
    bool isBuilt = false;
    QWidget* content = nullptr;
    QLabel* total = nullptr;
    std::vector<QAbstractButton*> places;
    QAbstractButton* showChanges = nullptr;
    QAbstractButton* close = nullptr;
};

SinceLastTimeBar::SinceLastTimeBar(ExplorerViewStore store, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>()) {
    d_->store = std::move(store);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 16, 4);
    layout->setSpacing(0);
    // Not fixed: a narrow strip takes a second line, which a vertical layout would cut off.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString::fromUtf8(sinceLastTimeAccessibleName));
    // The first build is made directly, after the store and layout are in place, so the bar is
    // right before any change is observed.
    apply();
    d_->observation = d_->store.observe([this] { apply(); });
}

SinceLastTimeBar::~SinceLastTimeBar() = default;

const std::optional<SinceLastTimeModel>& SinceLastTimeBar::model() const { return d_->model; }
QLabel* SinceLastTimeBar::totalLabel() const { return d_->total; }
const std::vector<QAbstractButton*>& SinceLastTimeBar::placeButtons() const { return d_->places; }
QAbstractButton* SinceLastTimeBar::showChangesButton() const { return d_->showChanges; }
QAbstractButton* SinceLastTimeBar::closeButton() const { return d_->close; }

void SinceLastTimeBar::apply() {
    const Explorer::State& state = d_->store.state();
    // The summary is worked out only when something it reads may have changed.
    std::optional<SinceLastTimeModel> model;
    if (const auto changes = state.sinceLastTime()) model = sinceLastTimeModel(state, *changes);
    // Equal models, two empty ones included, keep the present widgets, so unrelated state changes
    // do not disturb a button under the pointer.
    if (d_->isBuilt && model == d_->model) return;
    d_->model = std::move(model);
    rebuild();
}

// Starts from nothing each time: the old content goes, the pointers are cleared, and new widgets
// are made only if there is a model. Without one the bar stays hidden and its button accessors
// return null.
void SinceLastTimeBar::rebuild() {
    d_->isBuilt = true;
    if (d_->content) {
        d_->content->hide();
        d_->content->setParent(nullptr);
        // Not deleted at once: a click on one of these buttons sends an action, and the state
        // change can lead back here while that button is still handling the click. Clearing the
        // parent first takes the old content out of the layout right away.
        d_->content->deleteLater();
    }
    d_->content = nullptr;
    d_->total = nullptr;
    d_->places.clear();
    d_->showChanges = nullptr;
    d_->close = nullptr;
    setVisible(d_->model.has_value());
    if (!d_->model) return;

    const SinceLastTimeModel& model = *d_->model;
    d_->content = new QWidget(this);
    d_->content->setFont(panel::captionFont(*this));
    auto* row = new QHBoxLayout(d_->content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // Made without a parent, since SummaryGroup adopts it below.
    d_->total = new QLabel;
    d_->total->setTextFormat(Qt::PlainText);
    d_->total->setText(model.total);
    QFont semibold = d_->content->font();
    semibold.setWeight(QFont::DemiBold);
    d_->total->setFont(semibold);
    d_->total->setContentsMargins(6, 3, 6, 3);
    d_->total->setToolTip(model.totalToolTip);
    for (const SinceLastTimeModel::Place& place : model.places) {
        // The content widget is the first parent because the constructor takes its font from
        // there, the caption font; SummaryGroup then takes the button over.
        auto* button = new ChangedPlaceButton(place, d_->content);
        connect(button, &QAbstractButton::clicked, this,
                [this, url = place.url] { d_->store.send(Explorer::ChangedPlaceTapped{url}); });
        d_->places.push_back(button);
    }
    // The stretch gives the group all the spare width, which keeps the link and the cross at the
    // right end.
    row->addWidget(new SummaryGroup(d_->total, d_->places, d_->content), 1);

    // Without a title there is no link, and showChangesButton() stays null.
    if (model.showChangesTitle) {
        auto* link = new QToolButton(d_->content);
        link->setAutoRaise(true);
        link->setText(*model.showChangesTitle);
        link->setToolTip(model.showChangesToolTip);
        link->setCursor(Qt::PointingHandCursor);
        QPalette linkPalette = link->palette();
        // The colour is fixed at this moment from the bar's own palette, so it does not follow a
        // later palette change by itself.
        linkPalette.setColor(QPalette::ButtonText, panel::linkText(*this));
        link->setPalette(linkPalette);
        connect(link, &QAbstractButton::clicked, this, [this] { d_->store.send(Explorer::ShowChangesButtonTapped{}); });
        row->addWidget(link, 0, Qt::AlignVCenter);
        d_->showChanges = link;
    }
    d_->close = new CloseButton(d_->content);
    connect(d_->close, &QAbstractButton::clicked, this,
            [this] { d_->store.send(Explorer::SinceLastTimeCloseButtonTapped{}); });
    row->addWidget(d_->close, 0, Qt::AlignVCenter);
    layout()->addWidget(d_->content);
    // Tells the surrounding layout to ask for the size again, as new content may need another
    // height.
    updateGeometry();
}

// A new font needs new content too, because the caption font and the semibold total were worked
// out from the old one. rebuild() sets fonts and palettes on the children only, so it does not set
// off this event on the bar again. Changes before the first build are skipped, since that build
// reads the current values anyway.
void SinceLastTimeBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The link's colour is worked out from the palette.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) && d_->isBuilt) rebuild();
}

} // namespace ormivale
