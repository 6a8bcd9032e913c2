#include "AppFeature/Demo/DemoScript.hpp"
#include "AppFeature/Demo/DemoSession.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Window/PreviewContent.hpp"
#include "Ormivale/CommandLine/CommandLine.hpp"
#include "Ormivale/FolderSize/FolderSizeCommand.hpp"
#include "Ormivale/FolderSize/ScanFolderError.hpp"
#include "Ormivale/Instance/InstanceLock.hpp"
#include "Ormivale/Instance/InstanceServer.hpp"
#include "Ormivale/Shell/OrmivaleApp.hpp"
#include "OrmivaleCore/Foundation/CommandOutput.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>

extern char** environ;

namespace {

using namespace ormivale;

const Log log("Application");

std::string currentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// The Scan Folder command takes only a folder; the reason is told before anything starts.
std::optional<int> refusalOfScanFolder(const URL& folder) {
    const auto refusal = folderRefusal(folder);
    if (!refusal) return std::nullopt;
    std::cerr << "ormivale: " << description(*refusal) << "\n";
    return *refusal == ScanFolderError::notAFolder ? CommandLine::notAFolder : CommandLine::cantOpen;
}

// Whether an X display that accepts this user answers at `DISPLAY`. libxcb is loaded only to
// ask: Qt's X platform needs it anyway, so where it is missing the question is left to Qt.
// An X server whose last client leaves resets itself, and a client connecting meanwhile is
// refused: the probe keeps its connection until it is destroyed, once Qt holds its own.
class XDisplayProbe {
public:
    XDisplayProbe() : library_(::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL)) {
        if (!library_) return;
        using Connect = void* (*)(const char*, int*);
        using HasError = int (*)(void*);
        const auto connect = reinterpret_cast<Connect>(::dlsym(library_, "xcb_connect"));
        const auto hasError = reinterpret_cast<HasError>(::dlsym(library_, "xcb_connection_has_error"));
        disconnect_ = reinterpret_cast<Disconnect>(::dlsym(library_, "xcb_disconnect"));
        if (!connect || !hasError || !disconnect_) return;
        connection_ = connect(nullptr, nullptr);
        answers_ = connection_ && hasError(connection_) == 0;
    }
    ~XDisplayProbe() {
        if (connection_) disconnect_(connection_);
        if (library_) ::dlclose(library_);
    }
    XDisplayProbe(const XDisplayProbe&) = delete;
    XDisplayProbe& operator=(const XDisplayProbe&) = delete;

    std::optional<bool> answers() const { return answers_; }

private:
    using Disconnect = void (*)(void*);
    void* library_ = nullptr;
    void* connection_ = nullptr;
    Disconnect disconnect_ = nullptr;
    std::optional<bool> answers_;
};

// Whether a Wayland compositor accepts connections at `WAYLAND_DISPLAY`: a socket of that name
// in XDG_RUNTIME_DIR, or at that path when it is absolute, as libwayland finds it.
bool waylandDisplayAnswers(const std::string& display, const std::string& runtimeFolder) {
    if (display.empty() || (display.front() != '/' && runtimeFolder.empty())) return false;
    const std::string path = display.front() == '/' ? display : runtimeFolder + "/" + display;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    int connected;
    do connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    ::close(socket);
    return connected == 0;
}

// Whether Qt can load a Wayland platform plugin: one in a "platforms" folder where Qt looks for
// plugins (QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, and Qt's own), as Qt's Wayland package
// installs them.
bool waylandPlatformInstalled(const std::string& platformPluginFolder, const std::string& pluginFolders) {
    std::vector<std::string> folders;
    if (!platformPluginFolder.empty()) folders.push_back(platformPluginFolder);
    for (size_t start = 0; start <= pluginFolders.size();) {
        const size_t end = std::min(pluginFolders.find(':', start), pluginFolders.size());
        if (end > start) folders.push_back(pluginFolders.substr(start, end - start) + "/platforms");
        start = end + 1;
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
    for (const auto& folder : folders) {
        std::error_code error;
        for (std::filesystem::directory_iterator item(folder, error), end; !error && item != end; item.increment(error)) {
            const std::string name = item->path().filename();
            if (name.starts_with("libqwayland") && name.ends_with(".so")) return true;
        }
    }
    return false;
}

// Where Qt can show a window, as far as can be told before it starts: why there is none, or the
// platform to give Qt when the one it would pick by itself can't start there.
struct DisplayChoice {
    std::optional<std::string> missing;
    std::optional<std::string> platform;
};

// Qt ends the process on its own, with an abort, when no platform can start; this says why, in
// words, first. A platform Qt was told to use that needs neither display server is left to Qt.
// Wayland, when asked for (by QT_QPA_PLATFORM, or else by WAYLAND_DISPLAY being set), is used
// when its compositor answers and Qt can load its plugin; else the X display is, when it
// answers.
DisplayChoice chooseDisplay(std::optional<XDisplayProbe>& probe) {
    const auto value = [](const char* name) -> std::string {
        const char* text = std::getenv(name);
        return text ? text : "";
    };
    // Qt takes a list of platforms to try, separated by semicolons.
    std::vector<std::string> platforms;
    const std::string platformList = value("QT_QPA_PLATFORM");
    for (size_t start = 0; start <= platformList.size();) {
        const size_t end = std::min(platformList.find(';', start), platformList.size());
        if (end > start) platforms.push_back(platformList.substr(start, end - start));
        start = end + 1;
    }
    const auto isWayland = [](const std::string& platform) { return platform.starts_with("wayland"); };
    if (std::ranges::any_of(platforms, [&](const std::string& platform) { return platform != "xcb" && !isWayland(platform); }))
        return {};

    const std::string xDisplay = value("DISPLAY"), waylandDisplay = value("WAYLAND_DISPLAY");
    const bool wantsWayland = platforms.empty() ? !waylandDisplay.empty() : std::ranges::any_of(platforms, isWayland);
    std::vector<std::string> reasons;
    if (wantsWayland) {
        if (waylandDisplay.empty()) {
            reasons.emplace_back("WAYLAND_DISPLAY is not set");
        } else if (!waylandDisplayAnswers(waylandDisplay, value("XDG_RUNTIME_DIR"))) {
            reasons.push_back("the Wayland display \u201C" + displayName(waylandDisplay) +
                              "\u201D that WAYLAND_DISPLAY names can\u2019t be reached");
        } else if (!waylandPlatformInstalled(value("QT_QPA_PLATFORM_PLUGIN_PATH"), value("QT_PLUGIN_PATH"))) {
            reasons.emplace_back("Qt\u2019s Wayland platform plugin is not installed");
        } else {
            // Left to itself, Qt may still pick X, which would abort where no X display answers.
            if (!platforms.empty() || (!xDisplay.empty() && probe.emplace().answers() != false)) return {};
            return {std::nullopt, "wayland"};
        }
    }
    if (xDisplay.empty()) {
        if (platforms.empty() && waylandDisplay.empty()) return {"neither DISPLAY nor WAYLAND_DISPLAY is set", {}};
        reasons.emplace_back("DISPLAY is not set");
    } else if (probe.emplace().answers() == false) {
        // A DISPLAY left from another session (a stale one over ssh) names a server that is gone.
        reasons.push_back("the X display \u201C" + displayName(xDisplay) + "\u201D that DISPLAY names can\u2019t be reached");
    } else {
        // X answers, though Wayland was asked for and can't be used.
        return {std::nullopt, wantsWayland ? std::optional<std::string>("xcb") : std::nullopt};
    }
    std::string missing = reasons.front();
    for (size_t at = 1; at < reasons.size(); ++at) missing += ", and " + reasons[at];
    return {missing, {}};
}

// Qt reads only the program's name, and the platform chosen for it: the other arguments were
// ours.
int& qtArgumentCount() {
    static int count = 1;
    return count;
}

char** qtArguments(char* programName, const std::optional<std::string>& platform) {
    static char fallbackName[] = "ormivale";
    static char platformOption[] = "-platform";
    static std::string platformName;
    static char* arguments[] = {nullptr, nullptr, nullptr, nullptr};
    arguments[0] = programName ? programName : fallbackName;
    qtArgumentCount() = 1;
    if (platform) {
        platformName = *platform;
        arguments[1] = platformOption;
        arguments[2] = platformName.data();
        qtArgumentCount() = 3;
    }
    return arguments;
}

void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Ormivale"));
    QApplication::setDesktopFileName(QStringLiteral("ormivale"));
    QApplication::setApplicationVersion(QStringLiteral(ORMIVALE_VERSION));
    limitImageDecoding();
    followInstalledFontsForControlCharacters();
}

// Looking the icon up reads the icon theme, which takes about as long as making the application:
// a scan asked for at the start does not wait for it, and it is set before the window shows.
void setApplicationIcon() {
    QIcon bundledIcon;
    for (const int size : {16, 32, 48, 128, 256}) bundledIcon.addFile(QStringLiteral(":/icons/ormivale-%1.png").arg(size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ormivale"), bundledIcon));
}

bool take(OrmivaleApp& app, const InstanceRequest& request) {
    if (request.kind == InstanceRequest::Kind::scanFolder) return app.appDelegate().scanFolder(request.items.front());
    app.appDelegate().open(request.items, request.elsewhere);
    // A start without items still asks for the window.
    if (request.items.empty()) app.openMainWindow();
    return true;
}

// What a later start hands over is answered on the server's thread: a Scan Folder request is
// taken when its folder is one (as `AppDelegate::scanFolder` decides again when it runs), and
// opening items always is.
bool isTakenAtOnce(const InstanceRequest& request) {
    return request.kind != InstanceRequest::Kind::scanFolder || isFolderOnDisk(request.items.front());
}

int runApplication(char* programName, const InstanceRequest& request) {
    // The lock decides which start is the application; later ones hand over and end.
    std::optional<InstanceLock> lock;
    const std::string folder = InstanceLock::folderPath(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    if (auto prepared = InstanceLock::preparePrivateFolder(folder, ::getuid()); !prepared) {
        log.error("Running without the single-instance hand-over: " + prepared.error());
    } else if (auto acquired = InstanceLock::acquire(folder); !acquired) {
        log.error("Running without the single-instance hand-over: " + acquired.error());
    } else if (!acquired.value()) {
        switch (InstanceLock::handOver(InstanceLock::socketPath(folder), request, std::chrono::seconds(10))) {
        case InstanceLock::HandOver::accepted:
            return CommandLine::succeeded;
        case InstanceLock::HandOver::refused:
            std::cerr << "ormivale: " << description(ScanFolderError::notAFolder) << "\n";
            return CommandLine::notAFolder;
        case InstanceLock::HandOver::noAnswer:
            log.error("The running Ormivale did not answer; starting another one");
            break;
        }
    } else {
        lock = std::move(acquired.value());
    }

    std::optional<XDisplayProbe> probe;
    const auto display = chooseDisplay(probe);
    if (display.missing) {
        std::cerr << "ormivale: there is no display to show the window on (" << *display.missing
                  << "); --get-folder-size works without one\n";
        return CommandLine::cantOpen;
    }
    char** qtArgumentWords = qtArguments(programName, display.platform);
    QApplication application(qtArgumentCount(), qtArgumentWords);
    probe.reset();
    setUpApplication();

    // Later starts are answered from here on, before the settings are read or anything is
    // scanned; what they hand over waits until the application is made.
    std::optional<OrmivaleApp> app;
    std::vector<InstanceRequest> waiting;
    InstanceServer server(isTakenAtOnce, [&](const InstanceRequest& received) {
        if (app) take(*app, received);
        else waiting.push_back(received);
    });
    if (lock) {
        std::string message;
        if (!server.listen(lock->socketPath(), &message)) {
            log.error("Later starts can't reach this one: " + message);
        }
    }

    OrmivaleApp::Environment environment;
    environment.scanFolderSetting = OrmivaleApp::storedScanFolder;
    app.emplace(std::move(environment));

    take(*app, request);
    setApplicationIcon();
    for (const InstanceRequest& received : waiting) take(*app, received);
    waiting.clear();
    app->openMainWindow();
    return QApplication::exec();
}

// A demo plays in a window of its own, never handed to a running Ormivale: it drives one store
// from its first line. A script that does not parse ends before any window opens.
int runDemoApplication(char* programName, const CommandLine::RunDemo& request) {
    const auto text = DemoScript::readingFile(request.script);
    if (!text) {
        std::cerr << "ormivale: " << text.error() << "\n";
        return CommandLine::cantOpen;
    }
    std::map<std::string, std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (const size_t equals = entry.find('='); equals != std::string_view::npos)
            environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    auto script = DemoScript::parsing(text.value(), request.script, HomeFolder::current().path(), environment);
    if (!script) {
        std::cerr << "ormivale: " << displayName(request.script.path()) << ": " << script.error().description() << "\n";
        return CommandLine::usageError;
    }
    std::optional<XDisplayProbe> probe;
    const auto display = chooseDisplay(probe);
    if (display.missing) {
        std::cerr << "ormivale: there is no display to play the demo on (" << *display.missing << ")\n";
        return CommandLine::cantOpen;
    }

    char** qtArgumentWords = qtArguments(programName, display.platform);
    QApplication application(qtArgumentCount(), qtArgumentWords);
    probe.reset();
    setUpApplication();
    setApplicationIcon();
    OrmivaleApp::Environment appEnvironment;
    appEnvironment.scanFolderSetting = [] { return std::optional<std::string>(); };
    OrmivaleApp app(std::move(appEnvironment));
    app.openMainWindow();
    const auto store = app.explorer().viewStore();
    if (!store) {
        std::cerr << "ormivale: this window can\u2019t play demos\n";
        return CommandLine::cantOpen;
    }

    DemoSession::Options options;
    if (request.frames) options.framesFolder = request.frames->path();
    DemoSession session(std::move(*script), *store, [&app] { return app.explorer().mainWindow(); }, options);
    bool failed = false;
    QObject::connect(&session, &DemoSession::finished, [&] {
        if (!session.error()) return;
        failed = true;
        // A demo runs unattended (a recording, a check under a timeout): it ends at once, with
        // its status, rather than leave a window that someone must close.
        std::cerr << "ormivale: the demo stopped. " << session.error()->description() << "\n";
        QApplication::quit();
    });
    session.start();
    const int status = QApplication::exec();
    // Frames that could not be written leave a recording with gaps: that is no success either.
    return failed || session.framesFailed() ? CommandLine::cantOpen : status;
}

} // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const auto command = CommandLine::parse(arguments, currentFolder());
    return std::visit(
        [&](const auto& request) -> int {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, CommandLine::ShowHelp>) {
                std::cout << CommandLine::usage();
                return finishCommandOutput(std::cout, std::cerr, "ormivale") ? CommandLine::succeeded
                                                                              : CommandLine::cantOpen;
            } else if constexpr (std::is_same_v<Request, CommandLine::ShowVersion>) {
                std::cout << "ormivale " << ORMIVALE_VERSION << "\n";
                return finishCommandOutput(std::cout, std::cerr, "ormivale") ? CommandLine::succeeded
                                                                              : CommandLine::cantOpen;
            } else if constexpr (std::is_same_v<Request, CommandLine::Invalid>) {
                std::cerr << "ormivale: " << request.message << "\n" << CommandLine::usageHint();
                return CommandLine::usageError;
            } else if constexpr (std::is_same_v<Request, CommandLine::GetFolderSize>) {
                return runGetFolderSize(request, std::cout, std::cerr);
            } else if constexpr (std::is_same_v<Request, CommandLine::RunDemo>) {
                return runDemoApplication(argv[0], request);
            } else if constexpr (std::is_same_v<Request, CommandLine::ScanFolder>) {
                if (const auto refusal = refusalOfScanFolder(request.folder)) return *refusal;
                return runApplication(argv[0], {InstanceRequest::Kind::scanFolder, {request.folder}});
            } else {
                // Said here too for whoever started it from a terminal; the window says it as well.
                for (const std::string& other : request.elsewhere)
                    std::cerr << "ormivale: " << CommandLine::notLocalMessage(other) << "\n";
                return runApplication(argv[0], {InstanceRequest::Kind::open, request.items, request.elsewhere});
            }
        },
        command);
}
