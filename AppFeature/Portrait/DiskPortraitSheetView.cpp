#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "AppFeature/Services/AccessibilityAnnouncer.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ormivale {

namespace {

constexpr int sheetWidth = 580;
constexpr int padding = 20;
constexpr int spacing = 16;
const QString portraitCopyTitle = QStringLiteral("Copy Image");
const QString portraitCopiedTitle = QStringLiteral("Copied");

std::vector<uint8_t> bytes(const QByteArray& data) { return std::vector<uint8_t>(data.begin(), data.end()); }

QString explanation(PortraitSubject::Scope scope) {
    return QStringLiteral("Shows what kinds of files fill this %1, as shares of the whole, and how many files and "
                          "folders it holds. It shows no file names, paths, or sizes.")
        .arg(scope == PortraitSubject::Scope::folder ? QStringLiteral("folder") : QStringLiteral("disk"));
}

// A row of exclusive buttons that looks like one segmented control and reads as a group of
// radio buttons: one choice of several, each reachable by Tab.
QButtonGroup* segments(const QStringList& titles, const QString& accessibleName, QHBoxLayout* row, QWidget* parent) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto* box = new QWidget(parent);
    readAs(*box, QAccessible::Grouping);
    box->setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i], box);
        button->setCheckable(true);
        // Assistive technology reads a checkable button that excludes its siblings as a radio
        // button; the group still decides which one is on.
        button->setAutoExclusive(true);
        button->setAutoDefault(false);
        // Once one of them had the focus, Tab reaches only that one (Qt's rule for radio buttons)
        // and the arrows the others; each still takes the focus when clicked or asked to by
        // assistive technology.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        group->addButton(button, i);
    }
    row->addWidget(box);
    return group;
}

// The chosen segment in the accent colour: a pressed button alone reads too faintly in some
// styles' dark palettes to tell which one is chosen.
void markChosen(QButtonGroup& group, const QPalette& window) {
    for (QAbstractButton* button : group.buttons()) {
        if (!button->isChecked()) {
            button->setPalette(QPalette());
            continue;
        }
        QPalette chosen = window;
        for (const auto role : {QPalette::Button, QPalette::Light, QPalette::Midlight})
            chosen.setColor(role, window.color(QPalette::Highlight));
        chosen.setColor(QPalette::ButtonText, window.color(QPalette::HighlightedText));
        button->setPalette(chosen);
    }
}

} // namespace

PortraitPreview::PortraitPreview(DiskPortraitRenderer& renderer, QWidget* parent) : QWidget(parent), renderer_(renderer) {
    setFixedSize(sizeHint());
    readAs(*this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Disk Portrait preview"));
}

QSize PortraitPreview::sizeHint() const {
    const int box = static_cast<int>(DiskPortraitSheet::previewBox);
    return {box, box};
}

void PortraitPreview::setImage(const DiskPortraitImage& image) {
    if (image_ == image) return;
    image_ = image;
    // What the image says, for assistive technology: the heading's largest kind and each row.
    const PortraitLayout& layout = renderer_.prepare(image).layout;
    QStringList description{QString::fromStdString(image.subject.title)};
    if (!layout.largestKindLabel.isEmpty()) description << layout.largestKindLabel;
    for (const QString& row : layout.spokenRows) description << row;
    setAccessibleDescription(description.join(QStringLiteral(". ")));
    update();
}

void PortraitPreview::clear() {
    image_.reset();
    cachedImage_.reset();
    cached_ = QImage();
    update();
}

QRectF PortraitPreview::imageFrame() const {
    if (!image_) return {};
    const QSizeF size = DiskPortrait::canvasSize(image_->format) * DiskPortraitSheet::previewScale(image_->format);
    return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
}

void PortraitPreview::paintEvent(QPaintEvent*) {
    if (!image_) return;
    const double ratio = devicePixelRatioF();
    if (!cachedImage_ || *cachedImage_ != *image_ || cachedRatio_ != ratio) {
        cached_ = renderer_.render(*image_, DiskPortraitSheet::previewScale(image_->format) * ratio);
        cached_.setDevicePixelRatio(ratio);
        cachedImage_ = image_;
        cachedRatio_ = ratio;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = imageFrame();
    QPainterPath corners;
    corners.addRoundedRect(frame, 8, 8);
    painter.save();
    painter.setClipPath(corners);
    painter.drawImage(frame.topLeft(), cached_);
    painter.restore();
    // The separator's edge, inside the rounded frame.
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15F);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

DiskPortraitSheetView::DiskPortraitSheetView(PortraitSheetViewStore store, QWidget* parent)
    : DiskPortraitSheetView(std::move(store), DiskPortraitRenderer::shared(), parent) {}

DiskPortraitSheetView::DiskPortraitSheetView(PortraitSheetViewStore store, DiskPortraitRenderer& renderer, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), renderer_(renderer),
      png_([&renderer](const DiskPortraitImage& image) { return renderer.png(image); }) {
    if (const auto* sheet = store_.state()) sheet_ = *sheet;
    setWindowTitle(QStringLiteral("Disk Portrait"));
    build();
    apply();
    subscription_ = store_.observe([this] { stateChanged(); });
}

DiskPortraitSheetView::~DiskPortraitSheetView() = default;

void DiskPortraitSheetView::build() {
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new HeadingLabel(QStringLiteral("Disk Portrait"), this);
    title->setFont(textStyleFont(TextStyle::headline, font()));
    column->addWidget(title);

    preview_ = new PortraitPreview(renderer_, this);
    column->addWidget(preview_);

    explanation_ = new QLabel(explanation(sheet_ ? sheet_->subject.scope : PortraitSubject::Scope::folder), this);
    explanation_->setTextFormat(Qt::PlainText);
    explanation_->setWordWrap(true);
    explanation_->setFixedWidth(sheetWidth - 2 * padding);
    column->addWidget(explanation_);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    QStringList shapeTitles;
    for (const auto format : DiskPortrait::allFormats) shapeTitles << QString::fromLatin1(formatName(format));
    shapes_ = segments(shapeTitles, QStringLiteral("Shape"), pickers, this);
    appearances_ = segments({QStringLiteral("Light"), QStringLiteral("Dark")}, QStringLiteral("Appearance"), pickers, this);
    pickers->addStretch(1);
    column->addLayout(pickers);
    // The state changes, not the clicks: assistive technology toggles a choice without clicking
    // it. `apply` sets the choices under signal blockers, so only the person's choice is sent.
    connect(shapes_, &QButtonGroup::idToggled, this, [this](int id, bool isChosen) {
        if (isChosen) sendToSheet(DiskPortraitSheet::FormatChosen{DiskPortrait::allFormats[static_cast<size_t>(id)]});
    });
    connect(appearances_, &QButtonGroup::idToggled, this, [this](int id, bool isChosen) {
        if (isChosen) sendToSheet(DiskPortraitSheet::AppearanceChosen{id == 1 ? Appearance::dark : Appearance::light});
    });

    changes_ = new QCheckBox(this);
    column->addWidget(changes_);
    connect(changes_, &QCheckBox::toggled, this,
            [this](bool isOn) { sendToSheet(DiskPortraitSheet::ShowsChangesChanged{isOn}); });

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save Image…"), this);
    auto* copy = new QPushButton(portraitCopiedTitle, this);
    copy_ = copy;
    // As wide for "Copied" as for its own title, so that nothing beside it moves.
    copy->setMinimumWidth(copy->sizeHint().width());
    copy->setText(portraitCopyTitle);
    copy->setMinimumWidth(std::max(copy->minimumWidth(), copy->sizeHint().width()));
    copiedShown_ = new QTimer(this);
    copiedShown_->setSingleShot(true);
    copiedShown_->setInterval(copiedDuration);
    connect(copiedShown_, &QTimer::timeout, this, [this] { copy_->setText(portraitCopyTitle); });
    done_ = new QPushButton(QStringLiteral("Done"), this);
    for (QPushButton* button : {save, copy}) button->setAutoDefault(false);
    done_->setDefault(true);
    buttons->addWidget(save);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    column->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { exportImage(true); });
    connect(copy, &QPushButton::clicked, this, [this] { exportImage(false); });
    connect(done_, &QPushButton::clicked, this, [this] { finish(); });
    done_->setFocus();
}

std::optional<DiskPortraitImage> DiskPortraitSheetView::image() const {
    if (!sheet_) return std::nullopt;
    return sheet_->image(windowAppearance());
}

void DiskPortraitSheetView::setPNGRenderer(Renderer renderer) { png_ = std::move(renderer); }

Appearance DiskPortraitSheetView::windowAppearance() const { return appearanceOf(palette()); }

void DiskPortraitSheetView::stateChanged() {
    const DiskPortraitSheet::State* sheet = store_.state();
    if (!sheet) {
        // The sheet is closed: its tree, the preview's and the renderer's prepared parts go.
        if (!sheet_) return;
        sheet_.reset();
        preview_->clear();
        renderer_.clear();
        return;
    }
    sheet_ = *sheet;
    apply();
}

void DiskPortraitSheetView::apply() {
    if (!shapes_ || !changes_ || !sheet_) return; // a palette change while the sheet is being built
    const QSignalBlocker blockShapes(shapes_);
    const QSignalBlocker blockAppearances(appearances_);
    const QSignalBlocker blockChanges(changes_);
    const auto format = std::find(DiskPortrait::allFormats.begin(), DiskPortrait::allFormats.end(), sheet_->format);
    shapes_->button(static_cast<int>(format - DiskPortrait::allFormats.begin()))->setChecked(true);
    appearances_->button(sheet_->appearance(windowAppearance()) == Appearance::dark ? 1 : 0)->setChecked(true);
    markChosen(*shapes_, palette());
    markChosen(*appearances_, palette());
    // A choice with the focus that the state unchose (the appearance follows the window's until
    // the person picks one) hands the focus to the chosen one: the focus is never on a choice
    // that is not chosen.
    for (QButtonGroup* group : {shapes_, appearances_}) {
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        if (focused && focused->group() == group && !focused->isChecked() && group->checkedButton())
            group->checkedButton()->setFocus(Qt::OtherFocusReason);
    }
    const auto& earlier = sheet_->subject.earlier;
    changes_->setVisible(earlier.has_value());
    if (earlier)
        changes_->setText(actionText(QStringLiteral("Show ") +
                                     QString::fromStdString(earlier->since(sheet_->subject.root.scanDate()))));
    changes_->setChecked(sheet_->showsChanges);
    QPalette quiet = explanation_->palette();
    quiet.setColor(QPalette::WindowText, MapPalette::secondaryText(windowAppearance()));
    explanation_->setPalette(quiet);
    preview_->setImage(*image());
}

void DiskPortraitSheetView::sendToSheet(DiskPortraitSheet::Action action) { store_.send(std::move(action)); }

void DiskPortraitSheetView::exportImage(bool save) {
    const auto current = image();
    if (!current) return;
    const auto png = png_(*current);
    if (!png) return;
    if (save) {
        store_.saveImage(bytes(*png));
        return;
    }
    store_.copyImage(bytes(*png));
    // The clipboard shows nothing: the button says so for a moment, and a screen reader is told.
    copy_->setText(portraitCopiedTitle);
    copiedShown_->start();
    AccessibilityAnnouncer::announceIn(*window(), portraitCopiedTitle.toStdString());
}

void DiskPortraitSheetView::finish() { store_.done(); }

void DiskPortraitSheetView::keyPressEvent(QKeyEvent* event) {
    // Return is Done, whichever control has the focus, in the window's sheet or on its own.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        done_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiskPortraitSheetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each opening starts as the first does, on Done: the window would give the focus back to
    // the control that last had it, a choice the kept or reset choices may have left unchosen.
    done_->setFocus(Qt::OtherFocusReason);
}

void DiskPortraitSheetView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window's appearance decides the image's while the person has not picked one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) apply();
}

} // namespace ormivale
