/*
 * Builds the popover's widgets from one measurement. The constructor and setMeasurement store the
 * inputs and end in rebuild, which makes a new view model and replaces the whole content widget
 * inside a layout that stays. changeEvent runs rebuild again when the palette or font changes,
 * because fonts and colours are chosen while the labels are made.
 */
#include "AppFeature/DiskSpace/SpaceBackView.hpp"

#include "AppFeature/DiskSpace/PanelText.hpp"
#include "AppFeature/DiskSpace/SpaceBackBreakdown.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ormivale {
namespace {

constexpr int spaceBackPanelWidth = 380;

} // namespace

SpaceBackView::SpaceBackView(std::string name, int64_t size, SpaceBack spaceBack, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    // The widget takes its layout's size hint as a fixed size, so it grows and shrinks with the
    // number of rows.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    // Needs layout_ in place, since rebuild adds the content to it.
    setMeasurement(std::move(name), size, std::move(spaceBack));
}

// Defined here because the header only declares SpaceBackViewModel, and unique_ptr needs the
// complete type to delete it.
SpaceBackView::~SpaceBackView() = default;

void SpaceBackView::setMeasurement(std::string name, int64_t size, SpaceBack spaceBack) {
    name_ = std::move(name);
    size_ = size;
    spaceBack_ = std::move(spaceBack);
    rebuild();
}

void SpaceBackView::rebuild() {
    isRebuilding_ = true;
    // The name goes through the display helper before it joins the sentence.
    model_ = std::make_unique<SpaceBackViewModel>(SpaceBackViewModel::make(displayText(name_).toStdString(), size_, spaceBack_));
    // Asked before the old content is hidden, because hiding a widget takes the focus from it.
    const bool hadFocus = holdsPanelFocus(content_);
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop, so a rebuild that starts inside one of the old
        // content's event handlers does not destroy it under them. Until then it is out of the
        // layout and hidden.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setFixedWidth(spaceBackPanelWidth);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* headline = new HeadingLabel(displayText(model_->headline));
    headline->setFont(textStyleFont(TextStyle::headline, font()));
    stack->addWidget(headline);
    stack->addWidget(panelLabel(model_->explanation, TextStyle::callout, PanelTextColor::secondary, *this));

    for (const auto& row : model_->breakdown.rows) {
        stack->addWidget(panelDivider());
        // One element for assistive technologies, that Tab reaches.
        auto* view = new PanelRow(row.title + ", " + row.value, row.detail);
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        auto* value = panelLabel(row.value, TextStyle::body, PanelTextColor::primary, *this, false, false);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // The stretch of 1 gives the title all spare width, which keeps the value at the right
        // edge.
        line->addWidget(panelLabel(row.title, TextStyle::body, PanelTextColor::primary, *this, true), 1, Qt::AlignTop);
        line->addWidget(value, 0, Qt::AlignTop);
        column->addLayout(line);
        column->addWidget(panelLabel(row.detail, TextStyle::caption, PanelTextColor::secondary, *this));
        stack->addWidget(view);
    }
    if (model_->breakdown.footnote) {
        stack->addWidget(panelDivider());
        stack->addWidget(panelLabel(*model_->breakdown.footnote, TextStyle::caption, PanelTextColor::secondary, *this));
    }
    layout_->addWidget(content_);
    content_->show();
    // Focus moves into the new content only if the old content held it, so a rebuild does not pull
    // it from elsewhere.
    if (hadFocus) focusFirstPanelStop(*content_);
    isRebuilding_ = false;
}

void SpaceBackView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // model_ is null until the first rebuild, and the flag keeps an event raised during a rebuild
    // from starting a nested one.
    if (!model_ || isRebuilding_) return;
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) rebuild();
}

} // namespace ormivale
