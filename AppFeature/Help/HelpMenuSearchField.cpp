/*
 * Puts a search field with live results into an existing menu. Each edit removes the earlier
 * result actions and inserts new ones between the field and a separator, and opening the menu
 * resets both. The handlers share one list of the current results and keep a reference to the
 * search object, which must therefore outlive the menu and its field.
 */
#include "AppFeature/Help/HelpMenuSearchField.hpp"

#include "AppFeature/Help/HelpMenuSearch.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

#include <memory>
#include <vector>

namespace ormivale {
namespace {

constexpr int resultLimit = 6;

// Qt takes a single & in an action's text as the mark of a shortcut letter, so "A & B" has to be
// passed as "A && B".
QString menuText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

} // namespace

void addHelpMenuSearchField(QMenu& helpMenu, const HelpMenuSearch& search) {
    auto* fieldAction = new QWidgetAction(&helpMenu);
    // The menu shows the field; assistive technology reads the menu's items by their texts.
    fieldAction->setText(QStringLiteral("Search Help"));
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* field = new QLineEdit(box);
    field->setPlaceholderText(QStringLiteral("Search"));
    field->setAccessibleName(QStringLiteral("Search Help"));
    showNamedClearButton(*field);
    field->setMinimumWidth(220);
    layout->addWidget(field);
    // The box was made without a parent; the action owns it from here on.
    fieldAction->setDefaultWidget(box);

    // In an empty menu this is null, and inserting before null appends.
    QAction* first = helpMenu.actions().isEmpty() ? nullptr : helpMenu.actions().first();
    helpMenu.insertAction(first, fieldAction);
    // Results are inserted before this separator one after another, which keeps them in match
    // order and above the menu's earlier items.
    QAction* resultsEnd = helpMenu.insertSeparator(first);

    // Shared because the edit handler and the opening handler must clear the same list. A QPointer
    // turns null if its action is destroyed elsewhere, so clearing skips it.
    auto results = std::make_shared<std::vector<QPointer<QAction>>>();
    QMenu* menu = &helpMenu;
    auto clearResults = [menu, results] {
        for (const QPointer<QAction>& old : *results)
            if (old) {
                menu->removeAction(old);
                // Deleted later from the event loop, so an action still delivering a signal is not
                // destroyed under it.
                old->deleteLater();
            }
        results->clear();
    };
    QObject::connect(field, &QLineEdit::textEdited, field, [menu, resultsEnd, results, clearResults, &search](const QString& text) {
        clearResults();
        if (text.trimmed().isEmpty()) return;
        for (const std::string& item : search.searchForItems(text, resultLimit)) {
            const auto titles = search.titlesForItem(item);
            if (titles.empty()) continue;
            auto* result = new QAction(menuText(titles.front()), menu);
            // The item is copied into the handler because the list it comes from is gone by the
            // time the result is chosen.
            QObject::connect(result, &QAction::triggered, menu, [&search, item] { search.performAction(item); });
            menu->insertAction(resultsEnd, result);
            results->push_back(result);
        }
    });
    QObject::connect(field, &QLineEdit::returnPressed, field, [menu, field, &search] {
        // Read before the menu closes, so the query doesn't depend on what closing does to the
        // field.
        const QString query = field->text();
        menu->close();
        if (!query.trimmed().isEmpty()) search.showAllHelpTopics(query);
    });
    // Each opening starts from an empty search.
    QObject::connect(&helpMenu, &QMenu::aboutToShow, field, [field, clearResults] {
        field->clear();
        // Needed on its own: clearing the field from code doesn't send textEdited, so the edit
        // handler won't remove the old results.
        clearResults();
        field->setFocus();
    });
}

} // namespace ormivale
