/*
 * Turns key bindings into the texts Help shows and screen readers speak. One static table holds
 * the keys of menus and windows; HelpShortcuts joins it with the commands it is given, building
 * its rows once in the constructor. Lookups by name search those commands first and then the
 * table, and resolvingKeys uses them to replace placeholders in help texts. Written keys come from
 * shortcutDisplayText, and spokenKeys takes that written form apart again, so the two must agree
 * on "+" between keys and " or " between combinations.
 */
#include "AppFeature/Help/HelpShortcut.hpp"

#include <QStringList>

#include <algorithm>
#include <array>

namespace ormivale {
namespace {

// Built on the first call and const from then on, so the pointers and spans handed out below stay
// valid while the program runs.
const std::vector<KeyedCommand>& menuItems() {
    static const std::vector<KeyedCommand> items = {
        {"scanFolder", QStringLiteral("Scan Folder…"), {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"scanAgain", QStringLiteral("Scan Again"), {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}},
        {"saveScan", QStringLiteral("Save Scan…"), {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"openScan", QStringLiteral("Open Scan…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
        {"compareWithSavedScan", QStringLiteral("Compare with Saved Scan…"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)}},
        {"find", QStringLiteral("Find…"), {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"largestFiles", QStringLiteral("Largest Files"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)}},
        {"help", QStringLiteral("Ormivale Help"), {QKeySequence(Qt::Key_F1)}},
        {"settings", QStringLiteral("Settings…"), {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
        {"quit", QStringLiteral("Quit Ormivale"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"closeWindow", QStringLiteral("Close Window"), {QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {"menuBar", QStringLiteral("Open the menu bar"), {QKeySequence(Qt::Key_F10)}},
    };
    return items;
}

// The commands in the order the table lists them: the selection's commands, then focus and
// levels (fewer before more), then zoom.
constexpr std::array<std::string_view, 11> commandRowOrder = {
    "open",           "quickLook",      "reveal", "copyPath", "moveToTrash", "selectionFocusUp", "selectionFocusDown",
    "displayFocusUp", "displayFocusDown", "zoomIn", "zoomOut",
};

// Matches the whole key name, case included, and returns a name outside the table as it came:
// "Del" becomes "Delete", while "Shift" and "F5" stay.
QString keyName(const QString& key) {
    static const std::array<std::pair<const char*, const char*>, 13> names = {{
        {"Ctrl", "Control"},
        {"Esc", "Escape"},
        {"Del", "Delete"},
        {"Ins", "Insert"},
        {"Backspace", "Backspace"},
        {"PgUp", "Page Up"},
        {"PgDown", "Page Down"},
        {"Left", "Left Arrow"},
        {"Right", "Right Arrow"},
        {"Up", "Up Arrow"},
        {"Down", "Down Arrow"},
        {"Meta", "Super"},
        {"Return", "Return"},
    }};
    for (const auto& [written, spoken] : names)
        if (key == QLatin1String(written)) return QString::fromLatin1(spoken);
    return key;
}

// "Ctrl++" is Ctrl and the plus key; "+" alone is the plus key.
QStringList keysOfCombination(const QString& combination) {
    // Splitting a lone "+" would leave only empty parts, which are skipped, and the key would
    // vanish.
    if (combination == QLatin1String("+")) return {combination};
    QString rest = combination;
    QString lastKey;
    // The plus key must come off before the split, which treats every "+" as a separator: "Ctrl++"
    // is cut to "Ctrl", and the key is appended again to give "Ctrl", "+".
    if (rest.endsWith(QLatin1String("++"))) {
        lastKey = QStringLiteral("+");
        rest.chop(2);
    }
    QStringList keys = rest.split(u'+', Qt::SkipEmptyParts);
    if (!lastKey.isEmpty()) keys.append(lastKey);
    return keys;
}

} // namespace

std::span<const KeyedCommand> menuItemShortcuts() { return menuItems(); }

// The name must match exactly; an unknown one gives null.
const KeyedCommand* menuItemShortcut(std::string_view name) {
    for (const KeyedCommand& item : menuItems())
        if (item.name == name) return &item;
    return nullptr;
}

QList<QKeySequence> closeWindowKeys(const QList<QKeySequence>& platformClose) {
    // Copies the list, so the shared table keeps its own keys. The result is used without a null
    // check, so the "closeWindow" entry must stay in menuItems().
    QList<QKeySequence> keys = menuItemShortcut("closeWindow")->keys;
    // With Ctrl+F4 and Ctrl+W from the platform the result is Ctrl+W, Ctrl+F4.
    for (const QKeySequence& key : platformClose)
        if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    return keys;
}

QString shortcutDisplayText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

// One combination is written without "or", and an empty list gives an empty string.
QString shortcutDisplayText(const QList<QKeySequence>& keys) {
    QStringList written;
    for (const QKeySequence& sequence : keys) written.append(shortcutDisplayText(sequence));
    return written.join(QStringLiteral(" or "));
}

// "Ctrl+R or F5" splits at spaces into three words; "or" is kept, and the others become "Control
// R" and "F5", giving "Control R or F5".
QString spokenKeys(const QString& keys) {
    QStringList spoken;
    for (const QString& word : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (word == QLatin1String("or")) {
            spoken.append(word);
            continue;
        }
        for (const QString& key : keysOfCombination(word)) spoken.append(keyName(key));
    }
    return spoken.join(u' ');
}

QString HelpShortcut::spokenKeys() const { return ormivale::spokenKeys(keys); }

// The rows are a snapshot in the order they are pushed here. addItem skips a name the menu table
// lacks.
HelpShortcuts::HelpShortcuts(std::vector<KeyedCommand> commands) : commands_(std::move(commands)) {
    auto addItem = [&](std::string_view name) {
        if (const KeyedCommand* item = menuItemShortcut(name)) rows_.push_back({shortcutDisplayText(item->keys), item->title});
    };
    for (const char* name : {"scanFolder", "scanAgain", "saveScan", "openScan", "compareWithSavedScan"}) addItem(name);
    rows_.push_back({shortcutDisplayText(QKeySequence(Qt::Key_Escape)), QStringLiteral("Stop Scan, or clear the search field")});
    rows_.push_back({shortcutDisplayText(QKeySequence(Qt::Key_Return)), QStringLiteral("Lock or unlock the selection; during a search, lock the largest match")});
    rows_.push_back({QStringLiteral("Arrow keys"), QStringLiteral("Move a locked selection")});
    rows_.push_back({shortcutDisplayText(QKeySequence(Qt::Key_Space)), QStringLiteral("Preview, while the map has focus")});
    rows_.push_back({shortcutDisplayText({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}),
                     QStringLiteral("Open the shortcut menu of the focused map item or list row")});
    rows_.push_back({shortcutDisplayText(QKeySequence(Qt::Key_Tab)),
                     QStringLiteral("Move to the next control, the legend’s kind chips too; Space or Return on a chip "
                                    "highlights its kind")});
    addItem("find");
    addItem("largestFiles");
    for (const std::string_view name : commandRowOrder) {
        // Searching by name makes the order of the given commands irrelevant. A command that is
        // absent or has no keys gets no row, and neither does one missing from commandRowOrder,
        // though keysNamed still finds it.
        const auto command = std::find_if(commands_.begin(), commands_.end(),
                                          [&](const KeyedCommand& candidate) { return candidate.name == name; });
        if (command != commands_.end() && !command->keys.isEmpty())
            rows_.push_back({shortcutDisplayText(command->keys), command->title});
    }
    for (const char* name : {"settings", "closeWindow", "quit", "menuBar", "help"}) addItem(name);
}

std::optional<QList<QKeySequence>> HelpShortcuts::keysNamed(std::string_view name) const {
    // A given command wins over a menu item of the same name. One without keys yields an empty
    // list, not nullopt.
    for (const KeyedCommand& command : commands_)
        if (command.name == name) return command.keys;
    if (const KeyedCommand* item = menuItemShortcut(name)) return item->keys;
    return std::nullopt;
}

QString HelpShortcuts::resolvingKeys(std::string_view markdown) const {
    QString resolved;
    size_t at = 0;
    while (at < markdown.size()) {
        const size_t open = markdown.find('{', at);
        // A "{" with no "}" after it ends the search like no "{" at all: the rest is copied as it
        // stands.
        const size_t close = open == std::string_view::npos ? open : markdown.find('}', open);
        if (close == std::string_view::npos) {
            resolved += QString::fromUtf8(markdown.substr(at));
            break;
        }
        resolved += QString::fromUtf8(markdown.substr(at, open - at));
        const auto keys = keysNamed(markdown.substr(open + 1, close - open - 1));
        // An unknown name or one without keys stays in the text, braces included.
        if (!keys || keys->isEmpty()) {
            resolved += QString::fromUtf8(markdown.substr(open, close + 1 - open));
        } else {
            QStringList spans;
            // Each combination gets its own code span, so "{scanAgain}" becomes "`Ctrl+R` or
            // `F5`", with "or" in normal type.
            for (const QKeySequence& sequence : *keys)
                spans.append(QLatin1Char('`') + shortcutDisplayText(sequence) + QLatin1Char('`'));
            resolved += spans.join(QStringLiteral(" or "));
        }
        // Continues behind the brace, so inserted keys are not themselves searched for
        // placeholders.
        at = close + 1;
    }
    return resolved;
}

} // namespace ormivale
