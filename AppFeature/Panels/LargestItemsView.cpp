/*
 * Shows the largest-items model as a painted list under a heading, or as an empty state. The view
 * observes the store, makes a new model when one of its inputs differs, and hands the rows to the
 * list only when the model itself differs. Clicks, keys, menus and assistive technology change
 * nothing directly: they send actions to the store, and a new selection comes back through apply,
 * rebuild and setRows. The list keeps fitted texts parallel to its rows, so these two must be
 * replaced together. The accessible classes read the same rows by index and call the same methods
 * as the mouse does.
 */
#include "AppFeature/Panels/LargestItemsView.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/PanelPainting.hpp"
#include "AppFeature/Panels/Swatch.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace ormivale {
namespace {

// The heading uses this padding too, so that its text starts in line with the rows' swatches.
constexpr int rowPaddingX = 8;
constexpr int rowPaddingY = 5;
constexpr int partGap = 8;

// Qt menus read a single & as the mark of a shortcut letter, so it is doubled to be shown as
// itself. This must come before withMnemonics adds marks of its own.
QString ampersandsEscaped(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// Declared ahead because the list's constructor installs it, while its body needs the accessible
// class defined further down.
QAccessibleInterface* largestItemsAccessibleFactory(const QString& key, QObject* object);

// The rows, painted: every text is fitted once per width, so a repaint only draws.
class LargestItemsList final : public QAbstractScrollArea {
public:
    using Send = std::function<void(Explorer::Action)>;

    LargestItemsList(Send send, QWidget* parent) : QAbstractScrollArea(parent), send_(std::move(send)) {
        // Before anything below asks for the list's accessible interface, which is then kept.
        static const bool installed = [] {
            // The static initialiser runs once, so further lists do not install the factory again.
            QAccessible::installFactory(largestItemsAccessibleFactory);
            return true;
        }();
        (void)installed;
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QString::fromUtf8(largestItemsAccessibleName));
        // Qt no longer clears the viewport before a paint, so paintEvent has to fill the whole
        // exposed area itself.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        openContextMenuOnShiftF10(*this);
    }

    void setRows(const std::vector<LargestItemsModel::Row>& rows, const std::optional<IndexPath>& selection) {
        // Compared before `selection_` is overwritten. New rows with the same selection do not
        // scroll the list away from where the user left it.
        const bool isNewSelection = selection != selection_;
        rows_ = rows;
        selection_ = selection;
        // Has to follow the new rows, since painting reads `fitted_` by the same index, and has to
        // precede scrollToRow, since it sets the scroll range that clamps the bar's value.
        fitTexts();
        viewport()->update();
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        // The keys, or the map's lock, moved the current row: it comes into view, so that the
        // list shows what the map holds; with the keyboard focus here a screen reader follows it.
        if (isNewSelection)
            if (const auto current = selectedIndex()) {
                scrollToRow(*current);
                if (hasFocus()) tellFocusedRow();
            }
    }

    // Assistive technology hears of the current row as the focused one.
    void tellFocusedRow() {
        const auto current = selectedIndex();
        if (!current) return;
        QAccessibleEvent focused(this, QAccessible::Focus);
        // The child number is the row's index, the same one that LargestItemsAccessible::child
        // takes.
        focused.setChild(*current);
        QAccessible::updateAccessibility(&focused);
    }

    // All rows share this height, with or without a second line, so a row is found by multiplying
    // or dividing alone. A body line of 18 and a caption of 14 give 10 + 18 + 1 + 14 = 43.
    int rowHeight() const {
        const QFontMetrics body(font());
        const QFontMetrics caption(textStyleFont(TextStyle::caption, font()));
        return rowPaddingY * 2 + body.height() + 1 + caption.height();
    }
    // In viewport coordinates. With rows 43 high and the list scrolled by 100, row 3 starts at 129
    // - 100 = 29; a row above the view has a negative top.
    QRect rowRect(int index) const {
        return {0, index * rowHeight() - verticalScrollBar()->value(), viewport()->width(), rowHeight()};
    }
    const std::vector<LargestItemsModel::Row>& rows() const { return rows_; }
    bool isSelected(const LargestItemsModel::Row& row) const { return selection_ && *selection_ == row.path; }
    // Whether any of the row shows in the viewport.
    bool isRowInView(int index) const { return rowRect(index).intersects(viewport()->rect()); }

    // What a row's click, double click and shortcut menu do, for assistive technology too.
    void select(const IndexPath& path) {
        // `selection_` is not set here: it changes when the store's new state arrives through
        // setRows. A row that is already selected sends nothing.
        if (selection_ != path) send_(Explorer::LargestItemSelected{path});
    }
    void activate(const IndexPath& path) { send_(Explorer::LargestItemActivated{path}); }
    void showMenu(int index, const QPoint& at, bool fromKeyboard = false) {
        // A copy, because the menu runs its own event loop, in which setRows may replace the rows.
        // The chosen action still names the item the menu was opened on.
        const IndexPath path = rows_[size_t(index)].path;
        QMenu menu(this);
        const auto& entries = largestItemMenu();
        std::vector<QString> titles;
        for (const LargestItemMenuEntry& entry : entries) titles.push_back(ampersandsEscaped(entry.title));
        const std::vector<QString> texts = withMnemonics(titles);
        // The texts are in the order of the entries, one for each, so the iterator moves on once
        // per entry; separators take none.
        auto text = texts.begin();
        for (const LargestItemMenuEntry& entry : entries) {
            if (entry.isSeparatorBefore) menu.addSeparator();
            QAction* action = menu.addAction(QIcon::fromTheme(entry.iconName), *text++);
            connect(action, &QAction::triggered, this, [this, entry, path] { send_(largestItemMenuAction(entry, path)); });
        }
        if (fromKeyboard) makeFirstEntryCurrent(menu);
        menu.exec(at);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
        const int height = rowHeight();
        // Only rows touching the exposed area are painted. With rows 43 high, a scroll of 100 and
        // an area from 0 to 199, these are 100 / 43 = 2 to 299 / 43 = 6. An empty list gives a
        // last index of -1 and the loop does not run.
        const int first = std::max(0, (event->rect().top() + verticalScrollBar()->value()) / height);
        const int last = std::min(int(rows_.size()) - 1, (event->rect().bottom() + verticalScrollBar()->value()) / height);
        const Appearance appearance = appearanceOf(palette());
        const QFont caption = textStyleFont(TextStyle::caption, font());
        const QColor secondary = panel::secondaryText(*this);
        for (int index = first; index <= last; ++index) {
            const LargestItemsModel::Row& row = rows_[size_t(index)];
            const Fitted& fitted = fitted_[size_t(index)];
            const QRect bounds = rowRect(index);
            const bool selected = selection_ && *selection_ == row.path;
            QColor text = palette().color(QPalette::Text);
            QColor detail = secondary;
            if (selected) {
                // The highlight follows the list's own focus, so a selection made from the map
                // looks inactive while the keyboard is elsewhere.
                painter.fillRect(bounds, palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
                text = palette().color(QPalette::HighlightedText);
                detail = text;
                detail.setAlphaF(0.75f);
            }
            const QRectF swatch(bounds.left() + rowPaddingX, bounds.top(), Swatch::side, bounds.height());
            if (row.step) Swatch::paintChange(painter, swatch, *row.step, appearance);
            else Swatch::paintKind(painter, swatch, row.kind, appearance);

            const int textLeft = bounds.left() + rowPaddingX + int(Swatch::side) + partGap;
            const int sizeLeft = bounds.right() - rowPaddingX - fitted.sizeWidth;
            const QFontMetrics body(font());
            const QFontMetrics small(caption);
            const bool twoLines = !fitted.location.isEmpty();
            // A name without a location is centred alone. In a row of 43, a body line of 18 starts
            // 12 below the top, while a block of 18 + 1 + 14 = 33 starts 5 below it.
            const int blockHeight = body.height() + (twoLines ? 1 + small.height() : 0);
            const int top = bounds.top() + (bounds.height() - blockHeight) / 2;
            painter.setFont(font());
            painter.setPen(text);
            painter.drawText(QRect(textLeft, top, fitted.textWidth, body.height()), Qt::AlignLeft | Qt::AlignVCenter, fitted.name);
            painter.setPen(detail);
            // The size is drawn unshortened: fitTexts measured its width first and left the name
            // what remained.
            painter.drawText(QRect(sizeLeft, top, fitted.sizeWidth, body.height()), Qt::AlignRight | Qt::AlignVCenter,
                             row.sizeText);
            painter.setFont(caption);
            if (twoLines)
                painter.drawText(QRect(textLeft, top + body.height() + 1, fitted.textWidth, small.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, fitted.location);
            if (row.isNew)
                painter.drawText(QRect(sizeLeft, top + body.height() + 1, fitted.sizeWidth, small.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("New"));
        }
    }

    // The width decides how texts are shortened and the height how far the list scrolls; fitTexts
    // renews both.
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        fitTexts();
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);
        // The row that takes the focus shows it, wherever the list was scrolled to; a click
        // keeps the rows where they are, under the pointer that chooses one of them.
        if (event->reason() != Qt::MouseFocusReason)
            if (const auto current = selectedIndex()) scrollToRow(*current);
        // After the list's own focus event, which Qt sends once the focus has moved.
        QMetaObject::invokeMethod(this, [this] {
            if (hasFocus()) tellFocusedRow();
        }, Qt::QueuedConnection);
    }
    void changeEvent(QEvent* event) override {
        QAbstractScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange) fitTexts();
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Any button takes the focus. The mouse reason tells focusInEvent not to scroll, which
        // would move another row under the pointer before rowAt looks.
        setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton) return;
        // A click below the last row clears the selection, and sends nothing when there is none.
        if (const auto index = rowAt(event->position().toPoint())) select(rows_[size_t(*index)].path);
        else if (selection_) send_(Explorer::LargestItemSelected{std::nullopt});
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (const auto index = rowAt(event->position().toPoint()))
            activate(rows_[size_t(*index)].path);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const auto current = selectedIndex();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current) activate(rows_[size_t(*current)].path);
            return;
        case Qt::Key_Up:
            // Without a current row, Up and Down both choose the first one. At either end the
            // index is clamped to the same row, and select then sends nothing.
            if (!rows_.empty()) select(rows_[size_t(current ? std::max(0, *current - 1) : 0)].path);
            return;
        case Qt::Key_Down:
            if (!rows_.empty())
                select(rows_[size_t(current ? std::min(int(rows_.size()) - 1, *current + 1) : 0)].path);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The pointer's place means nothing when the menu is asked for by keyboard, so the current
        // row is used, and the menu opens at its centre.
        std::optional<int> index = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos()) : selectedIndex();
        if (!index) return;
        const bool fromKeyboard = event->reason() != QContextMenuEvent::Mouse;
        showMenu(*index, fromKeyboard ? viewport()->mapToGlobal(rowRect(*index).center()) : event->globalPos(),
                 fromKeyboard);
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The row's rectangle goes with the text, so Qt hides the tip once the pointer leaves
            // that row.
            if (const auto index = rowAt(help->pos()))
                QToolTip::showText(help->globalPos(), panel::plainToolTip(rows_[size_t(*index)].toolTip), viewport(),
                                   rowRect(*index));
            else
                QToolTip::hideText();
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    // What fitTexts worked out for one row, at the same index in `fitted_` as the row has in
    // `rows_`.
    struct Fitted {
        QString name;
        QString location;
        int textWidth = 0;
        int sizeWidth = 0;
    };

    std::optional<int> rowAt(const QPoint& point) const {
        const int index = (point.y() + verticalScrollBar()->value()) / rowHeight();
        // A point above the viewport is refused by its own coordinate, as the sum can still be
        // positive: at a scroll of 100, y = -5 would give 95 / 43 = 2, a row hidden above.
        if (point.y() < 0 || index >= int(rows_.size())) return std::nullopt;
        return index;
    }
    // Scrolls no further than needed. In a view 200 high at scroll 0, row 6 of height 43 ends at
    // 301, so the bar moves to 101; a row already in full view moves nothing.
    void scrollToRow(int index) {
        const int top = index * rowHeight();
        QScrollBar& bar = *verticalScrollBar();
        if (top < bar.value()) bar.setValue(top);
        else if (top + rowHeight() > bar.value() + viewport()->height()) bar.setValue(top + rowHeight() - viewport()->height());
    }
    // None both when nothing is selected and when the selected path has no row here, so callers
    // need not tell these apart.
    std::optional<int> selectedIndex() const {
        if (!selection_) return std::nullopt;
        for (size_t index = 0; index < rows_.size(); ++index)
            if (rows_[index].path == *selection_) return int(index);
        return std::nullopt;
    }
    // Must run whenever the rows, the viewport's size or the font change. It also resets the
    // scroll bar, as these decide the content's height too.
    void fitTexts() {
        const QFontMetrics body(font());
        const QFontMetrics caption(textStyleFont(TextStyle::caption, font()));
        fitted_.clear();
        fitted_.reserve(rows_.size());
        const int width = viewport()->width();
        for (const LargestItemsModel::Row& row : rows_) {
            Fitted fitted;
            fitted.sizeWidth = std::max(body.horizontalAdvance(row.sizeText),
                                        row.isNew ? caption.horizontalAdvance(QStringLiteral("New")) : 0);
            // The gap counts twice, between swatch and name and between name and size. A viewport
            // of 300 and a size 60 wide leave 300 - 16 - 16 - 60 = 208, less the swatch's side.
            // Narrow views stop at 0.
            fitted.textWidth = std::max(0, width - rowPaddingX * 2 - int(Swatch::side) - partGap * 2 - fitted.sizeWidth);
            fitted.name = body.elidedText(row.name, Qt::ElideMiddle, fitted.textWidth);
            // The candidates come longest first, so the first that fits says the most. If none
            // fits, the last and shortest stays and is cut on the left below, which keeps the end
            // of the name nearest to the item.
            for (const QString& candidate : row.locationCandidates) {
                fitted.location = candidate;
                if (caption.horizontalAdvance(candidate) <= fitted.textWidth) break;
            }
            if (!fitted.location.isEmpty() && caption.horizontalAdvance(fitted.location) > fitted.textWidth)
                fitted.location = caption.elidedText(fitted.location, Qt::ElideLeft, fitted.textWidth);
            fitted_.push_back(std::move(fitted));
        }
        // Ten rows of 43 in a view of 200 give a range up to 230; a list shorter than the view
        // gives 0.
        verticalScrollBar()->setRange(0, std::max(0, int(rows_.size()) * rowHeight() - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(rowHeight());
    }

    Send send_;
    std::vector<LargestItemsModel::Row> rows_;
    std::optional<IndexPath> selection_;
    std::vector<Fitted> fitted_;
};

// Assistive technology reads the list as a list of one element per row, each with the row's
// name and location as its name and its size or change and kind as its value. A row's actions
// are its clicks: press opens it as a double click does, set focus selects it, show menu opens
// its shortcut menu.
class LargestItemRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LargestItemRowAccessible(LargestItemsList* list, int index) : list_(list), index_(index) {}

    // An element stands for an index, not for an item: after setRows it describes whichever row is
    // there now, and it is invalid while the list is shorter.
    bool isValid() const override { return list_ && index_ < int(list_->rows().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        const auto& row = list_->rows()[size_t(index_)];
        if (kind == QAccessible::Name) return row.accessibleName;
        // A screen reader reads a list item's description, not its value: both carry the size.
        if (kind == QAccessible::Value || kind == QAccessible::Description) return row.accessibleValue;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // The row's rectangle is relative to the viewport, while accessibility asks for screen
        // coordinates, so the viewport does the mapping rather than the list.
        const QRect local = list_->rowRect(index_);
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = list_->isSelected(list_->rows()[size_t(index_)]);
        // The current row is the selected one, as the keys move it.
        state.focusable = true;
        // Agrees with tellFocusedRow, which announces the selected row while the list has the
        // focus.
        state.focused = state.selected && list_->hasFocus();
        state.offscreen = !list_->isRowInView(index_);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is a second base with its own address inside the
        // object, which a plain conversion of `this` to void* would lose.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid()) return {};
        return {pressAction(), setFocusAction(), showMenuAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        // A copy, since the action sent may bring new rows through setRows and so end the life of
        // the row's own path.
        const IndexPath path = list_->rows()[size_t(index_)].path;
        if (name == pressAction()) {
            list_->activate(path);
        } else if (name == setFocusAction()) {
            // This reason lets focusInEvent scroll to the current row. The announcement it queues
            // reads the selection when it runs, not now.
            list_->setFocus(Qt::OtherFocusReason);
            list_->select(path);
        } else if (name == showMenuAction()) {
            // The menu runs its own loop: the caller is answered first.
            const QPoint at = rect().center();
            // By the time this runs the list may be gone or shorter, so both the pointer and the
            // index are tested again.
            QMetaObject::invokeMethod(list_.data(), [list = list_, index = index_, at] {
                if (list && index < int(list->rows().size())) list->showMenu(index, at);
            }, Qt::QueuedConnection);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null when the list is destroyed, so an element that outlives it answers as invalid.
    QPointer<LargestItemsList> list_;
    int index_;
};

// Makes row elements on demand and keeps them by index, while the number of children is read from
// the list's present rows.
class LargestItemsAccessible final : public QAccessibleWidget {
public:
    explicit LargestItemsAccessible(LargestItemsList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~LargestItemsAccessible() override {
        // Registered interfaces stay in Qt's cache until they are deleted by id, so the rows'
        // elements are released here with their list.
        for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }
    LargestItemsList* list() const { return static_cast<LargestItemsList*>(widget()); }
    int childCount() const override { return int(list()->rows().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Fills the gap up to the index asked for, so that position and row index agree: asking
        // for 4 when two exist makes 2, 3 and 4. Elements past the end of a shortened list are
        // kept and serve again when it grows.
        while (int(children_.size()) <= index) {
            auto* row = new LargestItemRowAccessible(list(), int(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(row));
        }
        return QAccessible::accessibleInterface(children_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches only the elements made so far; one that child never made cannot be passed in.
        for (size_t index = 0; index < children_.size(); ++index)
            if (QAccessible::accessibleInterface(children_[index]) == child) return int(index);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int index = 0; index < childCount(); ++index)
            if (list()->rowRect(index).contains(local)) return child(index);
        return nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* largestItemsAccessibleFactory(const QString&, QObject* object) {
    // The class declares no meta-object of its own, so the key would not name it and the type is
    // tested instead. A null answer leaves other objects to Qt's other factories.
    if (auto* list = dynamic_cast<LargestItemsList*>(object)) return new LargestItemsAccessible(list);
    return nullptr;
}

// The platform's empty state: a large image, a title and a quiet description.
class EmptyState final : public QWidget {
public:
    explicit EmptyState(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(6);
        // This stretch and the equal one at the end keep the contents centred vertically.
        layout->addStretch(1);
        image_ = new QLabel(this);
        image_->setAlignment(Qt::AlignCenter);
        const QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        // An icon theme may lack this icon; the label then stays without a picture.
        if (!icon.isNull()) image_->setPixmap(icon.pixmap(40, 40));
        layout->addWidget(image_);
        title_ = new QLabel(this);
        title_->setTextFormat(Qt::PlainText);
        title_->setAlignment(Qt::AlignCenter);
        title_->setFont(textStyleFont(TextStyle::title, font()));
        layout->addWidget(title_);
        description_ = new QLabel(this);
        description_->setTextFormat(Qt::PlainText);
        description_->setAlignment(Qt::AlignCenter);
        description_->setWordWrap(true);
        layout->addWidget(description_);
        layout->addStretch(1);
    }
    void set(const QString& title, const QString& description) {
        title_->setText(title);
        description_->setText(description);
        // The colour is worked out at each call because the palette may have changed; the view's
        // rebuild comes through here after such a change.
        QPalette quiet = description_->palette();
        quiet.setColor(QPalette::WindowText, panel::secondaryText(*this));
        description_->setPalette(quiet);
    }
    QLabel* title() const { return title_; }

private:
    QLabel* image_;
    QLabel* title_;
    QLabel* description_;
};

} // namespace

// The view's state behind its pointer. The widgets belong to their Qt parents, so the raw pointers
// here do not own them.
struct LargestItemsView::Parts {
    ExplorerViewStore store;
    Subscription observation;
    LargestItemsModel model;
    bool isBuilt = false;
    int rebuildCount = 0;
    QStackedLayout* stack = nullptr;
    EmptyState* empty = nullptr;
    QWidget* listPage = nullptr;
    HeadingLabel* header = nullptr;
    LargestItemsList* list = nullptr;
    // What the model was made from: the list is made again only when one of them changes.
    std::vector<IndexPath> paths;
    std::optional<FileNode> root;
    IndexPath zoomPath;
    std::optional<IndexPath> selection;
    // Kept for its address alone, to notice another set of changes; it is never read through.
    const void* changes = nullptr;
    bool hasComparison = false;
};

LargestItemsView::LargestItemsView(ExplorerViewStore store, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>()) {
    d_->store = std::move(store);
    setMinimumWidth(220);
    setMaximumWidth(420);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    d_->stack = new QStackedLayout(this);
    d_->empty = new EmptyState(this);
    d_->stack->addWidget(d_->empty);
    d_->listPage = new QWidget(this);
    auto* column = new QVBoxLayout(d_->listPage);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(2);
    d_->header = new HeadingLabel(QString(), d_->listPage);
    d_->header->setTextFormat(Qt::PlainText);
    d_->header->setContentsMargins(rowPaddingX, 0, rowPaddingX, 0);
    QFont headerFont = textStyleFont(TextStyle::callout, font());
    headerFont.setWeight(QFont::DemiBold);
    d_->header->setFont(headerFont);
    column->addWidget(d_->header);
    d_->list = new LargestItemsList([this](Explorer::Action action) { d_->store.send(std::move(action)); },
                                    d_->listPage);
    column->addWidget(d_->list, 1);
    d_->stack->addWidget(d_->listPage);
    // Fills the view before the first notification. The widgets above must exist by now, as apply
    // reaches them through rebuild.
    apply();
    d_->observation = d_->store.observe([this] { apply(); });
}

LargestItemsView::~LargestItemsView() = default;

const LargestItemsModel& LargestItemsView::model() const { return d_->model; }
int LargestItemsView::rebuildCount() const { return d_->rebuildCount; }
QWidget* LargestItemsView::list() const {
    // Null while the empty state shows, so callers can tell that there is no list to reach.
    return d_->model.content == LargestItemsModel::Content::list ? d_->list->viewport() : nullptr;
}
QLabel* LargestItemsView::header() const { return d_->header; }
QRect LargestItemsView::rowRect(int index) const { return d_->list->rowRect(index); }

void LargestItemsView::apply() {
    const Explorer::State& state = d_->store.state();
    const auto changes = state.largestItemsChanges;
    const void* changesObject = changes ? changes->pointer().get() : nullptr;
    const auto selection = state.largestItemsSelection();
    // Same when both are absent or both present and identical. The first test makes the
    // dereference of the state's root valid whenever the stored one is present.
    const bool sameRoot = d_->root.has_value() == state.root.has_value() && (!d_->root || d_->root->isIdentical(*state.root));
    if (d_->isBuilt && sameRoot && d_->paths == state.largestItemPaths && d_->zoomPath == state.zoomPath &&
        d_->selection == selection && d_->changes == changesObject && d_->hasComparison == state.comparison.has_value())
        return;
    d_->isBuilt = true;
    // The inputs are stored before the model is compared, so that a change which leaves the model
    // equal is not worked through again at the next notification.
    d_->paths = state.largestItemPaths;
    d_->root = state.root;
    d_->zoomPath = state.zoomPath;
    d_->selection = selection;
    d_->changes = changesObject;
    d_->hasComparison = state.comparison.has_value();
    LargestItemsModel model = largestItemsModel(state);
    // New inputs can still give an equal model, which then costs no refitting or repaint. The
    // first pass goes on regardless, to choose a page.
    if (d_->rebuildCount > 0 && model == d_->model) return;
    d_->model = std::move(model);
    rebuild();
}

void LargestItemsView::rebuild() {
    ++d_->rebuildCount;
    const LargestItemsModel& model = d_->model;
    if (model.content != LargestItemsModel::Content::list) {
        d_->empty->set(model.emptyTitle, model.emptyDescription);
        d_->stack->setCurrentWidget(d_->empty);
        // Drops the rows of the hidden list too, so that its accessible element reports no
        // children.
        d_->list->setRows({}, std::nullopt);
        return;
    }
    d_->header->setText(model.header);
    QPalette quiet = d_->header->palette();
    quiet.setColor(QPalette::WindowText, panel::secondaryText(*this));
    d_->header->setPalette(quiet);
    d_->list->setRows(model.rows, model.selection);
    d_->stack->setCurrentWidget(d_->listPage);
}

void LargestItemsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Never sent from inside a notification: the event loop delivers it.
    QMetaObject::invokeMethod(this, [this] { d_->store.send(Explorer::LargestItemsAppeared{}); }, Qt::QueuedConnection);
}

void LargestItemsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Calls rebuild and not apply, which would find its inputs unchanged and return, leaving the
    // secondary text in the old colours. The flag holds this back until the constructor has made
    // the widgets.
    if (event->type() == QEvent::PaletteChange && d_->isBuilt) rebuild();
}

} // namespace ormivale
