#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/FolderPicker.hpp"
#include "AppFeature/Services/PortraitExport.hpp"
#include "AppFeature/Services/SavedScanFiles.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include "OrmivaleCore/SavedScans/SavedScanList.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/Unprivileged.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Answers the next file panel once it is up: `answer` looks at it and closes it.
void answerNextPanel(std::function<void(QFileDialog&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

QString nameField(QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

// An environment variable as this test finds it, put back when the case ends.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) earlier_ = value;
    }
    ~KeptVariable() {
        if (earlier_) ::setenv(name_, earlier_->c_str(), 1);
        else ::unsetenv(name_);
    }
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> earlier_;
};

// The variables the home folder and the saved-scan list are found by.
struct KeptHome {
    KeptVariable home{"HOME"};
    KeptVariable data{"XDG_DATA_HOME"};
};

TEST(SavedScanFiles, TheSavePanelOffersTheSuggestedNameAndGivesAScanFile) {
    TemporaryFolder temporary;
    const SavedScanFiles files = SavedScanFiles::liveValue();
    QString offered;
    QStringList filters;
    answerNextPanel([&](QFileDialog& dialog) {
        offered = nameField(dialog);
        filters = dialog.nameFilters();
        dialog.reject();
    });
    EXPECT_EQ(files.chooseDestination("Macintosh HD"), std::nullopt);
    EXPECT_EQ(offered, QStringLiteral("Macintosh HD.ormivale"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Ormivale Scans (*.ormivale)")});

    answerNextPanel([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(temporary / "Backup"));
        static_cast<QDialog&>(dialog).accept(); // the panel's own check runs, as for the button
    });
    EXPECT_EQ(files.chooseDestination("Disk"), URL::fileURL(temporary / "Backup.ormivale", false));
}

// The panel ends the name with the extension before it looks for the file, so that its own
// question about replacing a file concerns the file that is written; it starts in the home folder.
TEST(SavedScanFiles, TheSavePanelAsksBeforeReplacingTheFileItWouldWrite) {
    TemporaryFolder temporary;
    // A home of its own, whose saved-scan list is empty.
    const KeptHome kept;
    ::setenv("HOME", temporary.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (temporary / "data").c_str(), 1);
    temporary.writeFile("Projects v1.2.ormivale", "kept");
    const SavedScanFiles files = SavedScanFiles::liveValue();
    QString standsAt;
    bool askedToReplace = false;
    answerNextPanel([&](QFileDialog& dialog) {
        standsAt = dialog.directory().absolutePath();
        dialog.selectFile(QString::fromStdString(temporary / "Projects v1.2"));
        // The question comes up inside the panel's check: it is answered No, and the panel stays.
        QTimer::singleShot(50, &dialog, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* question = qobject_cast<QMessageBox*>(widget);
                if (question == nullptr || !question->isVisible()) continue;
                askedToReplace = question->text().contains(QStringLiteral("Projects v1.2.ormivale"));
                question->button(QMessageBox::No)->click();
            }
            QTimer::singleShot(20, &dialog, &QFileDialog::reject);
        });
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(files.chooseDestination("Projects"), std::nullopt) << "the existing file was chosen without asking";
    EXPECT_TRUE(askedToReplace);
    EXPECT_EQ(standsAt, QFile::decodeName(QByteArray::fromStdString(UserFolders::live().home)));
}

// Without a usable HOME the settings, the saved-scan list and the saved scan itself go to the
// password database's home folder: the save panel starts there too, not at "/" or at a folder
// relative to wherever the program was started.
TEST(SavedScanFiles, TheSavePanelStartsInTheHomeFolderOfTheOneRule) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString databaseHome = QDir(QFile::decodeName(entry->pw_dir)).absolutePath();
    ASSERT_NE(databaseHome, QStringLiteral("/")) << "this account's home must tell the rule apart from the root";
    const KeptHome kept;
    // No saved scan is recorded.
    const TemporaryFolder data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home ? home : "(unset)");
        if (home) ::setenv("HOME", home, 1);
        else ::unsetenv("HOME");
        QString standsAt;
        answerNextPanel([&](QFileDialog& dialog) {
            standsAt = dialog.directory().absolutePath();
            dialog.reject();
        });
        EXPECT_EQ(SavedScanFiles::liveValue().chooseDestination("Disk"), std::nullopt);
        EXPECT_EQ(standsAt, databaseHome);
    }
}

// The panels of saved scans start where the last scan was saved or opened, so that a scan just
// saved is listed; the others, and these without one, in the home folder. Never in the folder the
// program was started from.
TEST(FilePanels, EachPanelStartsWhereItsFilesAre) {
    TemporaryFolder temporary;
    temporary.makeFolder("home");
    temporary.makeFolder("home/scans");
    temporary.makeFolder("started here");
    const KeptHome kept;
    ::setenv("HOME", (temporary / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (temporary / "home/data").c_str(), 1);
    struct StartedIn {
        QString earlier = QDir::currentPath();
        ~StartedIn() { QDir::setCurrent(earlier); }
    } startedIn;
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(temporary / "started here")));
    const SavedScanFiles files = SavedScanFiles::liveValue();
    const struct {
        const char* panel;
        std::function<void()> open;
        bool listsScans;
    } panels[] = {
        {"Open Scan", [&] { (void)files.chooseScan(SavedScanFiles::Purpose::open); }, true},
        {"Compare with Saved Scan", [&] { (void)files.chooseScan(SavedScanFiles::Purpose::compare); }, true},
        {"Save Scan", [&] { (void)files.chooseDestination("usr"); }, true},
        {"Scan Folder", [] { (void)FolderPicker::live(false).chooseFolder(); }, false},
        {"Save Image", [] { (void)PortraitExport::liveValue().chooseDestination("Home Portrait.png"); }, false},
    };
    const auto standsAt = [](const std::function<void()>& open) {
        QString folder;
        answerNextPanel([&](QFileDialog& dialog) {
            folder = dialog.directory().absolutePath();
            dialog.reject();
        });
        open();
        return folder.toStdString();
    };
    for (const bool hasSavedAScan : {false, true}) {
        if (hasSavedAScan) {
            ASSERT_TRUE(SavedScanList(*SavedScanList::defaultFilePath())
                            .record(URL::fileURL(temporary / "home/scans/usr.ormivale", false)));
        }
        for (const auto& panel : panels) {
            SCOPED_TRACE(std::string(panel.panel) + (hasSavedAScan ? ", after a save" : ", before any save"));
            EXPECT_EQ(standsAt(panel.open), temporary / (hasSavedAScan && panel.listsScans ? "home/scans" : "home"));
        }
    }
}

// The newest recorded scan whose folder the panel can still enter and show; else the home folder.
TEST(FilePanels, TheSavedScansFolderIsTheNewestThatStillStands) {
    TemporaryFolder temporary;
    temporary.makeFolder("scans");
    temporary.makeFolder("older");
    temporary.makeFolder("caf\xE9");
    temporary.writeFile("file", "x");
    const auto scanIn = [&](const std::string& folder) { return URL::fileURL(temporary / (folder + "/a.ormivale"), false); };
    const std::string home = "/home/ada";
    const struct {
        const char* name;
        std::vector<URL> recorded;
        std::string folder;
    } cases[] = {
        {"nothing recorded", {}, home},
        {"the newest", {scanIn("scans"), scanIn("older")}, temporary / "scans"},
        {"the newest is gone", {scanIn("gone"), scanIn("older")}, temporary / "older"},
        {"a file stands where its folder was", {scanIn("file"), scanIn("older")}, temporary / "older"},
        // The panel takes folders by decoded names, which lose such a name.
        {"a folder not named in UTF-8", {scanIn("caf\xE9")}, home},
        {"none stands", {scanIn("gone")}, home},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(FilePanels::savedScansFolder(example.recorded, home), example.folder);
    }

    // A folder this user may not enter: as root the permission is not checked, so the case runs
    // as an unprivileged user.
    ASSERT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((temporary / "older").c_str(), 0755), 0);
    temporary.makeFolder("closed");
    ASSERT_EQ(::chmod((temporary / "closed").c_str(), 0700), 0);
    const std::vector<URL> recorded = {scanIn("closed"), scanIn("older")};
    const std::string older = temporary / "older";
    EXPECT_EQ(testing::runUnprivileged([&] { return FilePanels::savedScansFolder(recorded, home) == older ? 0 : 1; }), 0);
}

// Through a link, the question names the file that would be replaced, not the link, or the
// folder it is in; the panel itself would name only the link.
TEST(SavedScanFiles, TheQuestionBeforeReplacingNamesTheFileReplaced) {
    TemporaryFolder temporary;
    temporary.makeFolder("kept");
    temporary.writeFile("kept/old.ormivale", "kept");
    temporary.writeFile("own.ormivale", "kept");
    ASSERT_EQ(symlink("kept/old.ormivale", (temporary / "link.ormivale").c_str()), 0);
    ASSERT_EQ(symlink("kept", (temporary / "shortcut").c_str()), 0);
    const struct {
        const char* chosen;
        QString question;
    } cases[] = {
        {"own", QStringLiteral("\u201Cown.ormivale\u201D already exists. Do you want to replace it?")},
        {"link", QStringLiteral("\u201Clink.ormivale\u201D leads to the file \u201C%1\u201D. Do you want to replace that "
                                "file?")
                     .arg(QString::fromStdString(temporary / "kept/old.ormivale"))},
        // A link among the folders (a home's Documents on another disk): the file is in the folder
        // the link leads to.
        {"shortcut/old", QStringLiteral("\u201Cold.ormivale\u201D already exists in \u201C%1\u201D. Do you want to "
                                        "replace it?")
                             .arg(QString::fromStdString(temporary / "kept"))},
    };
    const SavedScanFiles files = SavedScanFiles::liveValue();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QString asked;
        answerNextPanel([&](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(temporary / c.chosen));
            QTimer::singleShot(50, &dialog, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* question = qobject_cast<QMessageBox*>(widget);
                    if (question == nullptr || !question->isVisible()) continue;
                    asked = question->text();
                    question->button(QMessageBox::No)->click();
                }
                QTimer::singleShot(20, &dialog, &QFileDialog::reject);
            });
            static_cast<QDialog&>(dialog).accept();
        });
        EXPECT_EQ(files.chooseDestination("Projects"), std::nullopt) << "the existing file was chosen without asking";
        EXPECT_EQ(asked, c.question);
    }
    EXPECT_EQ(testing::readFile(temporary / "kept/old.ormivale"), "kept");
}

TEST(SavedScanFiles, TheOpenPanelOffersOnlyScansAndGivesTheChosenOne) {
    TemporaryFolder temporary;
    temporary.writeFile("old.ormivale", "x");
    const SavedScanFiles files = SavedScanFiles::liveValue();
    QStringList filters;
    answerNextPanel([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        dialog.reject();
    });
    EXPECT_EQ(files.chooseScan(SavedScanFiles::Purpose::open), std::nullopt);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Ormivale Scans (*.ormivale)")});

    answerNextPanel([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(temporary / "old.ormivale"));
        static_cast<QDialog&>(dialog).accept(); // the panel's own check runs, as for the button
    });
    EXPECT_EQ(files.chooseScan(SavedScanFiles::Purpose::open), URL::fileURL(temporary / "old.ormivale", false));
}

TEST(FolderPicker, GivesTheFolderChosenInThePanel) {
    TemporaryFolder temporary;
    temporary.makeFolder("photos");
    answerNextPanel([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(FolderPicker::live(false).chooseFolder(), std::nullopt);

    answerNextPanel([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(temporary.path()));
        dialog.selectFile(QString::fromStdString(temporary / "photos"));
        static_cast<QDialog&>(dialog).accept(); // the panel's own check runs, as for the button
    });
    EXPECT_EQ(FolderPicker::live(false).chooseFolder(), URL::fileURL(temporary / "photos", true));
}

TEST(FolderPicker, ConfinedItAsksTheUserToConfirmTheFolderInAPanelStandingThere) {
    TemporaryFolder temporary;
    temporary.makeFolder("photos");
    temporary.makeFolder("music");
    const URL photos = URL::fileURL(temporary / "photos", true);
    QString standsAt, button, message;
    answerNextPanel([&](QFileDialog& dialog) {
        standsAt = dialog.directory().absolutePath();
        button = dialog.labelText(QFileDialog::Accept);
        message = dialog.windowTitle();
        dialog.reject();
    });
    EXPECT_EQ(FolderPicker::live(true).confirmFolder(photos), std::nullopt);
    EXPECT_EQ(standsAt, QString::fromStdString(photos.path()));
    EXPECT_EQ(button, QStringLiteral("Scan"));
    EXPECT_EQ(message, QStringLiteral("To let Ormivale read this folder, click Scan."));

    // The user may confirm another folder: that one is scanned.
    answerNextPanel([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(temporary.path()));
        dialog.selectFile(QString::fromStdString(temporary / "music"));
        static_cast<QDialog&>(dialog).accept(); // the panel's own check runs, as for the button
    });
    EXPECT_EQ(FolderPicker::live(true).confirmFolder(photos), URL::fileURL(temporary / "music", true));
}

TEST(PortraitExport, TheSavePanelOffersPNGWithTheSuggestedName) {
    QString offered;
    QStringList types;
    answerNextPanel([&](QFileDialog& dialog) {
        offered = nameField(dialog);
        types = dialog.mimeTypeFilters();
        dialog.reject();
    });
    EXPECT_EQ(PortraitExport::liveValue().chooseDestination("Home Portrait.png"), std::nullopt);
    EXPECT_EQ(offered, QStringLiteral("Home Portrait.png"));
    EXPECT_EQ(types, QStringList{QStringLiteral("image/png")});
}

TEST(FilePanels, EachPanelIsTitledWithTheActionItServes) {
    const SavedScanFiles files = SavedScanFiles::liveValue();
    const struct {
        const char* title;
        std::function<void()> open;
    } panels[] = {
        {"Scan Folder", [] { (void)FolderPicker::live(false).chooseFolder(); }},
        {"Save Scan", [&] { (void)files.chooseDestination("Home"); }},
        {"Open Scan", [&] { (void)files.chooseScan(SavedScanFiles::Purpose::open); }},
        {"Compare with Saved Scan", [&] { (void)files.chooseScan(SavedScanFiles::Purpose::compare); }},
        {"Save Image", [] { (void)PortraitExport::liveValue().chooseDestination("Home Portrait.png"); }},
    };
    for (const auto& panel : panels) {
        QString title;
        answerNextPanel([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            dialog.reject();
        });
        panel.open();
        EXPECT_EQ(title, QString::fromUtf8(panel.title));
    }
}

TEST(SavedScanFiles, ASavedScanNameAlwaysEndsWithTheExtension) {
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        {"Macintosh HD", "Macintosh HD.ormivale"},
        {"projects.ormivale", "projects.ormivale"},
        {"projects.ORMIVALE", "projects.ORMIVALE.ormivale"},
        {".ormivale", ".ormivale.ormivale"},
        {"", ".ormivale"},
    };
    for (const auto& example : cases) EXPECT_EQ(SavedScanFiles::withSavedScanExtension(example.given), example.saved);
}

// The reader's own sentence for a file it cannot read, and one of ours for a file that is gone.
// (The explorer's tests open damaged files and folders through this reader.)
TEST(SavedScanFiles, ReadingSaysWhyAFileCannotBeOpened) {
    TemporaryFolder temporary;
    temporary.writeFile("notes.ormivale", "plain text");
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"notes.ormivale", std::string(description(SavedScanError::notASavedScan))},
        {"vanished.ormivale", "The file \u201Cvanished.ormivale\u201D no longer exists. Choose another saved scan."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto read = SavedScanFiles::liveValue().read(URL::fileURL(temporary / example.name, false));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().description(), example.expected);
    }
}

TEST(SavedScanFiles, TheTestValueReportsEveryMember) {
    const SavedScanFiles files = SavedScanFiles::testValue();
    IssueCapture issues;
    EXPECT_EQ(files.chooseDestination("x"), std::nullopt);
    EXPECT_EQ(files.chooseScan(SavedScanFiles::Purpose::open), std::nullopt);
    EXPECT_FALSE(files.read(URL::fileURL("/a.ormivale", false)));
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'SavedScanFiles.chooseDestination'",
                                                         "Unimplemented: 'SavedScanFiles.chooseScan'",
                                                         "Unimplemented: 'SavedScanFiles.read'"}));
}

TEST(FolderPicker, TellsFoldersFromEverythingElse) {
    TemporaryFolder temporary;
    temporary.makeFolder("folder");
    temporary.makeFolder("App.app");
    temporary.writeFile("file.txt", "x");
    // A link to a folder opens the folder, as in a file manager; other links are not folders.
    ASSERT_EQ(symlink((temporary / "folder").c_str(), (temporary / "link").c_str()), 0);
    ASSERT_EQ(symlink((temporary / "file.txt").c_str(), (temporary / "file link").c_str()), 0);
    ASSERT_EQ(symlink((temporary / "missing").c_str(), (temporary / "dangling link").c_str()), 0);
    const struct {
        std::string path;
        bool isFolder;
    } cases[] = {
        {temporary / "folder", true},        {temporary / "App.app", true},          {temporary / "file.txt", false},
        {temporary / "link", true},          {temporary / "file link", false},       {temporary / "dangling link", false},
        {temporary / "missing", false},
    };
    const FolderPicker picker = FolderPicker::liveValue();
    for (const auto& example : cases) EXPECT_EQ(picker.isFolder(URL::fileURL(example.path)), example.isFolder) << example.path;
}

// Panels, openers and the file manager are given, and give back, the escaped bytes of a path:
// a name that is not UTF-8 comes back as the same name.
TEST(FilePanels, DesktopURLsKeepTheExactBytesOfAPath) {
    const struct {
        URL url;
        const char* encoded;
    } cases[] = {
        {URL::fileURL("/home/ada/caf\xE9", true), "file:///home/ada/caf%E9/"},
        {URL::fileURL("/home/ada/caf\xC3\xA9 #1?.txt", false), "file:///home/ada/caf%C3%A9%20%231%3F.txt"},
        {URL::fileURL("/home/ada/100%", false), "file:///home/ada/100%25"},
        {URL::fileURL("/", true), "file:///"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.encoded);
        const QUrl desktop = FilePanels::desktopURL(example.url);
        EXPECT_EQ(desktop.toEncoded(), QByteArray(example.encoded));
        EXPECT_EQ(FilePanels::fileURL(desktop, example.url.hasDirectoryPath()), example.url);
        // As a desktop panel hands it over, a text parsed into a URL.
        EXPECT_EQ(FilePanels::fileURL(QUrl(QString::fromLatin1(example.encoded)), example.url.hasDirectoryPath()),
                  example.url);
    }
    EXPECT_EQ(FilePanels::fileURL(QUrl(QStringLiteral("https://example.org/a")), false), std::nullopt);
    EXPECT_EQ(FilePanels::fileURL(QUrl(QStringLiteral("file:///a%00b")), false), std::nullopt);
}

TEST(FolderPicker, OutsideASandboxConfirmsTheSameFolderWithoutAPanel) {
    const URL folder = URL::fileURL("/nowhere/at all", true);
    EXPECT_EQ(FolderPicker::liveValue().confirmFolder(folder), folder);
}

TEST(FolderPicker, TheTestValueReportsEveryMember) {
    const FolderPicker picker = FolderPicker::testValue();
    IssueCapture issues;
    EXPECT_EQ(picker.chooseFolder(), std::nullopt);
    EXPECT_EQ(picker.confirmFolder(URL::fileURL("/a", true)), std::nullopt);
    EXPECT_FALSE(picker.isFolder(URL::fileURL("/", true)));
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'FolderPicker.chooseFolder'",
                                                         "Unimplemented: 'FolderPicker.confirmFolder'",
                                                         "Unimplemented: 'FolderPicker.isFolder'"}));
}

} // namespace
} // namespace ormivale
