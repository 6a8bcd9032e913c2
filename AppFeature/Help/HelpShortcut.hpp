#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ormivale {

// A command as the menus offer it: its title and the keys that perform it, first the one the
// menu shows. `name` is how help texts refer to its keys ("{scanFolder}").
struct KeyedCommand {
    std::string_view name;
    QString title;
    QList<QKeySequence> keys;
};

// The menu items with shortcuts that are not commands on the selection (the File menu's scans,
// Find, Largest Files, Help, Settings and Quit) and the keys of the windows themselves (closing
// one, opening the menu bar). The menu bar and the windows take their keys from here.
std::span<const KeyedCommand> menuItemShortcuts();
const KeyedCommand* menuItemShortcut(std::string_view name);

// The keys that close a window: Ctrl+W, which people expect whatever key scheme the desktop's
// Qt theme sets, then the platform's own Close keys (Ctrl+F4 in some schemes), each once, since a
// key bound twice in one window is ambiguous and closes nothing.
QList<QKeySequence> closeWindowKeys(const QList<QKeySequence>& platformClose = QKeySequence::keyBindings(QKeySequence::Close));

// One row of the keyboard-shortcut table.
struct HelpShortcut {
    QString keys;   // as Qt writes them: "Ctrl+Shift+O"
    QString action;

    // The keys as a screen reader should say them: "Control Shift O".
    QString spokenKeys() const;

    bool operator==(const HelpShortcut&) const = default;
};

// How a key combination is written in Help: as Qt writes it for this platform's menus.
// Modifiers always come in Qt's fixed order, whatever order they were given in.
QString shortcutDisplayText(const QKeySequence& keys);
// Several combinations for one action: "Ctrl+R or F5".
QString shortcutDisplayText(const QList<QKeySequence>& keys);

// The spoken form of written keys (see HelpShortcut::spokenKeys).
QString spokenKeys(const QString& keys);

// The shortcut table of Help and the keys that help texts name, made from the command table.
class HelpShortcuts {
public:
    // `commands`: the command table's commands on the map and the selection, in any order.
    explicit HelpShortcuts(std::vector<KeyedCommand> commands);

    // The table: the File menu's scans, the fixed keys of the map and search field, Find and
    // Largest Files, the commands in the order of the Selection and View menus' use, the keys of
    // Settings and of the windows, then Help.
    const std::vector<HelpShortcut>& rows() const { return rows_; }

    // The keys of a command or menu item named in help texts, or none.
    std::optional<QList<QKeySequence>> keysNamed(std::string_view name) const;

    // `markdown` with each "{name}" of a known command replaced by its keys as code spans.
    QString resolvingKeys(std::string_view markdown) const;

private:
    std::vector<KeyedCommand> commands_;
    std::vector<HelpShortcut> rows_;
};

} // namespace ormivale
