#pragma once

class QMenu;

namespace ormivale {

class HelpMenuSearch;

// Puts the Help window's own search at the top of the Help menu: typing lists the best matching
// topics under the field, choosing one opens Help at it, and Return opens Help with the search.
void addHelpMenuSearchField(QMenu& helpMenu, const HelpMenuSearch& search);

} // namespace ormivale
