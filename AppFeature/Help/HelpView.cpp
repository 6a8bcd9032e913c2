/*
 * Shows the Help window: a search field and topic list beside either a page or a "no results"
 * notice. The search text and the topic live in the shared values, not in the widgets. What the
 * user does is written there first, and apply() then reads both back, computes the browser model
 * and brings the widgets in line with it. Writes reported by the observers reach the same apply()
 * through a queued call. rows_ and pageShown_ record what is on screen, so the list and the page
 * are rebuilt only when they differ.
 */
#include "AppFeature/Help/HelpView.hpp"

#include "AppFeature/Help/InlineMarkdown.hpp"
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace ormivale {
namespace {

// Each list item carries its topic as an int under this role, since rows are filtered and a row
// number doesn't identify a topic.
constexpr int topicRole = Qt::UserRole;

// Standard icons come from the widget style, so a row has a picture even when the icon theme lacks
// the topic's own icon.
QStyle::StandardPixmap fallbackIcon(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::gettingStarted: return QStyle::SP_DialogHelpButton;
    case HelpTopic::readingTheMap: return QStyle::SP_FileDialogDetailedView;
    case HelpTopic::selecting: return QStyle::SP_ArrowRight;
    case HelpTopic::focus: return QStyle::SP_ArrowUp;
    case HelpTopic::zoom: return QStyle::SP_FileDialogToParent;
    case HelpTopic::search: return QStyle::SP_FileDialogContentsView;
    case HelpTopic::largestFiles: return QStyle::SP_FileDialogListView;
    case HelpTopic::actions: return QStyle::SP_DialogOpenButton;
    case HelpTopic::stayingCurrent: return QStyle::SP_BrowserReload;
    case HelpTopic::disks: return QStyle::SP_DriveHDIcon;
    case HelpTopic::savedScans: return QStyle::SP_DialogSaveButton;
    case HelpTopic::assistants: return QStyle::SP_MessageBoxInformation;
    case HelpTopic::missingFolders: return QStyle::SP_MessageBoxWarning;
    case HelpTopic::questions: return QStyle::SP_MessageBoxQuestion;
    case HelpTopic::shortcuts: return QStyle::SP_ComputerIcon;
    }
    return QStyle::SP_FileIcon;
}

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* markdownLabel(const QString& markdown, const QFont& font) {
    const QString codeFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    // The fixed-width family goes into the HTML for the code spans, while the rest of the text
    // takes the font set on the label.
    label->setText(parseInlineMarkdown(markdown).html(codeFamily));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* plainLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel;
    // Without a fixed format QLabel guesses, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget* shortcutTable(const std::vector<HelpShortcut>& rows, const QFont& font) {
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    for (int row = 0; row < int(rows.size()); ++row) {
        QLabel* keys = plainLabel(rows[size_t(row)].keys, font);
        // The label shows "Ctrl+Shift+O", but a screen reader gets "Control Shift O".
        keys->setAccessibleName(rows[size_t(row)].spokenKeys());
        grid->addWidget(keys, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(plainLabel(rows[size_t(row)].action, font), row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Column 2 holds nothing and takes all the spare width, which keeps the keys and their actions
    // close together on the left.
    grid->setColumnStretch(2, 1);
    return table;
}

} // namespace

HelpView::HelpView(const HelpCatalog& catalog, HelpSharedValues values, QWidget* parent)
    : QWidget(parent), catalog_(catalog), values_(std::move(values)) {
    readAsWindow(*this);
    setWindowTitle(QStringLiteral("Ormivale Help"));
    setObjectName(QString::fromLatin1(windowID));
    setMinimumSize(680, 440);
    resize(820, 560);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);

    auto* sidebar = new QWidget;
    sidebar->setMinimumWidth(220);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(8, 8, 0, 8);
    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(QStringLiteral("Search Help"));
    searchField_->setAccessibleName(QStringLiteral("Search Help"));
    showNamedClearButton(*searchField_);
    topicList_ = new QListWidget;
    topicList_->setSelectionMode(QAbstractItemView::SingleSelection);
    topicList_->setAccessibleName(QStringLiteral("Help topics"));
    topicList_->setIconSize(QSize(16, 16));
    // Long titles wrap rather than hide behind a scroll bar.
    topicList_->setWordWrap(true);
    topicList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topicList_->setResizeMode(QListView::Adjust);
    sidebarLayout->addWidget(searchField_);
    sidebarLayout->addWidget(topicList_);

    detailStack_ = new QStackedWidget;
    pageScroll_ = new QScrollArea;
    // The page follows the width of the viewport, so its text wraps; with a fixed width and no
    // horizontal scroll bar, part of it could be out of reach.
    pageScroll_->setWidgetResizable(true);
    pageScroll_->setFrameShape(QFrame::NoFrame);
    pageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailStack_->addWidget(pageScroll_);

    noResults_ = new QWidget;
    auto* noResultsLayout = new QVBoxLayout(noResults_);
    noResultsLayout->addStretch(1);
    auto* noResultsIcon = new QLabel;
    noResultsIcon->setPixmap(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView))
                                 .pixmap(40, 40));
    noResultsIcon->setAlignment(Qt::AlignCenter);
    noResultsTitle_ = new QLabel;
    noResultsTitle_->setTextFormat(Qt::PlainText);
    noResultsTitle_->setAlignment(Qt::AlignCenter);
    noResultsTitle_->setWordWrap(true);
    noResultsHint_ = new QLabel(QStringLiteral("Check the spelling or try a new search."));
    noResultsHint_->setTextFormat(Qt::PlainText);
    noResultsHint_->setAlignment(Qt::AlignCenter);
    noResultsLayout->addWidget(noResultsIcon);
    noResultsLayout->addWidget(noResultsTitle_);
    noResultsLayout->addWidget(noResultsHint_);
    noResultsLayout->addStretch(1);
    detailStack_->addWidget(noResults_);

    splitter->addWidget(sidebar);
    splitter->addWidget(detailStack_);
    // When the window is resized the page takes the difference and the sidebar keeps its width.
    // The starting sizes add up to the window's initial 820 pixels.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 570});
    // Qt leaves the handles without a role; the one that shows is the line between the list
    // and the page.
    for (int index = 0; index < splitter->count(); ++index) readAs(*splitter->handle(index), QAccessible::Separator);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // textEdited reports only what the user types, not text set by code as apply() does.
    connect(searchField_, &QLineEdit::textEdited, this, &HelpView::searchEdited);
    // As in the main window: Escape empties the search first, and closes the window only then.
    escapeClearsField(*searchField_, [this] { searchEdited(QString()); });
    connect(topicList_, &QListWidget::itemSelectionChanged, this, &HelpView::selectionChanged);

    // Observers may run on whichever thread wrote the value: the window applies it on its own.
    // The observer may still be running there while the window closes, so it holds no pointer
    // to the window that could dangle: the application object, which outlives every window,
    // asks on the main thread whether the window still exists.
    const auto applyLater = [window = QPointer<HelpView>(this)] {
        // The call carries no value: apply() reads whatever is current when it runs, so a late or
        // repeated call does no harm.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [window] { if (window) window->apply(); }, Qt::QueuedConnection);
    };
    topicObservation_ = values_.observeTopic(applyLater);
    searchObservation_ = values_.observeSearch(applyLater);
    applyTextStyles();
    // Fills the window from the values as they already are, without waiting for a first change.
    apply();
}

// Fonts and colors set on a label directly don't follow later changes of the window, so
// changeEvent calls this again.
void HelpView::applyTextStyles() {
    QFont title = textStyleFont(TextStyle::title, font());
    title.setBold(true);
    noResultsTitle_->setFont(title);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, MapPalette::secondaryText(appearanceOf(palette())));
    noResultsHint_->setPalette(secondary);
}

HelpView::~HelpView() = default;

QWidget* HelpView::detail() const { return detailStack_->currentWidget(); }

void HelpView::readyForSearch() {
    searchField_->setFocus(Qt::OtherFocusReason);
    // With the old query selected, typing replaces it.
    searchField_->selectAll();
}

void HelpView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!detailStack_) return; // still being built
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        // Colours and sizes of a page are set when it is built.
        applyTextStyles();
        // showPage returns at once for the topic in pageShown_, so the record is cleared to force
        // a rebuild. The topic is copied first because the reset would erase it.
        if (const auto shown = pageShown_) {
            pageShown_.reset();
            showPage(*shown);
        }
        apply();
    }
}

// The new text is stored before the topic is adjusted to it, and the topic is written only if it
// really changes, which spares its observers a needless call. Clearing the field with Escape comes
// through here too, with an empty text.
void HelpView::searchEdited(const QString& text) {
    values_.setSearch(text.toStdString());
    const auto topic = values_.topic();
    const auto adjusted = topicAfterSearchChange(catalog_, topic, text);
    if (adjusted != topic) values_.setTopic(adjusted);
    apply();
}

void HelpView::selectionChanged() {
    const auto selected = topicList_->selectedItems();
    // Stays empty when nothing is selected, which is stored as "no topic".
    std::optional<HelpTopic> topic;
    if (!selected.isEmpty()) topic = HelpTopic(selected.front()->data(topicRole).toInt());
    values_.setTopic(topic);
    apply();
}

// Depends only on the shared values and the catalog, so it can be called at any time and as often
// as needed.
void HelpView::apply() {
    const QString query = QString::fromStdString(values_.search());
    const HelpBrowserModel model = helpBrowserModel(catalog_, values_.topic(), query);

    // Both blockers last until the function returns. Without the one on the list, clear() could
    // run selectionChanged, which would store "no topic" over the user's choice and call apply()
    // again from within itself.
    const QSignalBlocker fieldBlocker(searchField_);
    const QSignalBlocker listBlocker(topicList_);
    // Setting the text moves the cursor to the end, so doing it on every keystroke would disturb
    // typing in the middle of a word.
    if (searchField_->text() != query) searchField_->setText(query);
    // An unchanged list is left alone and keeps its items and scroll position.
    if (model.rows != rows_) {
        topicList_->clear();
        for (const auto& row : model.rows) {
            auto* item = new QListWidgetItem(
                QIcon::fromTheme(row.iconName, style()->standardIcon(fallbackIcon(row.topic))), row.title);
            item->setData(topicRole, int(row.topic));
            topicList_->addItem(item);
        }
        rows_ = model.rows;
    }
    if (model.selectedRow) {
        topicList_->setCurrentRow(int(*model.selectedRow));
    } else {
        // The selection and the current item are separate in Qt, so both are cleared.
        topicList_->clearSelection();
        topicList_->setCurrentItem(nullptr);
    }

    // The built page stays in the scroll area behind the notice, so a search that leads back to
    // the same topic shows it again without building it.
    if (model.page) {
        showPage(*model.page);
        detailStack_->setCurrentWidget(pageScroll_);
    } else {
        noResultsTitle_->setText(model.noResultsTitle);
        detailStack_->setCurrentWidget(noResults_);
    }
}

void HelpView::showPage(HelpTopic topic) {
    // Also keeps the reader's scroll position and selected text when apply() runs without a change
    // of topic.
    if (pageShown_ == topic) return;
    pageShown_ = topic;
    const HelpPageModel model = helpPageModel(catalog_, topic);
    const QFont body = font();

    // Assembled without a parent and handed to the scroll area only when complete.
    auto* container = new QWidget;
    auto* outer = new QHBoxLayout(container);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* page = new QWidget;
    page->setMaximumWidth(560);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* title = new HeadingLabel(model.title);
    title->setFont(textStyleFont(TextStyle::largeTitle, body));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(title);
    // Paragraphs, questions and shortcuts are added in this order, and a part the model leaves
    // empty adds nothing.
    for (const QString& paragraph : model.paragraphs) stack->addWidget(markdownLabel(paragraph, body));
    for (const auto& entry : model.questions) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        auto* question = new HeadingLabel(entry.question);
        question->setFont(textStyleFont(TextStyle::headline, body));
        question->setWordWrap(true);
        question->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        block->addWidget(question);
        block->addWidget(markdownLabel(entry.answer, body));
        stack->addLayout(block);
    }
    if (!model.shortcuts.empty()) stack->addWidget(shortcutTable(model.shortcuts, body));
    // Takes the height left over, so a short page stays at the top instead of spreading out.
    stack->addStretch(1);

    // The page grows with the window up to its maximum of 560 pixels; beyond that the stretch
    // after it takes the rest, which keeps the text on the left.
    outer->addWidget(page, 1);
    outer->addStretch(0);
    // The page scrolls by keyboard, so it takes the focus: it is read by its title.
    pageScroll_->setAccessibleName(model.title);
    pageScroll_->setWidget(container); // deletes the page shown before
}

} // namespace ormivale
