#include "AppFeature/Services/AccessibilityAnnouncer.hpp"
#include "AppFeature/Services/PortraitExport.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(PortraitExport, WritesTheWholeFileOrLeavesTheOldOne) {
    TemporaryFolder temporary;
    temporary.writeFile("portrait.png", "old");
    const PortraitExport portrait = PortraitExport::liveValue();
    EXPECT_TRUE(portrait.write(QByteArray("\x89PNG new"), URL::fileURL(temporary / "portrait.png", false)));
    EXPECT_EQ(testing::readFile(temporary / "portrait.png"), "\x89PNG new");
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"portrait.png"});

    temporary.writeFile("blocked", "a file where a folder should be");
    const auto failed = portrait.write(QByteArray("png"), URL::fileURL(temporary / "blocked/portrait.png", false));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description(), "The image couldn\u2019t be saved as \u201Cportrait.png\u201D: Not a directory.");
}

TEST(PortraitExport, CopiesThePictureAsTheClipboardsOnlyContent) {
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    PortraitExport::liveValue().copy(QByteArray("\x89PNG data"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_EQ(data->data(QStringLiteral("image/png")), QByteArray("\x89PNG data"));
}

TEST(PortraitExport, TheTestValueReportsEveryMember) {
    const PortraitExport portrait = PortraitExport::testValue();
    IssueCapture issues;
    EXPECT_EQ(portrait.chooseDestination("Portrait.png"), std::nullopt);
    portrait.copy(QByteArray());
    EXPECT_FALSE(portrait.write(QByteArray(), URL::fileURL("/a.png", false)));
    AccessibilityAnnouncer::testValue().announce("Scan finished");
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'PortraitExport.chooseDestination'",
                                                         "Unimplemented: 'PortraitExport.copy'",
                                                         "Unimplemented: 'PortraitExport.write'",
                                                         "Unimplemented: 'AccessibilityAnnouncer.announce'"}));
}

TEST(AccessibilityAnnouncer, PutsTheMessageInTheWindowsStatusTextEachTime) {
    QWidget window;
    for (const std::string message : {"Scan finished: 1.2 GB in 3,400 items", "", "Moved \u201Ca&b\u201D to the Trash"}) {
        AccessibilityAnnouncer::announceIn(window, message);
        const auto labels = window.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->text(), QString::fromStdString(message));
        EXPECT_EQ(labels.front()->accessibleName(), QString::fromStdString(message));
        EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
    }
}

} // namespace
} // namespace ormivale
