#include "AppFeature/Map/PathBar.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/PathBarModel.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace ormivale {

namespace {

// The separator between folders: drawn, so it is no text for assistive technology to read.
class PathChevron final : public QWidget {
public:
    explicit PathChevron(QWidget* parent) : QWidget(parent) {
        setFont(textStyleFont(TextStyle::caption, QApplication::font()));
        setFixedSize(fontMetrics().horizontalAdvance(QChar(0x203A)) + 2, fontMetrics().height());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor colour = MapPalette::secondaryText(appearanceOf(palette()));
        colour.setAlphaF(colour.alphaF() * 0.75f);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(0x203A)));
    }
};

QIcon rootIcon(const QString& name) { return QIcon::fromTheme(name); }

// A folder before the last: a flat button, with the root's symbol beside its text when there is one.
QToolButton* folderButton(const QString& text, const QIcon& icon, int iconSide, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(text);
    button->setFocusPolicy(Qt::TabFocus);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(iconSide, iconSide));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// The height of every segment, whatever the path holds: the tallest a folder button can be in
// `font`, with or without a symbol, and never less than a line of the current folder's text. The
// bar keeps one height, and each segment's text is centred in the same span, so the buttons'
// texts and the current folder's share a baseline.
int segmentHeight(const QFont& font, const QFont& currentFont) {
    const int iconSide = QFontMetrics(font).height();
    QPixmap symbol(iconSide, iconSide);
    symbol.fill(Qt::transparent);
    int height = QFontMetrics(currentFont).height();
    for (const QIcon& icon : {QIcon(), QIcon(symbol)}) {
        std::unique_ptr<QToolButton> probe(folderButton(QStringLiteral("Folder"), icon, iconSide, nullptr));
        probe->setFont(font);
        height = std::max(height, probe->sizeHint().height());
    }
    return height;
}

} // namespace

struct PathBar::Parts {
    ExplorerViewStore store;
    Subscription observation;
    PathBarModel model;
    QWidget* row = nullptr;
    QHBoxLayout* layout = nullptr;
    std::vector<QWidget*> segments;
};

PathBar::PathBar(ExplorerViewStore store, QWidget* parent) : QScrollArea(parent), d_(std::make_unique<Parts>()) {
    d_->store = std::move(store);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAccessibleName(PathBarModel::accessibleName);
    // The row scrolls only to keep its end in view: Tab goes to its folder buttons, never to
    // the area around them, which would show no focus.
    setFocusPolicy(Qt::NoFocus);
    d_->row = new QWidget;
    d_->row->setFont(textStyleFont(TextStyle::callout, font()));
    d_->layout = new QHBoxLayout(d_->row);
    d_->layout->setContentsMargins(16, 4, 16, 4);
    d_->layout->setSpacing(6);
    d_->layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    setWidget(d_->row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keeps the end in view when the row grows, however it grows.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scrollToEnd(); });
    apply();
    d_->observation = d_->store.observe([this] { apply(); });
}

PathBar::~PathBar() = default;

const PathBarModel& PathBar::model() const { return d_->model; }
const std::vector<QWidget*>& PathBar::segmentWidgets() const { return d_->segments; }

void PathBar::apply() {
    PathBarModel model = pathBarModel(d_->store.state());
    if (model == d_->model) return;
    d_->model = std::move(model);
    rebuild();
}

void PathBar::rebuild() {
    // A folder that has the keyboard goes below: the focus waits outside the row and comes back to
    // the folder nearest the current one. Qt would move it on only while the window is active,
    // not while a dialog is over it (a scan opened from the file dialog).
    const QWidget* focused = window()->focusWidget();
    const bool heldFocus = focused && d_->row->isAncestorOf(focused);
    if (heldFocus) moveFocusOutOf(*d_->row);
    // A clicked button may still be telling of its click when the zoom it asked for arrives here.
    for (QWidget* widget : d_->row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    d_->segments.clear();
    while (QLayoutItem* item = d_->layout->takeAt(0)) delete item;

    QFont current = d_->row->font();
    current.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(d_->row->font());
    const QFontMetrics currentMetrics(current);
    const int iconSide = metrics.height();
    const int height = segmentHeight(d_->row->font(), current);
    const int widest = metrics.horizontalAdvance(QString(PathBarModel::segmentWidthInCharacters, QLatin1Char('n')));
    // A widget made while the bar is hidden (a new folder replacing the map hides it while the
    // scan runs) stays hidden in its layout's eyes until it is shown: the row would measure only
    // its margins and the bar would keep that height once it shows again.
    const auto shown = [](auto* widget) {
        widget->setVisible(true);
        return widget;
    };
    for (const PathBarModel::Segment& segment : d_->model.segments) {
        if (segment.depth > 0) d_->layout->addWidget(shown(new PathChevron(d_->row)), 0, Qt::AlignVCenter);
        QWidget* widget = nullptr;
        if (segment.isCurrent) {
            auto* box = new QWidget(d_->row);
            box->setFixedHeight(height);
            auto* boxLayout = new QHBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->setSpacing(4);
            if (!segment.iconName.isEmpty()) {
                const QIcon icon = rootIcon(segment.iconName);
                if (!icon.isNull()) {
                    auto* image = shown(new QLabel(box));
                    image->setPixmap(icon.pixmap(iconSide, iconSide));
                    boxLayout->addWidget(image);
                }
            }
            auto* label = shown(new QLabel(box));
            label->setTextFormat(Qt::PlainText);
            label->setText(currentMetrics.elidedText(segment.name, Qt::ElideMiddle, widest));
            label->setFont(current);
            label->setAccessibleName(segment.name);
            label->setAccessibleDescription(QStringLiteral("Current folder"));
            boxLayout->addWidget(label);
            widget = box;
        } else {
            const QString shown = metrics.elidedText(segment.name, Qt::ElideMiddle, widest);
            auto* button = folderButton(shown == segment.name ? segment.buttonText : actionText(shown),
                                        segment.iconName.isEmpty() ? QIcon() : rootIcon(segment.iconName), iconSide, d_->row);
            button->setFixedHeight(height);
            button->setToolTip(segment.toolTip);
            button->setAccessibleName(segment.name);
            // Assistive technology would read the tooltip's markup as it is.
            button->setAccessibleDescription(QStringLiteral("Zoom out to ") + segment.name);
            connect(button, &QToolButton::clicked, this,
                    [this, depth = segment.depth] { d_->store.send(Explorer::PathBarFolderTapped{depth}); });
            widget = button;
        }
        d_->layout->addWidget(shown(widget), 0, Qt::AlignVCenter);
        d_->segments.push_back(widget);
    }
    if (heldFocus && isVisible()) {
        for (auto segment = d_->segments.rbegin(); segment != d_->segments.rend(); ++segment) {
            if (!isTabStop(**segment)) continue;
            (*segment)->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    // A path narrower than the bar sits at its leading edge.
    d_->layout->addStretch(1);
    d_->row->adjustSize();
    updateGeometry();
    // The row's new width is known once its layout ran.
    QTimer::singleShot(0, this, [this] { scrollToEnd(); });
    scrollToEnd();
}

void PathBar::scrollToEnd() { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); }

QSize PathBar::sizeHint() const { return {QScrollArea::sizeHint().width(), d_->row->sizeHint().height()}; }

QSize PathBar::minimumSizeHint() const { return {0, d_->row->sizeHint().height()}; }

void PathBar::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    scrollToEnd();
}

void PathBar::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        d_->row->setFont(textStyleFont(TextStyle::callout, font()));
        rebuild();
    }
}

} // namespace ormivale
