/*
 * Checks the values behind the scan preview, the alert sheet and the drop border without creating
 * a widget. A ScanProgress built by hand goes through previewCells, which turns it into named
 * rectangles, and the labels, insets and opacities are then checked on cells or rectangles of
 * chosen sizes. The alert tests pass an ExplorerAlert to alertSheetModel and read back button
 * texts, key assignments and the title. Labels and spoken values are made with the same fixed
 * English formatting, so whole strings can be compared.
 */
#include "AppFeature/Window/AlertSheetModel.hpp"
#include "AppFeature/Window/ScanPreviewModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "AppFeature/Support/TitleLayout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ormivale {
namespace {

using testing::english;
using testing::file;
using testing::folder;
using testing::makeTree;
using testing::titleAsShown;

// Items count as finished unless a test says otherwise; an unfinished one is what makes "so far"
// appear after its size.
ScanProgress::TopLevelItem item(int64_t index, std::string name, int64_t bytes, bool finished = true) {
    return {index, std::move(name), bytes, false, finished};
}

// Keeps the order of the cells, so comparing the result checks the sequence as well as which names
// are present.
std::vector<std::string> names(const std::vector<ScanPreviewCell>& cells) {
    std::vector<std::string> result;
    for (const auto& cell : cells) result.push_back(cell.name);
    return result;
}

TEST(ScanPreviewModel, CellsInListOrderWithEverythingElseLast) {
    ScanProgress progress;
    // The indices 4, 2, 7 and the sizes 100, 900, 0 are both out of order, so a result sorted by
    // either would fail. The item of 0 bytes gets no cell.
    progress.topLevelItems = {item(4, "small", 100), item(2, "large", 900), item(7, "empty", 0)};
    EXPECT_EQ(names(previewCells(progress, Rect(0, 0, 400, 300))), (std::vector<std::string>{"small", "large"}));
    progress.otherTopLevelByteCount = 500;
    const auto cells = previewCells(progress, Rect(0, 0, 400, 300));
    // The cell for the remaining 500 bytes comes last in the list although it outweighs "small"
    // with its 100: list position and size are independent.
    EXPECT_EQ(names(cells), (std::vector<std::string>{"small", "large", "Everything else"}));
    // The identity comes from the item's own index, 4, and not from its position 0 in the list, so
    // a cell can be recognised after others arrive before it.
    EXPECT_EQ(cells[0].id, ScanPreviewCell::ID::of(4));
    EXPECT_EQ(cells[2].id, ScanPreviewCell::ID::everythingElse());
    // Laid out by size: the largest takes the first, largest rectangle.
    EXPECT_GT(cells[1].frame.width() * cells[1].frame.height(), cells[2].frame.width() * cells[2].frame.height());
    // An area without width yields no cells at all, even though there are sizes to show.
    EXPECT_TRUE(previewCells(progress, Rect(0, 0, 0, 300)).empty());
}

TEST(ScanPreviewModel, EqualSizesKeepTheirOrderAndTheRestComesAfter) {
    ScanProgress progress;
    // Three equal shares of a 300 by 100 area are 10,000 square units each, so size cannot decide
    // the order and a tie must fall back on list order, with the rest at the end.
    progress.topLevelItems = {item(0, "a", 500), item(1, "b", 500)};
    progress.otherTopLevelByteCount = 500;
    const auto cells = previewCells(progress, Rect(0, 0, 300, 100));
    ASSERT_EQ(cells.size(), 3u);
    // Squarified in order a, b, rest: a starts at the origin.
    EXPECT_EQ(cells[0].frame.minX(), 0);
    EXPECT_EQ(cells[0].frame.minY(), 0);
    // The sum of left and top edge grows as the layout moves right or down, so this holds whether
    // the rest lies beside b or below it.
    EXPECT_GE(cells[2].frame.minX() + cells[2].frame.minY(), cells[1].frame.minX() + cells[1].frame.minY());
}

TEST(ScanPreviewModel, LabelsFitWhereTheyCan) {
    // A label needs at least 64 by 32. The first two sizes miss one of the limits by 0.1 while
    // meeting the other, and the third sits exactly on both.
    const struct {
        double width;
        double height;
        bool hasLabel;
    } sizes[] = {{63.9, 40, false}, {80, 31.9, false}, {64, 32, true}};
    for (const auto& size : sizes) {
        const ScanPreviewCell cell{ScanPreviewCell::ID::of(0), "a", 1000, true, Rect(0, 0, size.width, size.height)};
        EXPECT_EQ(previewLabel(cell, english).has_value(), size.hasLabel) << size.width << "×" << size.height;
    }
    // The wordings are listed from longest to shortest. An unfinished cell offers its size with
    // and without "so far"; the finished one below has a single wording, since there is nothing to
    // drop.
    const ScanPreviewCell rest{ScanPreviewCell::ID::everythingElse(), "Everything else", 2'000'000, false, Rect(0, 0, 100, 50)};
    const auto restLabel = previewLabel(rest, english);
    EXPECT_EQ(restLabel->names, (std::vector<QString>{QStringLiteral("Everything else"), QStringLiteral("The rest")}));
    EXPECT_EQ(restLabel->sizes, (std::vector<QString>{QStringLiteral("2 MB so far"), QStringLiteral("2 MB")}));
    const ScanPreviewCell finished{ScanPreviewCell::ID::of(1), "done", 2'000'000, true, Rect(0, 0, 100, 50)};
    EXPECT_EQ(previewLabel(finished, english)->sizes, (std::vector<QString>{QStringLiteral("2 MB")}));

    // A cell only 2 high gets half the usual inset: 0.25 at both edges leaves 1.5 of its height,
    // where 0.5 would leave 1.
    EXPECT_DOUBLE_EQ(previewCellInset(Rect(0, 0, 100, 100)), 0.5);
    EXPECT_DOUBLE_EQ(previewCellInset(Rect(0, 0, 100, 2)), 0.25);
    EXPECT_DOUBLE_EQ(previewCellOpacity(true, false), 0.55);
    EXPECT_DOUBLE_EQ(previewCellOpacity(false, true), 0.14);
}

TEST(ScanPreviewModel, AssistiveTechnologyHearsTheFirstThree) {
    ScanProgress progress;
    // Five items are given and the first three in list order are spoken. Videos is unfinished, so
    // its size alone carries "so far".
    progress.topLevelItems = {item(0, "Videos", 4'000'000, false), item(1, "Music", 2'000'000), item(2, "Books", 1'000'000),
                              item(3, "Notes", 500'000), item(4, "Misc", 100'000)};
    EXPECT_EQ(previewAccessibilityValue(progress, english),
              QStringLiteral("Videos, 4 MB so far; Music, 2 MB; Books, 1 MB"));
    // Without items the value is empty. Qt treats a null and an empty QString as equal, so either
    // passes.
    EXPECT_EQ(previewAccessibilityValue(ScanProgress{}, english), QString());
}

TEST(AlertSheetModel, ReturnEscapeAndFocus) {
    using Role = ExplorerAlert::Role;
    const ExplorerAlert::Action trash = ExplorerAlert::MoveToTrashConfirmed{URL::fileURL("/home/ada/x"), std::nullopt};
    // The three button fields are indices into the model's buttons, and nullopt means that no
    // button has that part. With a destructive button, Return triggers nothing and the focus
    // starts on Cancel, index 1. A lone Cancel-role button takes Return and leaves Escape
    // unassigned. An alert without buttons still gets an "OK". The ampersand is doubled because Qt
    // reads a single one in a button's text as the mark of a shortcut letter.
    const struct {
        const char* name;
        std::vector<ExplorerAlert::Button> buttons;
        std::vector<QString> texts;
        std::optional<size_t> returnButton;
        std::optional<size_t> escapeButton;
        std::optional<size_t> focusButton;
    } cases[] = {
        {"confirmation", {{"Move to Trash", Role::destructive, trash}, {"Cancel", Role::cancel, std::nullopt}},
         {"Move to Trash", "Cancel"}, std::nullopt, 1, 1},
        {"failure", {{"OK", Role::cancel, std::nullopt}}, {"OK"}, 0, std::nullopt, 0},
        {"no buttons", {}, {"OK"}, 0, std::nullopt, 0},
        {"offer", {{"Choose Folder…", std::nullopt, std::nullopt}, {"Cancel", Role::cancel, std::nullopt}},
         {"Choose Folder…", "Cancel"}, 0, 1, 0},
        {"a name with &", {{"Open “R&D”", std::nullopt, std::nullopt}}, {"Open “R&&D”"}, 0, std::nullopt, 0},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto model = alertSheetModel(ExplorerAlert{"Title", std::nullopt, example.buttons});
        std::vector<QString> texts;
        for (const auto& button : model.buttons) texts.push_back(button.text);
        EXPECT_EQ(texts, example.texts);
        EXPECT_EQ(model.returnButton, example.returnButton);
        EXPECT_EQ(model.escapeButton, example.escapeButton);
        EXPECT_EQ(model.focusButton, example.focusButton);
    }
}

// The title of a confirmation is also its window's title: a right-to-left name shows as it does
// on its own (its extension at its left), and the words around it keep their order. The name is
// set apart as the title shows it: shortened in its middle, its control characters made visible.
TEST(AlertSheetModel, TheTitleSetsANameApart) {
    // Expected titles are written as seen from left to right, so right-to-left letters stand in
    // reverse. Reversing QChar by QChar works here because these letters take one UTF-16 unit
    // each.
    const auto reversed = [](QString text) {
        std::reverse(text.begin(), text.end());
        return text;
    };
    const QString report = QStringLiteral("تقرير");
    // 67 letters and spaces before " 2024.txt": 76 characters, which the title shortens to its
    // first 30 and last 29 around "…".
    const QString words = QStringLiteral("تقرير الميزانية السنوية للشركة عن الربع الأخير من العام الماضي كامل");
    // Guards the arithmetic of the next line, which depends on the exact length of the literal.
    ASSERT_EQ(words.size(), 67);
    // The last 20 characters here and the 9 of " 2024.txt" make up the 29 that the title keeps at
    // its end.
    const QString shortened = words.left(30) + QStringLiteral("…") + words.right(20);
    const struct {
        const char* name;
        QString file;
        QString shown;
    } cases[] = {
        {"short", report + QStringLiteral(" 2024.txt"),
         QStringLiteral("Move “txt.2024 ") + reversed(report) + QStringLiteral("” to the Trash?")},
        {"long", words + QStringLiteral(" 2024.txt"),
         QStringLiteral("Move “txt.2024 ") + reversed(shortened) + QStringLiteral("” to the Trash?")},
        {"with a tab", report + QStringLiteral("\t2024.txt"),
         QStringLiteral("Move “txt.2024␉") + reversed(report) + QStringLiteral("” to the Trash?")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The name passes through a real node and confirmMoveToTrash, so the wording, the
        // shortening and the isolation of the name are tested together.
        const FileNode root = makeTree("/data", folder("data", {file(example.file.toStdString(), 3)}));
        const auto model = alertSheetModel(ExplorerAlert::confirmMoveToTrash(*root.nodeAt(IndexPath{0}), std::nullopt));
        EXPECT_EQ(titleAsShown(model.title), example.shown);
    }
}

TEST(DropTargetBorder, WholeDashPeriodsRunOnceAround) {
    const auto border = dropTargetBorder(608, 388);
    // The outline of a rounded rectangle of 605 by 385: 84 is 8 × 10.5, the straight length lost
    // at the corners, and 65.973… is 2π × 10.5, the arcs put in their place. The total is about
    // 1961.97.
    const double length = 2 * (605 + 385) - 84 + 65.97344572538566;
    // Dash and gap are stretched so that a whole number of periods closes the outline: 1961.97 /
    // 123 is about 15.951, shared 5 to 3 between them.
    EXPECT_NEAR(border.dash + border.gap, length / 123, 1e-9);
    EXPECT_NEAR(border.dash, 9.9694, 1e-4);
    EXPECT_NEAR(border.gap, 5.9816, 1e-4);
    const auto tiny = dropTargetBorder(3, 3); // shorter than half a period: still one
    const double tinyLength = -84 + 65.97344572538566;
    EXPECT_NEAR(tiny.dash + tiny.gap, tinyLength, 1e-9);
}

} // namespace
} // namespace ormivale
