/*
 * Checks how a portrait is written to disk and copied to the clipboard, and how a message for
 * assistive technology reaches a window. The live value works on real files in a temporary folder
 * and on the application's clipboard, and the results are read back from there. Refused writes are
 * checked by the exact sentence in their error, and for the pipe also by what is still on disk.
 * The test values run under an issue capture, which collects one report per call in call order.
 */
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

#include <sys/stat.h>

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
    // The folder must list one name: a helper file left beside the portrait would show up here.
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"portrait.png"});

    temporary.writeFile("blocked", "a file where a folder should be");
    const auto failed = portrait.write(QByteArray("png"), URL::fileURL(temporary / "blocked/portrait.png", false));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description(), "\u201Cportrait.png\u201D couldn\u2019t be saved because part of its path is a file, "
                                             "not a folder. Choose another folder.");
}

TEST(PortraitExport, NeverReplacesWhatIsNotAFile) {
    TemporaryFolder temporary;
    // The pipe stands at the destination itself, so the name is taken by something that exists but
    // holds no old picture to replace.
    const std::string pipe = temporary / "portrait.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto refused = PortraitExport::liveValue().write(QByteArray("\x89PNG new"), URL::fileURL(pipe, false));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(),
              "\u201Cportrait.png\u201D is a named pipe, not a file, so Ormivale didn\u2019t replace it. Choose another name.");
    struct stat status {};
    // lstat looks at the name itself, so a link or regular file put in the pipe's place would fail
    // the next check.
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"portrait.png"});
}

TEST(PortraitExport, CopiesThePictureAsTheClipboardsOnlyContent) {
    // Text is put there first, so the format list below proves that copying drops the earlier
    // content instead of adding to it.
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
    // The three messages go to one window, and one label must serve them all. The empty message
    // must clear the text, and the "&" in the last must stay a plain character.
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
