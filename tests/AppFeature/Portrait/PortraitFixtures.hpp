/*
 * Gives the portrait tests fixed input: a small folder tree with an earlier scan, lists of shares,
 * a text measurer with plain arithmetic, and a recorder whose state presents a portrait. The
 * subject is built from the tree and the recorder from a subject, so values the tests expect, such
 * as 44 percent video, follow from the file sizes here.
 */
#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Portrait/KindShare.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "AppFeature/Portrait/PortraitTextMeasurer.hpp"
#include "AppFeature/Text/Graphemes.hpp"
#include "tests/AppFeature/Explorer/ExplorerFixtures.hpp"
#include "tests/AppFeature/Support/ExplorerRecorder.hpp"

#include <QPushButton>

namespace ormivale::testing {

// Every character is half as wide as the font is large; a line is as high as the font is large.
class FixedAdvancePortraitMeasurer final : public PortraitTextMeasurer {
public:
    double width(const QString& text, const PortraitFont& font) const override {
        // Counts graphemes, not UTF-16 units, so a character made of several units still advances
        // once. Ten characters at size 22 measure 110.
        return double(Graphemes(text).count()) * font.size / 2;
    }
    double ascent(const PortraitFont& font) const override { return font.size * 0.8; }
    double descent(const PortraitFont& font) const override { return font.size * 0.2; }
};

// A folder of every common kind, and an earlier scan of it with less video and no code.
inline FileNode portraitFixtureTree() {
    // Video is 420,000 of 951,000 bytes, about 44.2 percent. The expected item count of 12 is the
    // 10 files and 2 folders below the root.
    return makeTree("/home/me/Downloads",
                    folder("Downloads", {file("film.mp4", 420'000), folder("Photos", {file("a.jpg", 90'000), file("b.png", 60'000),
                                                                                      file("c.jpg", 40'000)}),
                                         file("song.mp3", 120'000), file("report.pdf", 80'000), file("backup.zip", 70'000),
                                         folder("src", {file("main.cpp", 30'000), file("util.py", 25'000)}),
                                         file("notes.txt", 16'000)}),
                    marchFifth());
}

inline PortraitSubject portraitFixtureSubject(bool hasEarlier = true) {
    const FileNode root = portraitFixtureTree();
    std::optional<PortraitSubject::Earlier> earlier;
    if (hasEarlier) {
        auto totals = root.kindTotals();
        // Video grows from 200,000 to 420,000, which is 110 percent, and code from 0 to 55,000,
        // which reads as new. The other kinds keep their totals.
        totals[FileKind::video] = 200'000;
        totals[FileKind::code] = 0;
        earlier = PortraitSubject::Earlier{totals, marchFifth() - std::chrono::hours(24 * 30)};
    }
    return PortraitSubject{root, "What the Downloads folder is made of", "Mar 5, 2024", earlier,
                           PortraitSubject::Scope::folder};
}

// Shares of `count` kinds, largest first.
inline std::vector<KindShare> manyShares(size_t count) {
    std::map<FileKind, int64_t> totals;
    // Totals fall by 10 from kind to kind, such as 130, 120 and 110 for three. `count` must not
    // exceed the number of kinds, since it indexes allFileKinds.
    for (size_t i = 0; i < count; ++i) totals[allFileKinds[i]] = int64_t(100 + 10 * (count - i));
    return KindShare::shares(totals, std::nullopt);
}

// A store presenting the portrait of `subject`, whose reducer part answers the sheet's own actions.
inline ExplorerRecorder presentingPortrait(const PortraitSubject& subject) {
    Explorer::State state;
    state.root = subject.root;
    state.destination = ExplorerDestination::State::portrait(subject);
    ExplorerRecorder recorder(std::move(state));
    // Handles an action only if it comes from the presented sheet and a destination is still set,
    // because the reducer is given the dereferenced destination.
    recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
        const auto* destination = std::get_if<Explorer::Destination>(&action);
        if (!destination || !destination->action.presentedAction() || !s.destination.hasValue()) return false;
        ExplorerDestination{}.reduce(*s.destination, *destination->action.presentedAction());
        return true;
    });
    return recorder;
}

inline QPushButton* buttonTitled(QWidget& widget, const QString& title) {
    // The text has to match exactly, at any depth below the widget; without a match the result is
    // null.
    for (auto* button : widget.findChildren<QPushButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

} // namespace ormivale::testing
