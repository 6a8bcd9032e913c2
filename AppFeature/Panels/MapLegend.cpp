/*
 * Draws the legend strip under the map and keeps it in step with the store. A store notification
 * runs `apply`, which compares a small key of the state, then the finished model, and calls
 * `rebuild` only when both differ from the last ones. `rebuild` makes a new content widget, moves
 * the keyboard focus over and drops the old one. A click on a kind's chip only sends an action to
 * the store; the chip's new look arrives with the next rebuild. The chips are painted by hand, so
 * they bring their own accessibility interface.
 */
#include "AppFeature/Panels/MapLegend.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/FlowLayout.hpp"
#include "AppFeature/Panels/PanelPainting.hpp"
#include "AppFeature/Panels/Swatch.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace ormivale {
namespace {

constexpr int chipPaddingX = 6;
constexpr int chipPaddingY = 3;
constexpr int swatchGap = 5;

// A swatch and a caption, with an optional quiet detail after it: the chips of both legends.
class Chip : public QAbstractButton {
public:
    using PaintSwatch = std::function<void(QPainter&, const QRectF&, Appearance)>;

    // The font is worked out once, from the parent, so a later font change needs new chips;
    // `MapLegend::changeEvent` sees to that.
    Chip(PaintSwatch swatch, QString label, QString detail, QWidget* parent)
        : QAbstractButton(parent), swatch_(std::move(swatch)), label_(std::move(label)), detail_(std::move(detail)) {
        setFont(panel::captionFont(*parent));
        setFocusPolicy(Qt::NoFocus);
    }

    // Asks for no repaint: `rebuild` calls it before the chip is first drawn.
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // A chip that highlights a kind is a Tab stop (a click leaves the focus where it was), and
    // Space or Return toggles it.
    void setTogglesKind() {
        // Being checkable is what marks a chip as a working one: the hover tint, the Return key
        // and the accessible role, state and action depend on it.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
    }
    // The check follows the state, never the click: the click only asks. A chip that turned its
    // check over and back would be heard as "not checked" before the legend made anew shows the
    // highlight.
    void nextCheckState() override {}

    // These sums must match the steps in `paintEvent`, or the text is cut off. A label 40 wide and
    // a detail 30 wide need 12 + 5 + 40 + 5 + 30 = 92 plus the swatch's side; without the detail,
    // 35 less.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int width = chipPaddingX * 2 + int(Swatch::side) + swatchGap + metrics.horizontalAdvance(label_);
        if (!detail_.isEmpty()) width += swatchGap + metrics.horizontalAdvance(detail_);
        return {width, std::max(metrics.height(), int(Swatch::side)) + chipPaddingY * 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF bounds = rect();
        if (highlighted_)
            panel::fillChip(painter, bounds, panel::textTint(*this, 0.1), panel::textTint(*this, 0.5));
        else if (hovered_ && isCheckable())
            panel::fillChip(painter, bounds, panel::textTint(*this, 0.05));
        if (hasFocus()) {
            // Saved and restored so that the ring's pen and antialiasing do not carry over to the
            // swatch and the text.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole ring
            // inside the widget.
            painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 4, 4);
            painter.restore();
        }
        double x = chipPaddingX;
        // The appearance is read from the palette at paint time, so a switch between light and
        // dark needs a repaint but no rebuild.
        swatch_(painter, QRectF(x, 0, Swatch::side, bounds.height()), appearanceOf(palette()));
        x += Swatch::side + swatchGap;
        const QFontMetrics metrics(font());
        const QRectF textRow(x, 0, bounds.width() - x, bounds.height());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
        if (!detail_.isEmpty()) {
            painter.setPen(panel::secondaryText(*this));
            painter.drawText(textRow.adjusted(metrics.horizontalAdvance(label_) + swatchGap, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail_);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter on the number pad arrives with the keypad modifier, so that one is masked out.
        // Return with Shift or Control, and keys such as Space, go on to the base class.
        if (isReturn && isCheckable() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // Only the chip under the pointer is drawn again.
    void enterEvent(QEnterEvent* event) override {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    PaintSwatch swatch_;
    QString label_;
    QString detail_;
    bool highlighted_ = false;
    bool hovered_ = false;
};

// A chip that does nothing when clicked (a step of the change legend, the key of smaller items)
// is a caption to assistive technology, not a button.
class ChipAccessible final : public QAccessibleWidget {
public:
    explicit ChipAccessible(Chip* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}
    // The cast holds because the constructor accepts nothing but a `Chip`.
    Chip* chip() const { return static_cast<Chip*>(widget()); }
    // Read from the chip on request, because `setTogglesKind` runs after the chip is constructed.
    QAccessible::Role role() const override { return chip()->isCheckable() ? QAccessible::CheckBox : QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = chip()->isCheckable();
        state.checked = chip()->isChecked();
        return state;
    }
    // A caption offers no action, and `doAction` checks again before it clicks.
    QStringList actionNames() const override {
        return chip()->isCheckable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // `click()` takes the same path as the mouse, so the `clicked` signal reaches the store
        // from here too.
        if (name == pressAction() && chip()->isCheckable()) chip()->click();
    }
};

// Qt may ask a factory about objects of other classes, and null leaves those to the other
// factories. `Chip` has no `Q_OBJECT`, so the class name passed in is not its own; the dynamic
// cast finds it instead.
QAccessibleInterface* chipAccessibleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* chip = dynamic_cast<Chip*>(static_cast<QWidget*>(object))) return new ChipAccessible(chip);
    return nullptr;
}

// The change legend's first line: the title and the counts on one line when they fit, else the
// title above the counts, which flow in a grid.
class ChangeSummaryLine final : public QWidget {
public:
    ChangeSummaryLine(QString title, std::vector<QString> parts, QWidget* parent)
        : QWidget(parent), title_(std::move(title)), parts_(std::move(parts)) {
        setFont(panel::captionFont(*parent));
        // Not fixed: a vertical layout would clamp it to its one-line height.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The texts are painted and not held in labels, so a screen reader learns them only
        // through this name: the title, then the parts, joined by spaces.
        QStringList all{title_};
        for (const QString& part : parts_) all.append(part);
        setAccessibleName(all.join(u' '));
    }

    QSize sizeHint() const override { return {oneLineWidth(), boxHeight()}; }
    // The narrowest useful width is the title's box; below `oneLineWidth` the parts go under it.
    QSize minimumSizeHint() const override { return {boxWidth(title_), boxHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures the same frames that `paintEvent` draws into, so the height asked for fits the text
    // at that width.
    int heightForWidth(int width) const override {
        double bottom = 0;
        for (const QRectF& frame : frames(width)) bottom = std::max(bottom, frame.bottom());
        return int(std::ceil(bottom));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const auto placed = frames(width());
        for (size_t index = 0; index < placed.size(); ++index) {
            painter.setPen(index == 0 ? palette().color(QPalette::WindowText) : panel::secondaryText(*this));
            // Frame 0 belongs to the title, so frame 1 takes `parts_[0]`.
            painter.drawText(placed[index], Qt::AlignCenter | Qt::TextSingleLine, index == 0 ? title_ : parts_[index - 1]);
        }
    }

private:
    int boxWidth(const QString& text) const { return QFontMetrics(font()).horizontalAdvance(text) + chipPaddingX * 2; }
    int boxHeight() const { return QFontMetrics(font()).height() + chipPaddingY * 2; }
    // With a title box of 100 and parts of 60 and 50 this is 100 + 64 + 54 = 218: a width of 218
    // keeps one line, 217 puts the counts below the title. The 4 must stay equal to the gap in
    // `frames`.
    int oneLineWidth() const {
        int width = boxWidth(title_);
        for (const QString& part : parts_) width += 4 + boxWidth(part);
        return width;
    }
    // Frame 0 is the title's, then one per part.
    std::vector<QRectF> frames(int width) const {
        std::vector<QRectF> placed{QRectF(0, 0, boxWidth(title_), boxHeight())};
        if (width >= oneLineWidth()) {
            // `QRectF::right()` is x plus width, without the off-by-one of `QRect`, so the gap is
            // exactly 4.
            double x = placed[0].right() + 4;
            for (const QString& part : parts_) {
                placed.emplace_back(x, 0, boxWidth(part), boxHeight());
                x += boxWidth(part) + 4;
            }
            return placed;
        }
        std::vector<QSizeF> sizes;
        for (const QString& part : parts_) sizes.emplace_back(boxWidth(part), boxHeight());
        // The flow is laid out from its own origin, so its frames move down by the title's box and
        // a gap of 4.
        for (const QRectF& frame : flowFrames(sizes, width, 4)) placed.push_back(frame.translated(0, boxHeight() + 4));
        return placed;
    }

    QString title_;
    std::vector<QString> parts_;
};

// A container whose height follows its flowing children.
class FlowBox final : public QWidget {
public:
    explicit FlowBox(QWidget* parent) : QWidget(parent), layout_(new FlowLayout(this, 4)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Lets the layout around the box ask for its height at a given width, so chips that wrap
        // get room for their rows.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    FlowLayout& flow() { return *layout_; }

private:
    FlowLayout* layout_;
};

// What the legend depends on, taken from the state so that unrelated changes are dismissed before
// a model is built. Whatever `mapLegendModel` comes to read from the state needs a field here, or
// the legend goes stale when only that changes.
struct LegendKey {
    std::optional<FileNode> zoomed;
    std::optional<FileKind> highlightedKind;
    bool hasComparison = false;
    std::optional<FileNode> older;
    std::optional<URL> comparedFile;
    // Compared for identity only and not dereferenced; null while there are no changes to show.
    const void* changes = nullptr;
    bool isMapEmpty = false;

    static LegendKey of(const Explorer::State& state) {
        LegendKey key;
        key.zoomed = state.zoomedNode();
        key.highlightedKind = state.highlightedKind;
        // The fields below matter only to the change legend. Without a comparison they keep their
        // defaults, so an emptying map alone does not make the key differ.
        if (state.comparison) {
            key.hasComparison = true;
            key.older = state.comparison->older;
            key.comparedFile = state.comparison->url;
            if (const auto changes = state.mapChanges()) key.changes = changes->pointer().get();
            key.isMapEmpty = state.emptyMap().has_value();
        }
        return key;
    }
    static bool same(const std::optional<FileNode>& a, const std::optional<FileNode>& b) {
        // Two unset nodes are the same. `*b` is reached only when both are set, because the first
        // test has already ruled out a mismatch.
        return a.has_value() == b.has_value() && (!a || a->isIdentical(*b));
    }
    bool operator==(const LegendKey& other) const {
        return same(zoomed, other.zoomed) && highlightedKind == other.highlightedKind &&
               hasComparison == other.hasComparison && same(older, other.older) && comparedFile == other.comparedFile &&
               changes == other.changes && isMapEmpty == other.isMapEmpty;
    }
};

} // namespace

struct MapLegend::Parts {
    ExplorerViewStore store;
    Mode mode = Mode::automatic;
    Subscription observation;
    // Unset until the first `apply`, which therefore cannot stop at the key comparison.
    std::optional<LegendKey> key;
    MapLegendModel model;
    int rebuildCount = 0;
    // The present legend, a child of this widget and replaced whole by `rebuild`.
    QWidget* content = nullptr;
    std::vector<QWidget*> kindChips;
    std::vector<FileKind> chipKinds; // of `kindChips`
};

MapLegend::MapLegend(ExplorerViewStore store, QWidget* parent) : MapLegend(std::move(store), Mode::automatic, parent) {}

MapLegend::MapLegend(ExplorerViewStore store, Mode mode, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>()) {
    // A function-local static, so the factory is installed once for the process, however many
    // legends are made.
    static const bool installed = [] {
        QAccessible::installFactory(chipAccessibleFactory);
        return true;
    }();
    (void)installed;
    d_->store = std::move(store);
    d_->mode = mode;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Store and mode must be in place by now, since `apply` reads both. It fills the legend before
    // the subscription starts.
    apply();
    d_->observation = d_->store.observe([this] { apply(); });
}

MapLegend::~MapLegend() = default;

const MapLegendModel& MapLegend::model() const { return d_->model; }
int MapLegend::rebuildCount() const { return d_->rebuildCount; }
std::vector<QWidget*> MapLegend::kindChips() const { return d_->kindChips; }

int MapLegend::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void MapLegend::apply() {
    LegendKey key = LegendKey::of(d_->store.state());
    // First gate: a store change that leaves the key alone costs no more than this comparison.
    if (d_->key && *d_->key == key) return;
    d_->key = std::move(key);
    MapLegendModel model = mapLegendModel(d_->store.state());
    // `automatic` takes whichever legend the state calls for. The other modes show one legend
    // only: `kinds` is blank while the model is a change legend, and the remaining mode is blank
    // unless it is one.
    const bool isWanted = d_->mode == Mode::automatic ||
                          (d_->mode == Mode::kinds ? std::holds_alternative<KindLegendModel>(model)
                                                   : std::holds_alternative<ChangeLegendModel>(model));
    if (!isWanted) model = std::monostate{};
    // Second gate: a new key can still give the same model, for instance two folders with equal
    // totals. The count is checked because the first model may be the empty one, which equals the
    // default, and `rebuild` must still run once to make the content.
    if (d_->rebuildCount > 0 && model == d_->model) return;
    d_->model = std::move(model);
    rebuild();
}

void MapLegend::rebuild() {
    ++d_->rebuildCount;
    // The keys toggled a chip: the focus stays on its kind's chip in the legend made anew. The
    // window's focus is asked, not the chip's: a window under a dialog gives it back later.
    QWidget* old = d_->content;
    QWidget* focused = window()->focusWidget();
    const bool holdsFocus = old && focused && old->isAncestorOf(focused);
    std::optional<FileKind> focusedKind;
    // The kind is kept by value, since both lists are cleared next and the chips are replaced.
    // `kindChips` and `chipKinds` run in parallel, so one index serves both.
    for (size_t index = 0; index < d_->kindChips.size(); ++index)
        if (d_->kindChips[index] == focused) focusedKind = d_->chipKinds[index];
    d_->kindChips.clear();
    d_->chipKinds.clear();
    // The new content is made while the old one still exists, so that the focus can pass from one
    // to the other further down.
    d_->content = new QWidget(this);
    auto* column = new QVBoxLayout(d_->content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto addSmallerItemsKey = [this](FlowBox& box) {
        auto* key = new Chip(&Swatch::paintSmallerItems, QString::fromUtf8(smallerItemsTitle), {}, &box);
        key->setToolTip(QString::fromUtf8(smallerItemsToolTip));
        key->setAccessibleName(QString::fromUtf8(smallerItemsTitle));
        box.flow().addWidget(key);
    };

    if (const auto* kinds = std::get_if<KindLegendModel>(&d_->model)) {
        setAccessibleName(QStringLiteral("Kinds"));
        auto* box = new FlowBox(d_->content);
        for (const KindLegendModel::Item& item : kinds->items) {
            // The kind is captured by value: the chip paints long after the loop's `item` is gone,
            // and the model itself may be replaced.
            auto* chip = new Chip(
                [kind = item.kind](QPainter& p, const QRectF& r, Appearance a) { Swatch::paintKind(p, r, kind, a); },
                item.name, item.sizeText, box);
            chip->setTogglesKind();
            // Must follow `setTogglesKind`, because Qt ignores `setChecked` on a button that is
            // not checkable. It does not emit `clicked`, so no action is sent from here.
            chip->setChecked(item.isHighlighted);
            chip->setHighlighted(item.isHighlighted);
            chip->setToolTip(item.toolTip);
            chip->setAccessibleName(item.name);
            chip->setAccessibleDescription(item.accessibleValue + QStringLiteral(". ") + item.accessibleHint);
            chip->setCursor(Qt::PointingHandCursor);
            // If the highlight changes, the store's notification leads back through `apply` to
            // `rebuild`, which replaces the very chip that was clicked.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, kind = item.kind] { d_->store.send(Explorer::LegendKindTapped{kind}); });
            box->flow().addWidget(chip);
            d_->kindChips.push_back(chip);
            d_->chipKinds.push_back(item.kind);
        }
        if (kinds->showsSmallerItemsKey) addSmallerItemsKey(*box);
        column->addWidget(box);
    } else if (const auto* changes = std::get_if<ChangeLegendModel>(&d_->model)) {
        setAccessibleName(QStringLiteral("Changes"));
        column->addWidget(new ChangeSummaryLine(changes->title, changes->parts, d_->content));
        auto* box = new FlowBox(d_->content);
        for (const ChangeLegendModel::Step& step : changes->steps) {
            // Not made checkable, so a step stays a caption: no focus, no hover tint, no action.
            auto* chip = new Chip(
                [step = step.step](QPainter& p, const QRectF& r, Appearance a) { Swatch::paintChange(p, r, step, a); },
                step.label, {}, box);
            chip->setAccessibleName(step.label);
            box->flow().addWidget(chip);
        }
        addSmallerItemsKey(*box);
        column->addWidget(box);
    }
    layout()->addWidget(d_->content);
    const bool shows = !std::holds_alternative<std::monostate>(d_->model);
    if (holdsFocus && shows && isVisible() && !d_->kindChips.empty()) {
        // A child added to a widget already on screen stays hidden until it is shown, and a hidden
        // chip could not take the focus at once.
        d_->content->show();
        // The first chip stands in when the focused kind is no longer listed. Otherwise the loop
        // finds its chip wherever the new order has put it.
        QWidget* next = d_->kindChips.front();
        for (size_t index = 0; index < d_->kindChips.size(); ++index)
            if (d_->chipKinds[index] == focusedKind) next = d_->kindChips[index];
        next->setFocus(Qt::OtherFocusReason);
    }
    // Nothing here takes the focus: it goes to what stays before the legend (the map).
    if (old && old->isAncestorOf(window()->focusWidget())) moveFocusOutOf(*this);
    // An empty model hides the whole strip, margins included.
    setVisible(shows);
    // After the focus has moved: hiding a focused chip would hand the focus on. A chip may still
    // be telling of its click when the highlight it asked for arrives here.
    if (old) {
        old->hide();
        // Leaving the parent takes the old content out of the layout now; otherwise both contents
        // would be laid out until the deferred deletion runs.
        old->setParent(nullptr);
        old->deleteLater();
    }
    updateGeometry();
}

void MapLegend::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chips took their font when they were made, so they are made anew from the same model.
    // This goes round `apply`, whose gates would see no change. Before the first build there is
    // nothing to renew.
    if (event->type() == QEvent::FontChange && d_->rebuildCount > 0) rebuild();
}

} // namespace ormivale
