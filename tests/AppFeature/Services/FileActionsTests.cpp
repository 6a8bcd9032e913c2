/*
 * Runs the live file actions against the application's clipboard and items in temporary folders,
 * and checks that the test value reports its calls as issues. Copying is judged by what the
 * clipboard then holds, opening and trashing by the error that comes back. The case of a stopped
 * open swaps PATH for a folder of its own and puts it back at the end, since the environment is
 * shared by the whole process. The last test covers onMainThread, which needs the main thread to
 * go on processing events while another thread waits for its answer.
 */
#include "AppFeature/Services/FileActions.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Effects/CurrentEffect.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <stop_token>
#include <thread>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(FileActions, CopiesThePlainPathAloneOntoTheClipboard) {
    const FileActions actions = FileActions::liveValue();
    // The plain text is the path's exact bytes, also where a name is not UTF-8 (a program
    // asking for text as a string sees that byte replaced).
    const struct {
        std::string given;
        QString onClipboard;
    } cases[] = {
        {"/home/me/two words/caf\xC3\xA9.txt", QStringLiteral("/home/me/two words/caf\u00E9.txt")},
        {"/home/me/100%.txt", QStringLiteral("/home/me/100%.txt")},
        {"/home/me/caf\xE9/list.txt", QStringLiteral("/home/me/caf\uFFFD/list.txt")},
    };
    for (const auto& example : cases) {
        // The clipboard first holds an image, so that the check below shows the copied path
        // replaces everything there and is not added beside it. The clipboard takes ownership of
        // the data, so nothing deletes it here.
        auto* previous = new QMimeData;
        previous->setData(QStringLiteral("image/png"), QByteArray("png"));
        QGuiApplication::clipboard()->setMimeData(previous);
        actions.copyPath(URL::fileURL(example.given, false));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // In the last case the lone byte E9 must still be E9 in the raw data, while text() gives
        // U+FFFD in its place.
        EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray::fromStdString(example.given));
        EXPECT_EQ(data->text(), example.onClipboard);
        EXPECT_FALSE(data->hasFormat(QStringLiteral("image/png")));
    }
    actions.copyText("");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    actions.copyText("{ \"mcpServers\": {} }");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("{ \"mcpServers\": {} }"));
}

TEST(FileActions, OpeningAnItemThatIsGoneNamesItInTheError) {
    TemporaryFolder temporary;
    const FileActions actions = FileActions::liveValue();
    // The second path ends in a slash, and the message still has to name the folder, without the
    // slash.
    const struct {
        URL url;
        std::string description;
    } cases[] = {
        {URL::fileURL(temporary / "deleted report.pdf", false),
         "No app could open \u201Cdeleted report.pdf\u201D. It may have been moved or deleted since the scan. To "
         "choose an app, use Show in File Manager, then Open With."},
        {URL::fileURL(temporary / "gone folder/", true),
         "No app could open \u201Cgone folder\u201D. It may have been moved or deleted since the scan. To choose an "
         "app, use Show in File Manager, then Open With."},
    };
    for (const auto& example : cases) {
        const auto opened = actions.open(example.url);
        ASSERT_FALSE(opened);
        // The expected error is built from the URL alone, with no reason given, unlike the stopped
        // errors of the next test.
        EXPECT_EQ(opened.error(), OpenError{example.url});
        EXPECT_EQ(opened.error().description(), example.description);
    }
}

// Open and Show in File Manager stopped before an answer came (the window closing) say so: they
// are no success, and no failure of the desktop's applications to tell in an alert.
TEST(FileActions, AnOpenStoppedBeforeItsAnswerSaysSo) {
    TemporaryFolder temporary;
    temporary.makeFolder("bin");
    // An opener that stays, as one does while the application it started runs.
    temporary.writeFile("bin/xdg-open", "#!/bin/sh\nexec sleep 5 >/dev/null 2>&1\n");
    // A script needs the execute permission to be started as a program; owner_all grants it to the
    // owner along with read and write.
    std::filesystem::permissions(temporary / "bin/xdg-open", std::filesystem::perms::owner_all);
    temporary.makeFolder("Folder");
    temporary.writeFile("notes.odd", "notes");
    // Copied into a string before setenv runs, because the pointer getenv returns may not survive
    // a change of the variable. From there until the end of the test PATH holds only the bin
    // folder, so a search of PATH meets this xdg-open and none installed on the machine.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (temporary / "bin").c_str(), 1);
    std::stop_source stop;
    // The stop is requested before either action begins, so the outcome does not hang on timing.
    stop.request_stop();
    const FileActions actions = FileActions::liveValue();
    const struct {
        const char* name;
        std::function<Expected<Done, OpenError>()> act;
        OpenError stopped;
    } cases[] = {
        {"Open on a file", [&] { return actions.open(URL::fileURL(temporary / "notes.odd", false)); },
         OpenError{URL::fileURL(temporary / "notes.odd", false), OpenError::Reason::stopped}},
        {"Open on a folder", [&] { return actions.open(URL::fileURL(temporary / "Folder", true)); },
         OpenError{URL::fileURL(temporary / "Folder", true), OpenError::Reason::stopped}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // open takes no stop token: the token reaches it through the current effect. The scope
        // must therefore stand before act() is called, and it ends with each round of the loop.
        const CurrentEffectScope effect(stop.get_token());
        const auto outcome = example.act();
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ(outcome, (Expected<Done, OpenError>(Unexpected{example.stopped})));
    }
    ::setenv("PATH", path.c_str(), 1);
}

TEST(FileActions, TrashingAnItemThatIsGoneChangesNothing) {
    TemporaryFolder temporary;
    const auto trashed = FileActions::liveValue().moveToTrash(URL::fileURL(temporary / "vanished.txt", false), {});
    ASSERT_FALSE(trashed);
    // Only the words that give the cause are looked for, so the rest of the message may change
    // without failing here.
    EXPECT_NE(trashed.error().description().find("no longer exists"), std::string::npos);
}

TEST(FileActions, TheTestValueReportsEveryMemberAndFailsTheFailingOnes) {
    const FileActions actions = FileActions::testValue();
    const URL url = URL::fileURL("/a", false);
    // Made before the first call, so that it is in place to collect every report compared below.
    IssueCapture issues;
    actions.copyPath(url);
    actions.copyText("x");
    EXPECT_FALSE(actions.moveToTrash(url, {}));
    EXPECT_FALSE(actions.open(url));
    EXPECT_FALSE(actions.reveal(url));
    // The list is compared whole and in order: each of the five calls must report exactly once, in
    // the order made above. For the two copy calls, these reports are the only thing checked.
    EXPECT_EQ(issues.issues(),
              (std::vector<std::string>{"Unimplemented: 'FileActions.copyPath'", "Unimplemented: 'FileActions.copyText'",
                                        "Unimplemented: 'FileActions.moveToTrash'", "Unimplemented: 'FileActions.open'",
                                        "Unimplemented: 'FileActions.reveal'"}));
}

TEST(MainThread, RunsWorkFromAnotherThreadOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    // The outer lambda runs on a new thread and asks for the inner one to run on the main thread.
    // The loop below waits 1 ms at a time and processes events in between, which gives the main
    // thread its chance to run that work.
    auto ranOn = std::async(std::launch::async, [] { return onMainThread([] { return std::this_thread::get_id(); }); });
    while (ranOn.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) QCoreApplication::processEvents();
    // get() blocks until the result is there, so it comes after the loop: a main thread blocked
    // here would process no events.
    EXPECT_EQ(ranOn.get(), mainThread);
}

} // namespace
} // namespace ormivale
