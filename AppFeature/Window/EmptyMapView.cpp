/*
 * Shows an icon, title, description and row of buttons for an empty map. The constructor lays out
 * blank labels, and apply() fills them from a model and rebuilds the buttons, whose clicks send
 * their actions to the store. The last model is kept, both to skip repeated updates and to redraw
 * in new colours when the palette changes.
 */
#include "AppFeature/Window/EmptyMapView.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Window/ExplorerViewModel.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/TextStyle.hpp"
#include "AppFeature/Window/WindowIcons.hpp"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ormivale {

QFont emptyStateTitleFont(const QFont& body, bool withIcon) {
    QFont font = textStyleFont(TextStyle::largeTitle, body);
    // The large title style is already bold, so this takes the weight away from panels without an
    // icon.
    font.setBold(withIcon);
    return font;
}

QFont emptyStateDescriptionFont(const QFont& body) { return textStyleFont(TextStyle::body, body); }

struct EmptyMapView::Presentation {
    ExplorerViewStore store;
    EmptyMapModel model;
};

// Defined here because unique_ptr needs the complete Presentation to delete it.
EmptyMapView::~EmptyMapView() = default;
const EmptyMapModel& EmptyMapView::model() const { return d_->model; }

EmptyMapView::EmptyMapView(ExplorerViewStore store, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Presentation>(Presentation{std::move(store), {}})) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(48, 24, 48, 24);
    layout->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = new HeadingLabel(QString(), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setFont(emptyStateTitleFont(QApplication::font(), true));
    description_ = new QLabel(this);
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setFont(emptyStateDescriptionFont(QApplication::font()));
    buttons_ = new QHBoxLayout();
    buttons_->setSpacing(8);
    layout->addWidget(icon_);
    layout->addWidget(title_);
    // Centred lines across the panel: a narrower label would wrap short and cut its last line.
    layout->addWidget(description_);
    layout->addLayout(buttons_);
    layout->addStretch(1);
}

void EmptyMapView::apply(const EmptyMapModel& model) {
    // The row is empty only before the first apply(), as each one leaves at least the two
    // stretches. Checking it lets a first model through even when it equals the default one.
    if (model == d_->model && buttons_->count() > 0) return;
    d_->model = model;
    const QColor quiet = MapPalette::secondaryText(appearanceOf(palette()));
    icon_->setPixmap(themedIcon(model.iconName, quiet).pixmap(48, 48));
    title_->setText(model.title);
    description_->setText(model.description);
    QPalette descriptionPalette = description_->palette();
    descriptionPalette.setColor(QPalette::WindowText, quiet);
    description_->setPalette(descriptionPalette);
    // takeAt() hands over the layout item but not its widget, which would stay visible as a child
    // of this view, so both are deleted. A stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    buttons_->addStretch(1);
    for (const auto& button : model.buttons) {
        auto* control = new QPushButton(button.title, this);
        control->setDefault(button.isProminent);
        // Copied, since the click comes long after the caller's model may be gone.
        const Explorer::Action action = button.action;
        connect(control, &QPushButton::clicked, this, [this, action] { d_->store.send(action); });
        buttons_->addWidget(control);
    }
    buttons_->addStretch(1);
}

void EmptyMapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !d_->model.title.isEmpty()) {
        // The icon and description colours are fixed when applied, so they must be set again.
        // Clearing the kept model gets past the equality check in apply(), and the copy is needed
        // because the original is cleared.
        EmptyMapModel again = d_->model;
        d_->model = {};
        apply(again);
    }
}

} // namespace ormivale
