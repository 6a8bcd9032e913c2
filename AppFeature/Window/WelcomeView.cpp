/*
 * Shows the welcome screen as a scroll area whose content is built afresh whenever its model
 * changes. apply() is the way in: it reads the store's state, picks the full or the compact
 * layout, and calls rebuild() only if the resulting model differs from the one shown. rebuild()
 * creates the widgets, connects their clicks to actions sent to the store, and records the height
 * of the full layout, which the next apply() compares with the viewport. Resizing runs apply()
 * again, while a palette change goes straight to rebuild().
 */
#include "AppFeature/Window/WelcomeView.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Window/WelcomeModel.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Panels/PanelPainting.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/TextStyle.hpp"
#include "AppFeature/Window/EmptyMapView.hpp"
#include "AppFeature/Window/WindowIcons.hpp"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ormivale {
namespace {

constexpr int diskButtonWidth = 360;

QColor quietColour(const QWidget* widget) { return MapPalette::secondaryText(appearanceOf(widget->palette())); }

// Plain text format keeps markup characters in a text from being read as rich text. The colour is
// fixed in the label's own palette, so it follows a new appearance only through rebuild().
QLabel* quietLabel(const QString& text, const QFont& font, const QColor& quiet, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, quiet);
    label->setPalette(palette);
    return label;
}

QPushButton* linkButton(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(actionText(text), parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // The colour is written into the style sheet as a fixed value, one reason why a palette change
    // has to build the buttons again.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }").arg(colour.name()));
    return button;
}

// A mounted volume as a button: its icon, name, free space and the bar of the space used.
class DiskButton final : public QPushButton {
public:
    DiskButton(const DiskButtonModel& model, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiskButtonModel model_;
};

DiskButton::DiskButton(const DiskButtonModel& model, QWidget* parent) : QPushButton(parent), model_(model) {
    setAccessibleName(model.name + (model.availableSpace ? QStringLiteral(", ") + *model.availableSpace : QString()));
    // Tooltips take text that looks like markup as rich text, so a volume name containing such
    // characters is escaped to appear as it is.
    setToolTip(model.help.toHtmlEscaped());
    setText(actionText(model.name)); // kept for assistive technology and keyboard users
    // The bar is drawn inside the button, so the button tells what it shows.
    if (model.usedFraction)
        setAccessibleDescription(QStringLiteral("Space used: %1 percent")
                                     .arg(int(std::lround(std::clamp(*model.usedFraction, 0.0, 1.0) * 100))));
    setMinimumWidth(diskButtonWidth);
}

// The height is the name's line, the caption's line with a gap of 1 if there is one, and 14 for
// the margins. paintEvent() adds up the same lines to centre them, so a change to one needs the
// other.
QSize DiskButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const QFontMetrics caption(textStyleFont(TextStyle::caption, font()));
    return {diskButtonWidth, metrics.height() + (model_.availableSpace ? caption.height() + 1 : 0) + 14};
}

// The style draws only the button's background and frame; the icon, the texts and the bar are
// painted over it from model_.
void DiskButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool prominent = model_.isProminent;
    const QColor text = prominent ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText);
    // On the accent the available space is as legible as the name: the fill is made dark enough.
    const QColor quiet = prominent ? text : quietColour(this);
    // At a width of 360 the area runs from 10 to 349, so the texts start at 38 and the bar at 253,
    // which leaves 253 - 8 - 38 = 207 for the texts. The bar's place is kept even when no bar is
    // drawn, so texts end at the same point on buttons of equal width.
    const QRect area = rect().adjusted(10, 0, -10, 0);
    themedIcon(model_.iconName, text).paint(&painter, QRect(area.left(), area.center().y() - 10, 20, 20));

    const int textLeft = area.left() + 28;
    const int barLeft = area.right() - 96;
    const QFontMetrics nameMetrics(font());
    const QFont captionFont = textStyleFont(TextStyle::caption, font());
    const QFontMetrics captionMetrics(captionFont);
    const int lines = nameMetrics.height() + (model_.availableSpace ? captionMetrics.height() + 1 : 0);
    // Centres the one or two lines as a block; y then moves down past the name for the caption.
    int y = area.center().y() - lines / 2;
    painter.setPen(text);
    painter.drawText(QRect(textLeft, y, barLeft - 8 - textLeft, nameMetrics.height()), Qt::AlignVCenter,
                     nameMetrics.elidedText(model_.name, Qt::ElideRight, barLeft - 8 - textLeft));
    if (model_.availableSpace) {
        y += nameMetrics.height() + 1;
        painter.setFont(captionFont);
        painter.setPen(quiet);
        painter.drawText(QRect(textLeft, y, barLeft - 8 - textLeft, captionMetrics.height()), Qt::AlignVCenter,
                         captionMetrics.elidedText(*model_.availableSpace, Qt::ElideRight, barLeft - 8 - textLeft));
    }
    if (model_.usedFraction) {
        // The track's 96 by 6 reappears in the call to capacityFillWidth() below and in barLeft
        // above; the three must agree or the fill and its track part company.
        const QRectF track(barLeft, area.center().y() - 3, 96, 6);
        QColor trackColour = prominent ? text : palette().color(QPalette::WindowText);
        trackColour.setAlphaF(prominent ? 0.3f : 0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColour);
        painter.drawRoundedRect(track, 3, 3);
        QColor fill = model_.barTint == DiskButtonModel::BarTint::prominent ? text
                      : model_.barTint == DiskButtonModel::BarTint::warning ? QColor(255, 149, 0)
                                                                            : quietColour(this);
        painter.setBrush(fill);
        // A fraction of 0.5 fills 48 of the 96. A nearly empty disk still gets a fill 6 wide, a
        // full circle at this corner radius of 3.
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(capacityFillWidth(*model_.usedFraction, 96, 6), 6)), 3, 3);
    }
}

} // namespace

// What the view keeps between updates. fullHeight is the full layout's last measured height and
// stays while the compact one shows; layoutInputs are the facts it was measured under. isBuilt
// tells a default model from one that is really on screen.
struct WelcomeView::Presentation {
    ExplorerViewStore store;
    std::function<void()> openHelp;
    WelcomeModel model;
    std::optional<double> fullHeight;
    std::vector<int> layoutInputs;
    bool isBuilt = false;
};

// Defined after Presentation because destroying d_ needs the complete type.
WelcomeView::~WelcomeView() = default;
const WelcomeModel& WelcomeView::model() const { return d_->model; }

// Creates no content: the first apply(), called directly or by a resize, builds it.
WelcomeView::WelcomeView(ExplorerViewStore store, std::function<void()> openHelp, QWidget* parent)
    : QScrollArea(parent), d_(std::make_unique<Presentation>()) {
    d_->store = std::move(store);
    d_->openHelp = std::move(openHelp);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the buttons (the area scrolls to each); the area itself would show no focus.
    setFocusPolicy(Qt::NoFocus);
}

// Forgetting the height makes the next choice the full layout, so that rebuild() can measure it
// under the new facts. Each of those facts also shows in the model, so the early return below
// cannot leave the height forgotten.
void WelcomeView::apply() {
    const Explorer::State& state = d_->store.state();
    const auto inputs = welcomeLayoutInputs(state);
    if (d_->isBuilt && inputs != d_->layoutInputs) d_->fullHeight.reset();
    d_->layoutInputs = inputs;
    const bool compact = isWelcomeCompact(d_->fullHeight, viewport()->height());
    WelcomeModel model = welcomeModel(state, compact);
    // Most resizes end here: as long as the layout choice and the state's offers are unchanged,
    // the widgets stay, and with them the keyboard focus.
    if (d_->isBuilt && model == d_->model) return;
    d_->model = std::move(model);
    rebuild();
    // The full layout was just measured (a disk came or went): when it does not fit, the compact
    // one shows now, not at the next resize.
    if (!compact && isWelcomeCompact(d_->fullHeight, viewport()->height())) {
        // Runs at most once per call, since a compact rebuild leaves fullHeight alone. For
        // example, a full layout measured at 700 in a viewport of 600 is replaced here at once.
        d_->model = welcomeModel(state, true);
        rebuild();
    }
}

// The base class goes first so that the viewport has its new height when apply() reads it.
void WelcomeView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    apply();
}

void WelcomeView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Return answers the one prominent control from the moment the view shows.
    if (defaultButton_) defaultButton_->setFocus();
}

void WelcomeView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // Colours are baked into palettes, style sheets and icons when the widgets are made, and the
    // model holds none of them, so apply() would see no difference and return. Before the first
    // build there is nothing to recolour.
    if (event->type() == QEvent::PaletteChange && d_->isBuilt) rebuild();
}

// Needs d_->model to be set already. Every widget made here is a child of the new content, so it
// goes when the next rebuild replaces that content; no pointer to one may be kept beyond that,
// which is why defaultButton_ is assigned anew each time.
void WelcomeView::rebuild() {
    d_->isBuilt = true;
    const WelcomeModel& model = d_->model;
    const bool compact = model.isCompact;
    const QFont body = QApplication::font();
    const QFont callout = textStyleFont(TextStyle::callout, body);
    const QColor link = panel::linkText(*this);

    auto* content = new QWidget();
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and its twin below the column share the spare height, keeping the column in the
    // middle.
    outer->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(compact ? 10 : 12);
    outer->addLayout(column);
    outer->addStretch(1);

    if (!compact) {
        auto* icon = new QLabel(content);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(themedIcon(QStringLiteral("view-grid"), quietColour(this)).pixmap(48, 48));
        column->addWidget(icon);
    }
    auto* heading = new HeadingLabel(model.heading, content);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(emptyStateTitleFont(body, !compact));
    column->addWidget(heading);
    column->addWidget(quietLabel(model.description, emptyStateDescriptionFont(body), quietColour(this), content));
    column->addSpacing(compact ? 4 : 8);

    defaultButton_ = nullptr;
    // Makes a click handler that holds its own copy of the URL: the click comes long after the
    // loop has ended, and d_->model may have been replaced by then.
    const auto choose = [this](const URL& url) { return [this, url] { d_->store.send(Explorer::OfferedFolderChosen{url}); }; };
    if (!model.disks.empty()) {
        auto* disks = new QVBoxLayout();
        disks->setSpacing(6);
        for (const auto& disk : model.disks) {
            auto* button = new DiskButton(disk, content);
            if (disk.isProminent) {
                // A focused QPushButton answers Return only if it is default or auto-default, so
                // the prominent disk gets both here and the focus at the end of rebuild() or in
                // showEvent().
                button->setDefault(true);
                button->setAutoDefault(true);
                defaultButton_ = button;
                QPalette palette = button->palette();
                // Dark enough under its light text, even where the style's gradient lightens the top.
                palette.setColor(QPalette::Button,
                                 MapPalette::backgroundFor(palette.color(QPalette::HighlightedText),
                                                           palette.color(QPalette::Highlight), 10.0));
                button->setPalette(palette);
            } else {
                button->setAutoDefault(false);
            }
            connect(button, &QPushButton::clicked, this, choose(disk.url));
            disks->addWidget(button, 0, Qt::AlignHCenter);
        }
        column->addLayout(disks);
    }
    auto* scanFolder = new QPushButton(WelcomeModel::scanFolderTitle, content);
    scanFolder->setMinimumHeight(30);
    scanFolder->setAutoDefault(model.isScanFolderProminent);
    // The model sets this only when no disk is the start-up disk, so it does not take the default
    // away from a disk button chosen above.
    if (model.isScanFolderProminent) {
        scanFolder->setDefault(true);
        defaultButton_ = scanFolder;
    }
    connect(scanFolder, &QPushButton::clicked, this, [this] { d_->store.send(Explorer::ScanButtonTapped{}); });
    column->addWidget(scanFolder, 0, Qt::AlignHCenter);

    auto* suggested = new QHBoxLayout();
    suggested->setSpacing(8);
    // Stretches on both sides centre the row; without suggestions they are all it holds.
    suggested->addStretch(1);
    for (const auto& offer : model.suggested) {
        auto* button = new QToolButton(content);
        button->setText(actionText(offer.title));
        // Uses the button text's colour at the time of building, like the other icons here.
        button->setIcon(themedIcon(offer.iconName, palette().color(QPalette::ButtonText)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setToolTip(offer.help.toHtmlEscaped());
        connect(button, &QToolButton::clicked, this, choose(offer.url));
        suggested->addWidget(button);
    }
    suggested->addStretch(1);
    column->addLayout(suggested);

    if (!model.recent.empty()) {
        auto* recent = new QVBoxLayout();
        recent->setSpacing(2);
        auto* title = new HeadingLabel(WelcomeModel::recentTitle, content);
        title->setFont(callout);
        title->setAlignment(Qt::AlignCenter);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, quietColour(this));
        title->setPalette(palette);
        recent->addWidget(title);
        for (const auto& offer : model.recent) {
            auto* button = linkButton(offer.title, callout, link, content);
            button->setIcon(themedIcon(offer.iconName, link));
            button->setToolTip(offer.help.toHtmlEscaped());
            button->setMaximumWidth(420);
            connect(button, &QPushButton::clicked, this, choose(offer.url));
            recent->addWidget(button, 0, Qt::AlignHCenter);
        }
        column->addLayout(recent);
    }

    auto* help = linkButton(WelcomeModel::howItWorksTitle, callout, link, content);
    connect(help, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (d_->openHelp) d_->openHelp();
    });
    // Stays null unless access is offered. It is created here but placed below, since the layouts
    // differ: compact puts it beside the help link, full puts it under an explanation that compact
    // leaves out.
    QPushButton* access = nullptr;
    if (model.offersFullDiskAccess) {
        access = linkButton(WelcomeModel::fullDiskAccessTitle, callout, link, content);
        connect(access, &QPushButton::clicked, this, [this] { d_->store.send(Explorer::FullDiskAccessButtonTapped{}); });
    }
    if (compact) {
        auto* links = new QHBoxLayout();
        links->setSpacing(16);
        links->addStretch(1);
        if (access) links->addWidget(access);
        links->addWidget(help);
        links->addStretch(1);
        column->addLayout(links);
    } else {
        if (access) {
            auto* text = quietLabel(model.fullDiskAccessText, callout, quietColour(this), content);
            // A wrapped label left to itself wraps narrower and a centred one is not given its height.
            text->setFixedWidth(420);
            // The height must be asked for the same 420 that was fixed as the width, or the
            // wrapped lines would be cut off or leave a gap.
            text->setFixedHeight(text->heightForWidth(420));
            column->addWidget(text, 0, Qt::AlignHCenter);
            column->addWidget(access, 0, Qt::AlignHCenter);
        }
        column->addWidget(help, 0, Qt::AlignHCenter);
    }
    // Deletes the previous content with all its buttons. It comes once the new content has its
    // layout, which the scroll area needs to size it.
    setWidget(content);
    // Only the full layout is recorded. After 640 was measured, a viewport of 500 shows the
    // compact layout, and one enlarged to 700 can go back to the full one without measuring again.
    if (!compact) d_->fullHeight = content->sizeHint().height();
    // The button that had the focus may have gone with the old content. While the view is hidden,
    // showEvent() does this later.
    if (defaultButton_ && isVisible()) defaultButton_->setFocus();
}

} // namespace ormivale
