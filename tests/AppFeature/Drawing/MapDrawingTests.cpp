/*
 * Runs MapDrawing over small file trees laid out by TreemapGeometry. Most checks read the MapScene
 * it produces, where rectangles sit in buckets by kind or change, and compare them with cell
 * frames taken from the same geometry, so no coordinates are written down. Other tests paint into
 * an image and read pixels or save pictures. The drawing is given the layout, the search set and
 * the comparison by pointer, so these must outlive it; a null set means no search and a null
 * comparison means colouring by kind.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapDrawing.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Support/FixedAdvanceMeasurer.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace ormivale {
namespace {

// The URL is built from the name alone, whatever folder the file is later put into, so paths here
// don't mirror the nesting.
FileNode drawnFile(const std::string& name, int64_t size) {
    return FileNode(name, URL::fileURL("/t/" + name, false), false, size, false, false, false, std::nullopt,
                    std::nullopt, {});
}

// No size is given: a folder's size comes from its children, which the first test relies on when
// it expects 9 MB for Library.
FileNode drawnFolder(const std::string& name, std::vector<FileNode> children) {
    FileNode::Description description;
    description.name = name;
    description.url = URL::fileURL("/t/" + name, true);
    description.isDirectory = true;
    description.children = std::move(children);
    return FileNode(description);
}

// The newer scan: a folder of two media files, a grown document, an unchanged text and a new note.
FileNode newerTree() {
    return drawnFolder("t", {drawnFolder("Library", {drawnFile("movie.mov", 6'000'000), drawnFile("photo.jpg", 3'000'000)}),
                        drawnFile("report.pdf", 4'000'000), drawnFile("notes.txt", 1'000'000), drawnFile("todo.md", 800'000)});
}

FileNode olderTree() {
    return drawnFolder("t", {drawnFolder("Library", {drawnFile("movie.mov", 6'000'000), drawnFile("photo.jpg", 3'000'000)}),
                        drawnFile("report.pdf", 2'000'000), drawnFile("notes.txt", 1'000'000)});
}

QRectF qRect(const Rect& rect) { return {rect.minX(), rect.minY(), rect.width(), rect.height()}; }

// Maps item names to their frames in layout coordinates. Cells that stand for no single item are
// skipped. Names must be unique within the tree, since a second cell of the same name would
// replace the first.
std::map<std::string, QRectF> cellFrames(const TreemapGeometry& geometry, const FileNode& root) {
    std::map<std::string, QRectF> frames;
    geometry.forEachCell(root, [&](const TreemapCell& cell, const Rect& frame) {
        if (const FileNode* node = cell.itemNode()) frames[node->name()] = qRect(frame);
    });
    return frames;
}

// QRectF compares approximately, so tiny rounding differences don't fail a lookup.
bool holds(const std::vector<QRectF>& rects, const QRectF& rect) {
    return std::find(rects.begin(), rects.end(), rect) != rects.end();
}

// Stands in for the real fonts wherever a test reads a scene without painting it, so expectations
// don't depend on installed fonts.
const testing::FixedAdvanceMeasurer drawingMeasurer;

TEST(MapDrawingTest, ColoursCellsByKindWithoutSearchOrComparison) {
    const FileNode root = newerTree();
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 300), std::nullopt, TreemapStyle::readable, 0);
    const MapDrawing drawing{root, &geometry, {1, 1}, nullptr, {}, nullptr, true, true};
    const MapScene scene = drawing.scene(Appearance::light, drawingMeasurer);
    const auto frames = cellFrames(geometry, root);
    // The five files. Library is drawn open, as a tinted folder with a header, and so has no cell
    // of its own.
    ASSERT_EQ(frames.size(), 5U);
    EXPECT_TRUE(holds(scene.fills[rawValue(FileKind::video)], MapSceneBuilder::innerRect(frames.at("movie.mov"))));
    EXPECT_TRUE(holds(scene.fills[rawValue(FileKind::images)], MapSceneBuilder::innerRect(frames.at("photo.jpg"))));
    EXPECT_TRUE(holds(scene.fills[rawValue(FileKind::documents)], MapSceneBuilder::innerRect(frames.at("report.pdf"))));
    for (const auto& bucket : scene.dimmedFills) EXPECT_TRUE(bucket.empty());
    EXPECT_TRUE(scene.rings.empty());
    EXPECT_TRUE(scene.outlines.empty());
    // Index 0 is depth 1. The root gets no tint, so the single entry is Library's.
    EXPECT_EQ(scene.tints[0].size(), 1U);
    // The folder's header comes first among the labels, with its size.
    ASSERT_FALSE(scene.labels.empty());
    EXPECT_EQ(scene.labels[0].text, QStringLiteral("Library"));
    // 6,000,000 + 3,000,000 bytes, in decimal units.
    EXPECT_EQ(scene.labels[1].text, QStringLiteral("9 MB"));
}

TEST(MapDrawingTest, SearchDimsWhatDoesNotMatchAndOutlinesMatches) {
    const FileNode root = newerTree();
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 300), std::nullopt, TreemapStyle::readable, 0);
    const auto set = ItemSet::matching(root, [](const FileNode& node) { return node.name() == "movie.mov"; });
    // Must hold before the set is dereferenced below.
    ASSERT_TRUE(set);
    const MapDrawing drawing{root, &geometry, {1, 1}, &*set, {}, nullptr, false, false};
    const MapScene scene = drawing.scene(Appearance::light, drawingMeasurer);
    const auto frames = cellFrames(geometry, root);
    // Compares the whole bucket, so another cell filled at full strength among the videos would
    // fail too.
    EXPECT_EQ(scene.fills[rawValue(FileKind::video)], std::vector{MapSceneBuilder::innerRect(frames.at("movie.mov"))});
    size_t dimmed = 0;
    for (const auto& bucket : scene.dimmedFills) dimmed += bucket.size();
    EXPECT_EQ(dimmed, 4U);
    EXPECT_EQ(scene.rings.size(), 4U);
    // The outline is pulled in by 1.5 on each side, making it 3 narrower and lower than the cell,
    // which keeps it inside the cell's frame.
    EXPECT_EQ(scene.outlines, std::vector{frames.at("movie.mov").adjusted(1.5, 1.5, -1.5, -1.5)});
    EXPECT_TRUE(scene.labels.empty());

    // An empty set dims everything and outlines nothing.
    const auto none = ItemSet::matching(root, [](const FileNode&) { return false; });
    // Pointing to a set without matches differs from passing null: here a search is active and
    // nothing is found, so no cell keeps its full colour.
    const MapDrawing nothing{root, &geometry, {1, 1}, &*none, {}, nullptr, false, false};
    const MapScene dimmedScene = nothing.scene(Appearance::light, drawingMeasurer);
    for (const auto& bucket : dimmedScene.fills) EXPECT_TRUE(bucket.empty());
    EXPECT_TRUE(dimmedScene.outlines.empty());
}

TEST(MapDrawingTest, ComparisonColoursByChangeAndHatchesNewItems) {
    const FileNode older = olderTree();
    const FileNode root = newerTree();
    const ScanChanges changes(older, root);
    const TreemapGeometry geometry(root, Rect(0, 0, 200, 150), std::nullopt, TreemapStyle::readable, 0);
    // The scale is 2, yet the checks below use unscaled frames: a scene stays in layout
    // coordinates and the scale takes effect when painting.
    const MapDrawing drawing{root, &geometry, {2, 2}, nullptr, {}, &changes, false, false};
    const MapScene scene = drawing.scene(Appearance::dark, drawingMeasurer);
    const auto frames = cellFrames(geometry, root);
    EXPECT_EQ(scene.colours, MapScene::Colours::changes);
    // From 2,000,000 to 4,000,000 bytes is a growth of 2,000,000, at least a megabyte but below
    // 100.
    EXPECT_TRUE(holds(scene.fills[rawValue(ChangeStep::grewByAMegabyte)], MapSceneBuilder::innerRect(frames.at("report.pdf"))));
    EXPECT_TRUE(holds(scene.fills[rawValue(ChangeStep::added)], MapSceneBuilder::innerRect(frames.at("todo.md"))));
    EXPECT_FALSE(scene.hatching[0].empty());
    EXPECT_TRUE(scene.hatching[1].empty());
    // Unchanged items recede behind their divider ring.
    EXPECT_TRUE(holds(scene.rings, frames.at("notes.txt")));
    EXPECT_TRUE(holds(scene.rings, frames.at("movie.mov")));
    // Rings use the cell's full frame while fills use the smaller inner rectangle, so the two
    // lists can't be searched with the same rectangle.
    EXPECT_FALSE(holds(scene.rings, frames.at("report.pdf")));
}

TEST(MapDrawingTest, FreeSpaceAndNothingToDraw) {
    const FileNode root = newerTree();
    // The last argument is the free space in bytes. With 0, as in the other scene tests, the map
    // is left to the files alone.
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 300), std::nullopt, TreemapStyle::readable, 20'000'000);
    ASSERT_TRUE(geometry.freeSpaceFrame());
    const MapDrawing drawing{root, &geometry, {1, 1}, nullptr, {}, nullptr, false, false};
    const MapScene scene = drawing.scene(Appearance::light, drawingMeasurer);
    ASSERT_TRUE(scene.freeSpace);
    // The fill is inset by half a unit on each side of the frame that the layout reserved.
    EXPECT_EQ(scene.freeSpace->fill, qRect(*geometry.freeSpaceFrame()).adjusted(.5, .5, -.5, -.5));
    EXPECT_FALSE(scene.freeSpace->texts.empty());

    const MapDrawing empty{std::nullopt, &geometry, {1, 1}, nullptr, {}, nullptr, true, true};
    const MapScene emptyScene = empty.scene(Appearance::light, drawingMeasurer);
    // Without a root the list of buckets is itself empty, unlike a scene whose buckets hold
    // nothing, so such a scene must not be indexed by raw value.
    EXPECT_TRUE(emptyScene.fills.empty());
    EXPECT_FALSE(emptyScene.freeSpace);
}

TEST(MapDrawingTest, PaintsTheLayoutScaledIntoView) {
    const FileNode root = newerTree();
    // A layout of 200 by 150 at scale 2 fills the image of 400 by 300 exactly.
    const TreemapGeometry geometry(root, Rect(0, 0, 200, 150), std::nullopt, TreemapStyle::readable, 0);
    const MapDrawing drawing{root, &geometry, {2, 2}, nullptr, {}, nullptr, false, true};
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.paint(painter, Appearance::light, QColor(0, 122, 255));
    painter.end();
    const QRectF report = cellFrames(geometry, root).at("report.pdf");
    // The frame is in layout coordinates, so its centre is doubled to find the pixel. The centre
    // is far from the dividers at the cell's edges.
    const QPoint centre((report.center() * 2).toPoint());
    EXPECT_EQ(image.pixelColor(centre).rgb(),
              MapPalette::kindColors()[rawValue(FileKind::documents)].resolved(Appearance::light).rgb());
}

TEST(MapDrawingTest, DimmedCellsBlendOverTheirOwnFoldersTint) {
    // The first folder's cells all match, so none of them is dimmed; the second folder's are.
    const FileNode root = drawnFolder("t", {drawnFolder("A", {drawnFile("a.mov", 6'000'000), drawnFile("b.jpg", 4'000'000)}),
                                       drawnFolder("B", {drawnFile("c.pdf", 5'000'000), drawnFile("d.pdf", 3'000'000)})});
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 300), std::nullopt, TreemapStyle::readable, 0);
    const auto set = ItemSet::matching(root, [](const FileNode& node) { return node.name() == "a.mov" || node.name() == "b.jpg"; });
    ASSERT_TRUE(set);
    const MapDrawing drawing{root, &geometry, {1, 1}, &*set, {}, nullptr, false, false};
    // An opaque format on a white ground: if the tint were not painted under the dimmed cells,
    // they would blend with white and come out visibly lighter.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.paint(painter, Appearance::light, QColor(0, 122, 255));
    painter.end();

    // A fifth of the kind's colour over the tint of a folder of depth 1.
    const QColor kind = MapPalette::kindColors()[rawValue(FileKind::documents)].resolved(Appearance::light);
    const QColor tint = MapPalette::folderTintColors()[0].resolved(Appearance::light);
    // For red, the kind has 196 and the tint 209: 196 * 0.2 + 209 * 0.8 = 206.4. Over plain white
    // it would be 243.2, far outside the tolerance of 1 used below.
    const auto blended = [](double top, double bottom) { return top * 0.2 + bottom * 0.8; };
    const QColor expected = QColor::fromRgbF(blended(kind.redF(), tint.redF()), blended(kind.greenF(), tint.greenF()),
                                             blended(kind.blueF(), tint.blueF()));
    const auto frames = cellFrames(geometry, root);
    for (const char* name : {"c.pdf", "d.pdf"}) {
        const QColor pixel = image.pixelColor(frames.at(name).center().toPoint());
        EXPECT_NEAR(pixel.red(), expected.red(), 1) << name;
        EXPECT_NEAR(pixel.green(), expected.green(), 1) << name;
        EXPECT_NEAR(pixel.blue(), expected.blue(), 1) << name;
    }
}

// A home folder of a few dozen files for the pictures a person looks at.
FileNode pictureTree(bool isOlder) {
    // The two versions differ in three files: the report grows from 30 to 160 million bytes,
    // backup.zip halves from 120 to 60 million, and the family video exists only in the newer one.
    // That gives the change pictures growth, shrinking and a new item.
    std::vector<FileNode> photos;
    for (int index = 0; index < 30; ++index) {
        photos.push_back(drawnFile("IMG_" + std::to_string(4000 + index) + ".jpg", 2'000'000 + index * 150'000));
    }
    std::vector<FileNode> code;
    // These files have between 40,000 and 75,100 bytes, tiny beside the others, so the layout also
    // has to cope with items that get almost no area.
    for (int index = 0; index < 40; ++index) code.push_back(drawnFile("module" + std::to_string(index) + ".cpp", 40'000 + index * 900));
    // The names include a combining accent and a character that reverses text direction, to show
    // how labels treat them.
    std::vector<FileNode> documents = {drawnFile("Quarterly Report Final.pdf", isOlder ? 30'000'000 : 160'000'000),
                                       drawnFile("caf\x65\xCC\x81 menu.pdf", 9'000'000),
                                       drawnFile("invoice\xE2\x80\xAEgpj.exe", 7'000'000)};
    if (!isOlder) documents.push_back(drawnFile("family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.mov", 90'000'000));
    return drawnFolder("me", {drawnFolder("Pictures", {drawnFolder("Holiday", photos)}), drawnFolder("Documents", documents),
                         drawnFolder("Projects", {drawnFolder("engine", {drawnFolder("src", code)})}),
                         drawnFile("backup.zip", isOlder ? 120'000'000 : 60'000'000), drawnFile("disk.iso", 70'000'000)});
}

TEST(MapDrawingTest, WritesPicturesOfARealLayout) {
    const FileNode older = pictureTree(true);
    const FileNode root = pictureTree(false);
    const ScanChanges changes(older, root);
    const TreemapGeometry geometry(root, Rect(0, 0, 720, 450), std::nullopt, TreemapStyle::readable, 150'000'000);
    // Matches the three photos numbered 4007, 4017 and 4027 and the modules 7, 17, 27 and 37, so
    // matches occur among both larger and very small items.
    const auto set = ItemSet::matching(root, [](const FileNode& node) { return node.name().find("7") != std::string::npos; });
    const struct {
        const char* name;
        Appearance appearance;
        bool searching;
        bool comparing;
    } pictures[] = {
        {"treemap-light", Appearance::light, false, false},
        {"treemap-dark", Appearance::dark, false, false},
        {"treemap-search-light", Appearance::light, true, false},
        {"treemap-search-dark", Appearance::dark, true, false},
        {"treemap-changes-light", Appearance::light, false, true},
        {"treemap-changes-dark", Appearance::dark, false, true},
    };
    // One layout serves all six pictures; only the colouring, the search and the comparison
    // change.
    for (const auto& picture : pictures) {
        const MapDrawing drawing{root, &geometry, {1, 1}, picture.searching ? &*set : nullptr, {},
                                 picture.comparing ? &changes : nullptr, true, true};
        QImage image(720, 450, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.paint(painter, picture.appearance, QColor(0, 122, 255));
        painter.end();
        testing::saveTestImage(image, QString::fromLatin1(picture.name));
        // Painting returns no scene, so one is built again, with the real fonts as the picture is
        // meant for viewing.
        const MapScene scene = drawing.scene(picture.appearance, FontMapTextMeasurer());
        EXPECT_FALSE(scene.labels.empty()) << picture.name;
        // Checks both directions: outlines must be present in a search and absent otherwise.
        EXPECT_EQ(scene.outlines.empty(), !picture.searching) << picture.name;
    }
}

} // namespace
} // namespace ormivale
