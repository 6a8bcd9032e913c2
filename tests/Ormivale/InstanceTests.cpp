/*
 * Covers how a later start of the program finds the running one and passes its request on.
 * InstanceLock decides who holds the folder and sends a request over a socket in it;
 * InstanceServer listens there, runs a check on its own thread, answers, and queues accepted
 * requests for the application's thread. That thread receives them when it processes events, so
 * the tests choose with care when events are served. InstanceRequest is the one-line message that
 * travels between the two.
 */
#include "Ormivale/Instance/InstanceLock.hpp"
#include "Ormivale/Instance/InstanceServer.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <functional>
#include <future>
#include <mutex>

namespace ormivale {
namespace {

using testing::TemporaryFolder;
using Kind = InstanceRequest::Kind;

TEST(InstanceRequestTest, TravelsWithExactBytes) {
    // The paths hold what a line-based text format could break on: a byte that is not UTF-8, a
    // control character, quotes and a line break.
    const std::vector<InstanceRequest> requests{
        {Kind::open, {}},
        {Kind::open, {URL::fileURL("/tmp/a b/\xFF\x01name.ormivale"), URL::fileURL("/srv/", true)}},
        {Kind::scanFolder, {URL::fileURL("/home/ada/Music \"quoted\"\n", true)}},
        {Kind::open, {URL::fileURL("/srv", true)}, {"sftp://host/\"x\"\n", "trash:///"}},
    };
    for (const InstanceRequest& request : requests) {
        const std::string line = request.encoded();
        // The first line break must be the last character, so a break inside a path has to travel
        // escaped.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per request";
        const auto decoded = InstanceRequest::decoded(line);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, request.kind);
        // The sizes must match before the loop indexes both lists.
        ASSERT_EQ(decoded->items.size(), request.items.size());
        for (size_t index = 0; index < request.items.size(); ++index) {
            EXPECT_EQ(decoded->items[index].path(), request.items[index].path());
        }
        EXPECT_EQ(decoded->elsewhere, request.elsewhere);
    }
    // A URL of elsewhere is only named to a person: bytes that are not UTF-8 still travel.
    const auto odd = InstanceRequest::decoded(InstanceRequest{Kind::open, {}, {"sftp://h/\xFF"}}.encoded());
    ASSERT_TRUE(odd);
    // Paths of items keep their bytes, but here the byte FF comes back as U+FFFD.
    EXPECT_EQ(odd->elsewhere, std::vector<std::string>{"sftp://h/\uFFFD"});
}

TEST(InstanceRequestTest, AnythingElseIsRefused) {
    // Besides text that is not a JSON object, these break one rule each: "items" must be present,
    // the request must be a known kind, items must be file URLs without an escaped NUL, and
    // "elsewhere" must be a list of strings. A scanFolder request takes exactly one item and
    // nothing from elsewhere.
    const std::vector<std::string> lines{
        "",
        "not json",
        "[]",
        R"({"request":"open"})",
        R"({"request":"delete","items":[]})",
        R"({"request":"open","items":["/etc/passwd"]})",
        R"({"request":"open","items":[7]})",
        R"({"request":"open","items":["file:///tmp/a%00b"]})",
        R"({"request":"scanFolder","items":[]})",
        R"({"request":"scanFolder","items":["file:///a","file:///b"]})",
        R"({"request":"open","items":[],"elsewhere":"sftp://h/"})",
        R"({"request":"open","items":[],"elsewhere":[7]})",
        R"({"request":"scanFolder","items":["file:///a"],"elsewhere":["sftp://h/"]})",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(InstanceRequest::decoded(line));
    }
}

TEST(InstanceLockTest, FolderPlace) {
    // The runtime folder is used when it is an absolute path. If it is null, empty or relative,
    // the folder falls back to /tmp with the user's number in its name, which keeps users apart.
    EXPECT_EQ(InstanceLock::folderPath("/run/user/1000", 1000), "/run/user/1000/ormivale");
    EXPECT_EQ(InstanceLock::folderPath(nullptr, 1000), "/tmp/ormivale-1000");
    EXPECT_EQ(InstanceLock::folderPath("", 1000), "/tmp/ormivale-1000");
    EXPECT_EQ(InstanceLock::folderPath("relative", 1000), "/tmp/ormivale-1000");
}

TEST(InstanceLockTest, OnlyAPrivateFolderOfThisUserIsUsed) {
    const TemporaryFolder temporary;
    const uid_t me = ::getuid();
    const std::string fresh = temporary / "fresh";
    ASSERT_TRUE(InstanceLock::preparePrivateFolder(fresh, me));
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstanceLock::preparePrivateFolder(fresh, me)) << "an existing private folder";

    const std::string open = temporary / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // The mode is set by a separate chmod because the umask can take bits away from what mkdir is
    // given. With 0755 others may read the folder, and that is enough to refuse it.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    EXPECT_FALSE(InstanceLock::preparePrivateFolder(open, me));

    const std::string link = temporary / "link";
    ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
    // The link leads to the folder accepted above, so it is refused for being a link and not for
    // what it points to.
    EXPECT_FALSE(InstanceLock::preparePrivateFolder(link, me));

    const std::string file = temporary / "file";
    temporary.writeFile("file", "x");
    EXPECT_FALSE(InstanceLock::preparePrivateFolder(file, me));

    // Passing a different user number stands for a foreign folder, since giving a folder to
    // another user takes privileges a test may lack.
    EXPECT_FALSE(InstanceLock::preparePrivateFolder(fresh, me + 1)) << "another user's folder";
}

TEST(InstanceLockTest, OneHolderAtATime) {
    const TemporaryFolder temporary;
    auto first = InstanceLock::acquire(temporary.path());
    // The result has two layers. The outer one says whether the attempt worked at all; the inner
    // pointer is empty when someone else holds the lock, which is not an error.
    ASSERT_TRUE(first);
    ASSERT_TRUE(first.value());
    auto second = InstanceLock::acquire(temporary.path());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.value());
    first.value().reset();
    auto third = InstanceLock::acquire(temporary.path());
    ASSERT_TRUE(third);
    EXPECT_TRUE(third.value()) << "the lock ends with its holder";
}

// Runs the hand-over on another thread while this one serves the server's events.
InstanceLock::HandOver handOverServed(const std::string& socket, const InstanceRequest& request,
                                      std::chrono::milliseconds patience) {
    // The launch policy matters: a deferred task would never report ready, and the loop below
    // would not end. Capturing by reference holds because get() waits for the task before this
    // function returns.
    auto result = std::async(std::launch::async, [&] { return InstanceLock::handOver(socket, request, patience); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return result.get();
}

TEST(InstanceServerTest, HandsRequestsToTheRunningApplication) {
    const TemporaryFolder temporary;
    const std::string socket = InstanceLock::socketPath(temporary.path());
    // A socket left by an application that ended is replaced.
    temporary.writeFile("instance", "stale");

    // Guards `checked`, which the server's thread fills and this thread reads. `received` needs no
    // lock, as it is filled on this thread while events are served.
    std::mutex checking; // the check runs on the server's thread
    std::vector<InstanceRequest> checked;
    std::vector<InstanceRequest> received;
    // The first function decides the answer a client gets, and the second is called for requests
    // the first let through. Here files to open pass and folder scans don't.
    InstanceServer server(
        [&](const InstanceRequest& request) {
            const std::lock_guard lock(checking);
            checked.push_back(request);
            return request.kind == Kind::open;
        },
        [&](const InstanceRequest& request) { received.push_back(request); });
    std::string message;
    ASSERT_TRUE(server.listen(socket, &message)) << message;
    struct stat status {};
    ASSERT_EQ(::stat(socket.c_str(), &status), 0);
    // The mask 077 covers all rights of the group and of others; none may be set.
    EXPECT_EQ(status.st_mode & 077, 0u) << "only this user may connect";

    const InstanceRequest open{Kind::open, {URL::fileURL("/home/ada/Music", true)}};
    const InstanceRequest scan{Kind::scanFolder, {URL::fileURL("/home/ada/notes.txt")}};
    EXPECT_EQ(handOverServed(socket, open, std::chrono::seconds(5)), InstanceLock::HandOver::accepted);
    EXPECT_EQ(handOverServed(socket, scan, std::chrono::seconds(5)), InstanceLock::HandOver::refused);
    {
        const std::lock_guard lock(checking);
        EXPECT_EQ(checked, (std::vector<InstanceRequest>{open, scan}));
    }
    // Only what was taken reaches the application.
    QCoreApplication::processEvents();
    // The refused scan was checked but must not show up here.
    EXPECT_EQ(received, std::vector<InstanceRequest>{open});
}

// The answer never waits for the application's thread: a later start is answered while that
// thread is busy, and the request reaches it once it turns to its events again.
TEST(InstanceServerTest, AnswersWhileTheApplicationIsBusy) {
    const TemporaryFolder temporary;
    const std::string socket = InstanceLock::socketPath(temporary.path());
    std::vector<InstanceRequest> received;
    InstanceServer server([](const InstanceRequest&) { return true; },
                          [&](const InstanceRequest& request) { received.push_back(request); });
    ASSERT_TRUE(server.listen(socket, nullptr));

    // A connection that never speaks holds up no one else.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte copies the terminating NUL, so the path must be shorter than sun_path.
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // This thread serves no events while the later starts wait for their answers.
    const InstanceRequest first{Kind::open, {URL::fileURL("/home/ada/Music", true)}};
    const InstanceRequest second{Kind::scanFolder, {URL::fileURL("/home/ada/Photos", true)}};
    // handOver is called directly here and not through handOverServed. It blocks this thread until
    // the answer comes, so an answer that needed this thread's events would end in noAnswer after
    // five seconds.
    EXPECT_EQ(InstanceLock::handOver(socket, first, std::chrono::seconds(5)), InstanceLock::HandOver::accepted);
    EXPECT_EQ(InstanceLock::handOver(socket, second, std::chrono::seconds(5)), InstanceLock::HandOver::accepted);
    // Both requests are accepted by now but still queued for this thread.
    EXPECT_TRUE(received.empty());
    ::close(silent);

    QCoreApplication::processEvents();
    // One round of events delivers both, in the order they were sent.
    EXPECT_EQ(received, (std::vector<InstanceRequest>{first, second}));
}

// A process out of descriptors cannot take a waiting connection, which keeps the socket
// readable: the listener waits a while before it tries again, rather than waking at once again
// and again, and takes the connection once descriptors are free.
TEST(InstanceServerTest, OutOfDescriptorsTheListenerWaitsAndThenAnswers) {
    const TemporaryFolder temporary;
    const std::string socket = InstanceLock::socketPath(temporary.path());
    InstanceServer server([](const InstanceRequest&) { return true; }, [](const InstanceRequest&) {});
    ASSERT_TRUE(server.listen(socket, nullptr));

    // Created before the descriptors run out, because socket() would fail afterwards.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);

    // One start is answered first: the instrumented build checks a type the listener meets for
    // the first time through a descriptor of its own, which it could not get later.
    const InstanceRequest open{Kind::open, {URL::fileURL("/home/ada/Music", true)}};
    ASSERT_EQ(InstanceLock::handOver(socket, open, std::chrono::seconds(5)), InstanceLock::HandOver::accepted);

    // Every descriptor the (lowered) limit allows is taken, until `freed` gives them back.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    std::vector<int> taken;
    // May run twice, once in the middle of the test and once at its end. Clearing the list keeps
    // the second run from closing numbers that have been given out again since.
    const auto freed = [&] {
        for (const int copy : taken) ::close(copy);
        taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &original);
    };
    // Declared after the server, the list and the limit, so it runs before they are destroyed: the
    // variables the function refers to still exist, and the server shuts down with descriptors
    // available.
    struct AtTheEnd {
        std::function<void()> run;
        ~AtTheEnd() { run(); }
    } const freedAtTheEnd{freed}; // also when an assertion ends the test early
    rlimit lowered = original;
    // Keeps the number of copies small. If client is 12, the limit becomes 76 and descriptors 0 to
    // 75 can exist. The minimum keeps the new limit from exceeding the original one.
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, rlim_t(client) + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int copy; (copy = ::dup(client)) >= 0;) taken.push_back(copy);
    // EMFILE means the process has reached its own limit. Another error would mean that the
    // copying stopped for a different reason.
    ASSERT_EQ(errno, EMFILE);

    // Connecting needs no new descriptor in this process. The connection waits in the socket's
    // queue until the listener can accept it.
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string request = open.encoded();
    // The request is buffered in the connection before anyone has accepted it. MSG_NOSIGNAL turns
    // a closed peer into an error return instead of a signal that ends the process.
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    const size_t before = server.wakeups();
    ::usleep(300'000);
    // Over 300 ms, ten wakeups mean one every 30 ms on average. A listener that retried without a
    // pause would go far beyond that.
    const size_t woken = server.wakeups() - before;

    // Comes before the checks that follow, since the listener needs a free descriptor to accept
    // the waiting client.
    freed();
    EXPECT_LE(woken, 10u) << "the listener woke again and again while it could take nothing";

    pollfd answer{client, POLLIN, 0};
    ASSERT_EQ(::poll(&answer, 1, 5000), 1) << "the waiting start got no answer once descriptors were free";
    char reply[32] = {};
    // A failed recv returns -1, which is raised to 0 so that it gives an empty string and a failed
    // comparison rather than an enormous length.
    EXPECT_EQ(std::string(reply, size_t(std::max<ssize_t>(0, ::recv(client, reply, sizeof reply, 0)))), "accepted\n");
    ::close(client);
}

TEST(InstanceServerTest, NoApplicationListeningGivesNoAnswer) {
    const TemporaryFolder temporary;
    // The folder is empty, so there is no socket to connect to.
    EXPECT_EQ(InstanceLock::handOver(InstanceLock::socketPath(temporary.path()), {}, std::chrono::milliseconds(100)),
              InstanceLock::HandOver::noAnswer);
    // At 201 characters the path doesn't fit a Unix socket address, which holds 108 bytes on
    // Linux. It must count as no answer and not be cut to a different path.
    const std::string tooLong = "/" + std::string(200, 'x');
    EXPECT_EQ(InstanceLock::handOver(tooLong, {}, std::chrono::milliseconds(10)), InstanceLock::HandOver::noAnswer);
}

} // namespace
} // namespace ormivale
