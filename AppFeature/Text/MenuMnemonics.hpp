#pragma once

#include <QString>

#include <vector>

namespace ormivale {

// The texts of one menu's items (or of the menu bar's menus), written for QAction ("&" doubled),
// each given a mnemonic of its own, so that a letter typed while the menu is open (Alt and the
// letter on the menu bar) chooses it: "&File", "Scan &Again". A text that has one keeps it; the
// others take, in menu order, the first letter or digit not taken yet: a word's first before
// any other. Empty texts (separators, a field's item) stay empty, and a text with no free
// letter stays as it is.
std::vector<QString> withMnemonics(const std::vector<QString>& actionTexts);

// An action's text as the menu shows it: the mnemonic's marker gone, "&&" as one "&".
QString withoutMnemonic(const QString& actionText);

} // namespace ormivale
