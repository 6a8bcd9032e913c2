/*
 * Checks how the texts of a whole menu are given their keys, and how a marked text turns back into
 * the one shown. The texts go in as one list because a key given to one is closed to the others,
 * whatever its case. Marking must leave what withoutMnemonic shows unchanged.
 */
#include "AppFeature/Text/MenuMnemonics.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(MenuMnemonics, EachTextOfAMenuGetsAKeyOfItsOwn) {
    // In the second case S and O are taken when "Scan Again" comes, so it gets the A of its next
    // word. In "R&&&D" the first two ampersands are the one shown and the third marks the D, as
    // "Rescan" holds the R.
    const struct {
        const char* name;
        std::vector<QString> texts;
        std::vector<QString> marked;
    } cases[] = {
        {"first letters", {"Ormivale", "File", "Edit", "View"}, {"&Ormivale", "&File", "&Edit", "&View"}},
        {"a taken first letter goes to the next word",
         {"Scan Folder…", "Open Recent", "Scan Again"},
         {"&Scan Folder…", "&Open Recent", "Scan &Again"}},
        {"then to any letter, whatever its case", {"Open", "options"}, {"&Open", "o&ptions"}},
        {"a key chosen by hand stays and is not given again", {"Save", "E&xit", "Export"}, {"&Save", "E&xit", "&Export"}},
        {"an ampersand shown is no key", {"Rescan", "R&&D", "&&"}, {"&Rescan", "R&&&D", "&&"}},
        {"digits count, signs do not", {"10 MB or Larger", "– Less"}, {"&10 MB or Larger", "– &Less"}},
        {"separators and fields stay empty", {"", "Copy", ""}, {"", "&Copy", ""}},
        {"no free letter: the text stays as it is", {"Ab", "ba", "AB"}, {"&Ab", "&ba", "AB"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(withMnemonics(example.texts), example.marked);
        // A key set by hand is in both texts, so the marker is dropped from both sides before they
        // are compared.
        for (size_t index = 0; index < example.texts.size(); ++index)
            EXPECT_EQ(withoutMnemonic(example.marked[index]), withoutMnemonic(example.texts[index]));
    }
}

TEST(MenuMnemonics, TheShownTextDropsTheMarkerAndHalvesAmpersands) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"&File", "File"}, {"Scan &Again", "Scan Again"}, {"R&&D", "R&D"}, {"&R&&D", "R&D"}, {"end&", "end"}, {"", ""},
    };
    for (const auto& example : cases)
        EXPECT_EQ(withoutMnemonic(QString::fromUtf8(example.text)), QString::fromUtf8(example.shown)) << example.text;
}

} // namespace
} // namespace ormivale
