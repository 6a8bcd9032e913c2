/*
 * Checks how keyboard shortcuts are written, spoken and listed in Help. Key sequences become
 * display text, which the table built from explorerCommandKeys() pairs with actions, next to fixed
 * keys that belong to no command. The same table fills in the key names that help texts mention in
 * braces, so menus, table and texts agree. Display text is also what spokenKeys takes as input.
 */
#include "AppFeature/Help/ExplorerCommandKeys.hpp"
#include "AppFeature/Help/HelpShortcut.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ormivale {
namespace {

// The modifiers are combined as flags, so the order they were given in is lost and the text fixes
// it as Ctrl, Alt, Shift.
TEST(HelpShortcut, KeysAreWrittenAsTheMenusWriteThem) {
    const struct {
        QKeySequence keys;
        const char* written;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "Ctrl+O"},
        // Modifiers come in one order whatever order they were given in.
        {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O), "Ctrl+Shift+O"},
        {QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_C), "Ctrl+Alt+C"},
        {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::CTRL | Qt::Key_X), "Ctrl+Alt+Shift+X"},
        // Keys that are not letters stay as they are.
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), "Ctrl++"},
        {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), "Ctrl+["},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight), "Ctrl+Alt+]"},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), "Ctrl+Down"},
        {QKeySequence(Qt::Key_Delete), "Del"},
        {QKeySequence(Qt::Key_Escape), "Esc"},
        {QKeySequence(Qt::Key_F1), "F1"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcutDisplayText(c.keys), QString::fromUtf8(c.written)) << c.written;
    // Alternatives are joined with " or ", the separator that spokenKeys and the key check in the
    // help search tests also work with.
    EXPECT_EQ(shortcutDisplayText(QList{QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}),
              QStringLiteral("Ctrl+R or F5"));
}

// A plus sign can be a separator or the key itself. In "Ctrl++" the first one separates and the
// second is the key, giving "Control +", and a lone "+" is left whole. Text without a combination,
// such as "Arrow keys", passes through, and in "Ctrl+R or F5" each alternative is spoken on its
// own.
TEST(HelpShortcut, KeysAreSpokenByName) {
    const struct {
        const char* keys;
        const char* spoken;
    } cases[] = {
        {"Ctrl+Shift+O", "Control Shift O"},
        {"Ctrl+Alt+[", "Control Alt ["},
        {"Ctrl+Alt+I", "Control Alt I"},
        {"Ctrl++", "Control +"},
        {"Ctrl+-", "Control -"},
        {"+", "+"},
        {"Del", "Delete"},
        {"Esc", "Escape"},
        {"Ctrl+Down", "Control Down Arrow"},
        {"Return", "Return"},
        {"Space", "Space"},
        {"Arrow keys", "Arrow keys"},
        {"Ctrl+R or F5", "Control R or F5"},
        {"F1", "F1"},
    };
    for (const auto& c : cases) EXPECT_EQ(spokenKeys(QString::fromUtf8(c.keys)), QString::fromUtf8(c.spoken)) << c.keys;
}

TEST(HelpShortcut, TheTableListsMenuItemsFixedKeysAndEveryCommand) {
    const HelpShortcuts shortcuts(explorerCommandKeys());
    // The order counts as well as the content, because whole lists are compared. A command that is
    // added, moved or renamed has to be changed here too.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Ctrl+O", "Scan Folder…"},
        {"Ctrl+R or F5", "Scan Again"},
        {"Ctrl+S", "Save Scan…"},
        {"Ctrl+Shift+O", "Open Scan…"},
        {"Ctrl+Alt+O", "Compare with Saved Scan…"},
        {"Esc", "Stop Scan, or clear the search field"},
        {"Return", "Lock or unlock the selection; during a search, lock the largest match"},
        {"Arrow keys", "Move a locked selection"},
        {"Space", "Preview, while the map has focus"},
        {"Shift+F10 or Menu", "Open the shortcut menu of the focused map item or list row"},
        {"Tab", "Move to the next control, the legend’s kind chips too; Space or Return on a chip highlights its kind"},
        {"Ctrl+F", "Find…"},
        {"Ctrl+Alt+I", "Largest Files"},
        {"Ctrl+Down", "Open"},
        {"Ctrl+Y", "Preview"},
        {"Ctrl+Shift+R", "Show in File Manager"},
        {"Ctrl+Alt+C", "Copy Path"},
        {"Del", "Move to Trash"},
        {"Ctrl+[", "Select Enclosing Folder"},
        {"Ctrl+]", "Select One Level Down"},
        // Fewer before more, unlike the View menu.
        {"Ctrl+Alt+[", "Show Fewer Levels"},
        {"Ctrl+Alt+]", "Show More Levels"},
        {"Ctrl++", "Zoom In"},
        {"Ctrl+-", "Zoom Out"},
        {"Ctrl+,", "Settings…"},
        {"Ctrl+W", "Close Window"},
        {"Ctrl+Q", "Quit Ormivale"},
        {"F10", "Open the menu bar"},
        {"F1", "Ormivale Help"},
    };
    std::vector<std::pair<std::string, std::string>> rows;
    for (const HelpShortcut& row : shortcuts.rows()) rows.emplace_back(row.keys.toStdString(), row.action.toStdString());
    // Turned into strings so that the comparison looks at the characters; pairs of const char*
    // would compare addresses.
    std::vector<std::pair<std::string, std::string>> wanted(expected.begin(), expected.end());
    EXPECT_EQ(rows, wanted);
}

TEST(HelpShortcut, NoTwoRowsShareKeysOrAnAction) {
    const HelpShortcuts shortcuts(explorerCommandKeys());
    std::set<QString> keys, actions;
    for (const HelpShortcut& row : shortcuts.rows()) {
        // insert reports false in second when the value is already in the set. The keys are
        // compared as the row writes them, so "Ctrl+R or F5" is one entry.
        EXPECT_TRUE(keys.insert(row.keys).second) << row.keys.toStdString();
        EXPECT_TRUE(actions.insert(row.action).second) << row.action.toStdString();
    }
}

// A name in braces is replaced by its keys as a code span. Each alternative gets a span of its
// own, so {scanAgain} becomes `Ctrl+R` or `F5` with the "or" outside. An unknown name is left as
// written and raises no error, which is why the help search tests look for leftover braces in the
// finished texts.
TEST(HelpShortcut, TextsNameKeysThroughTheTable) {
    const HelpShortcuts shortcuts(explorerCommandKeys());
    const struct {
        const char* source;
        const char* resolved;
    } cases[] = {
        {"press {open} now", "press `Ctrl+Down` now"},
        {"({scanAgain})", "(`Ctrl+R` or `F5`)"},
        {"{zoomIn}{zoomOut}", "`Ctrl++``Ctrl+-`"},
        {"{help}", "`F1`"},
        // Braces that name nothing stay as written.
        {"{unknown} and {", "{unknown} and {"},
        {"no keys", "no keys"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcuts.resolvingKeys(c.source), QString::fromUtf8(c.resolved)) << c.source;
}

TEST(HelpShortcut, ACommandMissingFromTheTableLeavesNoEmptyRow) {
    // A copy, so erasing from it leaves the command list of the other tests whole.
    auto commands = explorerCommandKeys();
    std::erase_if(commands, [](const KeyedCommand& command) { return command.name == "zoomOut"; });
    const HelpShortcuts shortcuts(commands);
    // The table has a place for Zoom Out, but without a command there are no keys to show, so the
    // row must be dropped entirely. Every remaining row still needs keys.
    for (const HelpShortcut& row : shortcuts.rows()) {
        EXPECT_FALSE(row.keys.isEmpty()) << row.action.toStdString();
        EXPECT_NE(row.action, QStringLiteral("Zoom Out"));
    }
}

} // namespace
} // namespace ormivale
