/*
 * Feeds MapSceneBuilder by hand, without a file tree or a layout, and paints the finished scene
 * into images that are saved for viewing. One list of cells serves the kind, search and change
 * pictures; the mode decides which colour index is used and which cells are dimmed. Folders and
 * headers go in first, then cells, whose return value says which bands and labels to add, then
 * matches and free space. The test also looks for text pixels in one cell.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Drawing/MapScenePainter.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Text/DisplayText.hpp"

#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using Shape = MapSceneBuilder::CellShape;

// Carries both a kind and a change so the same cell can be drawn in each mode. The name is only a
// view; the literals used here live for the whole program.
struct Cell {
    QRectF frame;
    Shape shape;
    FileKind kind;
    ChangeStep change;
    bool isMatch;
    std::string_view name; // bytes, as a file system gives them
    QString size;
};

// A search keeps the kind colours and dims what doesn't match.
enum class Mode { kinds, search, changes };

// A small hand-laid map with the things a person should check by eye: headers, long names
// shortened in the middle, emoji, a decomposed accent, a name with a direction override, kind
// bands, smaller items, free space.
QImage renderFixture(Mode mode, Appearance appearance) {
    const FontMapTextMeasurer measurer;
    MapSceneBuilder::Options options;
    options.bounds = QRectF(0, 0, 560, 340);
    options.scale = QSizeF(1, 1);
    // Must agree with the index passed to addCell below, since the same number means a kind or a
    // change step depending on this flag.
    options.hasChanges = mode == Mode::changes;
    options.showsLabels = true;
    options.marksSmallerItems = true;
    options.appearance = appearance;
    MapSceneBuilder builder(options, measurer);

    // The frames are laid out to fit: columns of 250, 150 and 160 fill the width of 560. Headers
    // are 16 high, so cells start at y 16, and the first row ends at 16 + 170 = 186, where Library
    // begins.
    builder.addFolder({0, 0, 250, 340}, 1);
    builder.addHeaderLabel({0, 0, 250, 16}, {QStringLiteral("Users"), QStringLiteral("me")}, QStringLiteral("212 GB"));
    builder.addFolder({1, 186, 248, 153}, 2);
    builder.addHeaderLabel({1, 186, 248, 16}, {QStringLiteral("Library")}, QStringLiteral("31.4 GB"));
    builder.addFolder({250, 0, 150, 340}, 1);
    builder.addHeaderLabel({250, 0, 150, 16}, {QStringLiteral("Projects & Code")}, QStringLiteral("9.8 GB"));

    std::vector<Cell> cells = {
        {{1, 16, 150, 170}, Shape::file, FileKind::documents, ChangeStep::grewByAGigabyteOrMore, true,
         "Quarterly Report Final.pdf", QStringLiteral("96.2 GB")},
        {{151, 16, 98, 170}, Shape::file, FileKind::video, ChangeStep::added, false,
         "holiday \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 video.mov",
         QStringLiteral("84.1 GB")},
        {{2, 202, 120, 136}, Shape::folder, FileKind::caches, ChangeStep::shrankBy100Megabytes, false, "Caches",
         QStringLiteral("20.5 GB")},
        {{122, 202, 60, 136}, Shape::file, FileKind::archives, ChangeStep::unchanged, true, "cafe\xCC\x81.zip",
         QStringLiteral("6.1 GB")},
        {{182, 202, 66, 136}, Shape::smallerItems, FileKind::other, ChangeStep::unchanged, false, "", {}},
        {{251, 16, 148, 100}, Shape::file, FileKind::apps, ChangeStep::shrankByAGigabyteOrMore, false,
         "invoice\xE2\x80\xAEgpj.exe", QStringLiteral("3.2 GB")},
    };
    // Fills the rest of the second column with 8 by 8 cells of 18.5 by 27.875, deliberately off
    // whole pixels. Each column shows one change step, and the matches, at every ninth index, run
    // down the diagonal.
    for (int index = 0; index < 64; ++index) {
        const double width = 148.0 / 8;
        const double height = 223.0 / 8;
        cells.push_back({{251 + (index % 8) * width, 116 + (index / 8) * height, width, height}, Shape::file,
                         index % 3 == 0 ? FileKind::code : FileKind::images, allChangeSteps[size_t(index) % 8],
                         index % 9 == 0, "small", QStringLiteral("1 MB")});
    }
    for (const Cell& cell : cells) {
        const int colour = mode == Mode::changes ? rawValue(cell.change) : rawValue(cell.kind);
        // The last argument is false only for a cell that a search leaves out; in the other modes
        // nothing is dimmed.
        const auto needs = builder.addCell(cell.frame, cell.shape, colour, mode != Mode::search || cell.isMatch);
        if (needs.kindBands) {
            // Starts with zero for all kinds; the three set here are 70, 20 and 10 percent of the
            // total.
            KindBytes bytes{};
            bytes[rawValue(FileKind::caches)] = 700;
            bytes[rawValue(FileKind::other)] = 200;
            bytes[rawValue(FileKind::code)] = 100;
            builder.addKindBands(cell.frame, bytes, needs.isDimmed);
        }
        if (needs.label) builder.addCellLabel(cell.frame, displayText(cell.name), cell.size, needs.isDimmed);
    }
    if (mode == Mode::search) {
        for (const Cell& cell : cells) {
            if (cell.isMatch) builder.addMatch(cell.frame);
        }
        builder.addHiddenMatchFolder({1, 186, 248, 153});
    }
    builder.setFreeSpace({400, 0, 160, 340}, QStringLiteral("48.7 GB"));

    QImage image(560, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Finishing consumes the builder, so nothing can be added after this.
    MapScenePainter::paint(painter, std::move(builder).finish(), appearance, QColor(0, 122, 255));
    return image;
}

TEST(MapImagesTest, WritesFixturesForAPersonToLookAt) {
    const struct {
        const char* name;
        Mode mode;
        Appearance appearance;
    } fixtures[] = {
        {"map-light", Mode::kinds, Appearance::light},
        {"map-dark", Mode::kinds, Appearance::dark},
        {"map-search-light", Mode::search, Appearance::light},
        {"map-search-dark", Mode::search, Appearance::dark},
        {"map-changes-light", Mode::changes, Appearance::light},
        {"map-changes-dark", Mode::changes, Appearance::dark},
    };
    for (const auto& fixture : fixtures) {
        const QImage image = renderFixture(fixture.mode, fixture.appearance);
        const QString path = testing::saveTestImage(image, QString::fromLatin1(fixture.name));
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
        // Labels are drawn: the big document cell holds dark text pixels in its label rows.
        bool hasText = false;
        // The scanned area lies inside the document cell, which is marked as a match so that its
        // label isn't dimmed in a search. Its darkest fill, #E07839 in the dark change picture,
        // has a gray value of 145, so a pixel below 90 can't come from the fill.
        for (int x = 8; x < 140 && !hasText; ++x) {
            for (int y = 22; y < 32 && !hasText; ++y) hasText = qGray(image.pixel(x, y)) < 90;
        }
        EXPECT_TRUE(hasText) << fixture.name;
    }
}

} // namespace
} // namespace ormivale
