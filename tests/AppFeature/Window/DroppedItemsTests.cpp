#include "AppFeature/Window/ExplorerWindow.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// A file manager names dropped items by escaped URIs: the bytes of a name that is not UTF-8
// reach the explorer unchanged.
TEST(DroppedItems, AreTheLocalItemsOfTheURIListByTheirExactBytes) {
    const struct {
        const char* name;
        QByteArray uriList;
        std::vector<URL> items;
    } cases[] = {
        {"a name that is not UTF-8", "file:///home/ada/caf%E9\r\n", {URL::fileURL("/home/ada/caf\xE9", false)}},
        {"comments, other schemes and blank lines are skipped",
         "# dragged\r\nhttps://example.org/a\r\n\r\nfile:///home/ada/Music/\r\nfile://localhost/home/ada/a%20b",
         {URL::fileURL("/home/ada/Music", true), URL::fileURL("/home/ada/a b", false)}},
        {"an escaped NUL names nothing", "file:///home/ada/a%00b\n", {}},
        {"another computer's item", "file://elsewhere/home/ada/Music\n", {}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), example.uriList);
        EXPECT_EQ(ExplorerWindow::droppedItems(data), example.items);
    }
    // A drag made inside Qt, from URLs.
    QMimeData fromQt;
    fromQt.setUrls({QUrl::fromEncoded("file:///home/ada/caf%E9"), QUrl::fromLocalFile(QStringLiteral("/home/ada/\u00E9t\u00E9"))});
    EXPECT_EQ(ExplorerWindow::droppedItems(fromQt),
              (std::vector<URL>{URL::fileURL("/home/ada/caf\xE9", false), URL::fileURL("/home/ada/\xC3\xA9t\xC3\xA9", false)}));
}

} // namespace
} // namespace ormivale
