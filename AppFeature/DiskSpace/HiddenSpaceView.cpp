/*
 * Shows the feature's state as a column of Qt widgets. Each change in the store runs apply(),
 * which makes a view model and, if it differs from the one on screen, has rebuild() replace the
 * whole content; nothing is updated in place. rowView() builds one row and wires its button to an
 * action sent back to the store. The widgets copy their fonts and colours from the view, so
 * changeEvent() rebuilds them as well when either changes.
 */
#include "AppFeature/DiskSpace/HiddenSpaceView.hpp"

#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceViewModel.hpp"
#include "AppFeature/DiskSpace/PanelText.hpp"
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace ormivale {
namespace {

// Both the width the content is fixed to and the width the rows' height is measured at; the choice
// between plain and scrolling rows depends on the two being equal.
constexpr int panelWidth = 420;

// A button that reads as a link: the accent colour, lighter on a dark window so it stays legible,
// and no frame that would push it away from the texts above it.
QToolButton* linkButton(const QString& title, const QWidget& reference) {
    auto* button = new QToolButton;
    button->setText(title);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textStyleFont(TextStyle::caption, reference.font()));
    const QColor accent = reference.palette().color(QPalette::Highlight);
    QPalette palette = reference.palette();
    // lighter(150) multiplies the colour's brightness by 1.5 and darker(115) divides it by 1.15:
    // 160 becomes 240 on a dark window, 230 becomes 200 on a light one. The tool button draws its
    // title in the ButtonText role, so that is the one to change.
    palette.setColor(QPalette::ButtonText,
                     appearanceOf(reference.palette()) == Appearance::dark ? accent.lighter(150) : accent.darker(115));
    button->setPalette(palette);
    return button;
}

} // namespace

// What the view keeps between rebuilds. `layout` stays for the view's life, while `content`,
// `scroll` and `buttons` point into the current content and are replaced with it. Qt's parents own
// those widgets, so nothing here deletes them through these pointers.
struct HiddenSpaceView::Parts {
    Parts(HiddenSpaceViewStore s, int height) : store(std::move(s)), maxHeight(height) {}
    QWidget* rowView(HiddenSpaceView& view, const HiddenSpaceViewModel::Row& row);

    HiddenSpaceViewStore store;
    int maxHeight;
    // Empty only until the first apply(); model() and rebuild() dereference it without a check.
    std::optional<HiddenSpaceViewModel> model;
    QVBoxLayout* layout = nullptr;
    QWidget* content = nullptr;
    QScrollArea* scroll = nullptr;
    std::vector<QAbstractButton*> buttons;
    bool isRebuilding = false;
    // Declared last and so destroyed first, before the model and the store its callback works
    // with.
    Subscription observation;
};

HiddenSpaceView::HiddenSpaceView(HiddenSpaceViewStore store, int maxHeight, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Parts>(std::move(store), maxHeight)) {
    d_->layout = new QVBoxLayout(this);
    // The view takes exactly the size its content asks for, so it grows or shrinks by itself when
    // a rebuild brings more or fewer rows.
    d_->layout->setSizeConstraint(QLayout::SetFixedSize);
    d_->observation = d_->store.observe([this] { apply(); });
    // Builds the first content at once instead of waiting for a change. A further call with the
    // same state costs only a comparison, since apply() stops at an equal model.
    apply();
}

// Defined here because unique_ptr needs the complete Parts to destroy it, and the header only
// declares that type.
HiddenSpaceView::~HiddenSpaceView() = default;

const HiddenSpaceViewModel& HiddenSpaceView::model() const { return *d_->model; }
QScrollArea* HiddenSpaceView::scrollArea() const { return d_->scroll; }
const std::vector<QAbstractButton*>& HiddenSpaceView::buttons() const { return d_->buttons; }

void HiddenSpaceView::apply() {
    const HiddenSpaceDetail::State* state = d_->store.state();
    // A closing popover keeps what it showed.
    if (!state) {
        // With no state from the very start, a default model is stood in, so that model() has
        // something to return and the view has content.
        if (!d_->model) {
            d_->model = HiddenSpaceViewModel{};
            rebuild();
        }
        return;
    }
    auto model = HiddenSpaceViewModel::make(*state);
    // An equal model keeps the widgets, and with them the focus and the scroll position, which a
    // rebuild would lose.
    if (d_->model && *d_->model == model) return;
    d_->model = std::move(model);
    rebuild();
}

// Returns the row without a parent: the layout it is added to takes it over. If the row has a
// button, that is also appended to `buttons`, so rows must be built in the order they are shown.
QWidget* HiddenSpaceView::Parts::rowView(HiddenSpaceView& self, const HiddenSpaceViewModel::Row& entry) {
    const auto& row = entry.row;
    // One element for assistive technologies, read as its title and value; the button stays
    // reachable on its own.
    auto* view =
        new PanelRow(row.title + ", " + row.value, row.detail + (row.advice ? " " + *row.advice : std::string()));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* line = new QHBoxLayout;
    auto* title = panelLabel(row.title, TextStyle::body, PanelTextColor::primary, self, true);
    // The size does not wrap and gets no stretch, while the title takes the remaining width and
    // wraps there. A long title therefore grows downwards and leaves the size whole at the right.
    auto* value = panelLabel(row.value, TextStyle::body, PanelTextColor::primary, self, false, false);
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(title, 1, Qt::AlignTop);
    line->addWidget(value, 0, Qt::AlignTop);
    column->addLayout(line);
    column->addWidget(panelLabel(row.detail, TextStyle::caption, PanelTextColor::secondary, self));
    if (row.advice) column->addWidget(panelLabel(*row.advice, TextStyle::caption, PanelTextColor::primary, self));

    if (row.action && entry.buttonTitle) {
        const QString title = actionText(*entry.buttonTitle);
        QAbstractButton* button = nullptr;
        if (row.action->kind == HiddenSpaceBreakdown::RowAction::Kind::showInMap && row.action->url) {
            button = linkButton(title, self);
            // The URL is copied into the closure because `row` refers into the model, which
            // apply() replaces while the old button may still exist. Passing the view as context
            // ends the connection when the view is destroyed.
            QObject::connect(button, &QAbstractButton::clicked, &self,
                    [this, url = *row.action->url] { store.send(HiddenSpaceDetail::ShowInMapButtonTapped{url}); });
            column->addWidget(button, 0, Qt::AlignLeft);
        } else {
            button = new QPushButton(title);
            button->setFont(textStyleFont(TextStyle::callout, self.font()));
            QObject::connect(button, &QAbstractButton::clicked, &self,
                    [this] { store.send(HiddenSpaceDetail::FullDiskAccessButtonTapped{}); });
            column->addSpacing(2);
            column->addWidget(button, 0, Qt::AlignLeft);
        }
        buttons.push_back(button);
    }

    return view;
}

void HiddenSpaceView::rebuild() {
    // While this is set, changeEvent() ignores palette and font changes, so one that reaches the
    // view during the build cannot start a second rebuild inside this one.
    d_->isRebuilding = true;
    // Asked before the old content is hidden, since hiding the focused widget moves the focus
    // elsewhere and the answer would be lost. On the first build there is no content and the
    // answer is false.
    const bool hadFocus = holdsPanelFocus(d_->content);
    // The old rows may be in the middle of a button's click: they go once it has returned.
    if (d_->content) {
        d_->layout->removeWidget(d_->content);
        d_->content->hide();
        d_->content->deleteLater();
    }
    // These pointers lead into the content that is about to be deleted, so they are dropped before
    // rowView() and the scroll area fill them anew.
    d_->buttons.clear();
    d_->scroll = nullptr;

    const HiddenSpaceViewModel& model = *d_->model;
    d_->content = new QWidget(this);
    d_->content->setFixedWidth(panelWidth);
    auto* stack = new QVBoxLayout(d_->content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* headline = new HeadingLabel(displayText(model.headline));
    headline->setFont(textStyleFont(TextStyle::headline, font()));
    stack->addWidget(headline);
    stack->addWidget(panelLabel(model.explanation, TextStyle::callout, PanelTextColor::secondary, *this));

    // The rows of each section, each after a divider; a titled section starts with its title.
    const auto addSections = [&](QVBoxLayout* into) {
        for (const auto& section : model.sections) {
            if (section.title) {
                auto* block = new QVBoxLayout;
                block->setSpacing(2);
                block->setContentsMargins(0, 6, 0, 0);
                auto* title = new HeadingLabel(displayText(*section.title));
                QFont font = textStyleFont(TextStyle::callout, this->font());
                font.setWeight(QFont::DemiBold);
                title->setFont(font);
                title->setPalette(secondaryTextPalette(*this));
                block->addWidget(title);
                if (section.subtitle)
                    block->addWidget(panelLabel(*section.subtitle, TextStyle::caption, PanelTextColor::secondary, *this));
                into->addLayout(block);
            }
            for (const auto& row : section.rows) {
                into->addWidget(panelDivider());
                into->addWidget(d_->rowView(*this, row));
            }
        }
    };

    switch (model.body) {
    case HiddenSpaceViewModel::Body::reading: {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0); // indeterminate
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 8);
        // Named by what it waits for, as a screen reader asks of every progress bar.
        spinner->setAccessibleName(displayText(model.status));
        line->addWidget(spinner, 0, Qt::AlignVCenter);
        line->addWidget(panelLabel(model.status, TextStyle::callout, PanelTextColor::secondary, *this), 1);
        stack->addLayout(line);
        break;
    }
    case HiddenSpaceViewModel::Body::unexplained:
        stack->addWidget(panelLabel(model.status, TextStyle::callout, PanelTextColor::primary, *this));
        // These rows join the stack directly, without the height measurement the full breakdown
        // goes through.
        addSections(stack);
        break;
    case HiddenSpaceViewModel::Body::read: {
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(10);
        addSections(list);
        list->addWidget(panelDivider());
        if (model.closingNote)
            list->addWidget(panelLabel(*model.closingNote, TextStyle::caption, PanelTextColor::secondary, *this));

        // Brings the layout up to date with the rows just added, so that the height asked for next
        // includes them.
        list->activate();
        // Wrapped texts make the height depend on the width, so it is asked for at the panel's
        // width; the plain size hint serves only a layout without such texts. With a maximum of
        // 680, rows 650 high go straight into the stack and rows 900 high go into a scroll area
        // 680 high.
        const int natural = list->hasHeightForWidth() ? list->totalHeightForWidth(panelWidth) : rows->sizeHint().height();
        if (natural <= d_->maxHeight) {
            stack->addWidget(rows);
            break;
        }
        // Only the rows scroll: the headline and the explanation stay in place.
        d_->scroll = new QScrollArea;
        d_->scroll->setFrameShape(QFrame::NoFrame);
        // Lets the rows follow the width left beside the vertical bar, so the texts wrap again
        // there and no sideways scrolling is needed.
        d_->scroll->setWidgetResizable(true);
        d_->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        d_->scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        d_->scroll->setFixedHeight(d_->maxHeight);
        // The rows' layout must be in place before this call, as QScrollArea expects. The scroll
        // area owns the rows from here on.
        d_->scroll->setWidget(rows);
        stack->addWidget(d_->scroll);
        break;
    }
    }
    d_->layout->addWidget(d_->content);
    // A child made while its parent is already on screen stays hidden until it is shown, and this
    // is done before the focus is handed over.
    d_->content->show();
    if (hadFocus) focusFirstPanelStop(*d_->content);
    d_->isRebuilding = false;
}

void HiddenSpaceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change event can come before the first model exists, and rebuild() would then dereference
    // an empty optional.
    if (!d_->model || d_->isRebuilding) return;
    // The model is unchanged here, so apply() would stop at its comparison; rebuild() is called
    // directly to give the labels the new colours and fonts.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) rebuild();
}

} // namespace ormivale
