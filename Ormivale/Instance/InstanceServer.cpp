/*
 * Listens on a local socket for requests from later starts and passes the accepted ones to a
 * handler. One background thread polls the listening socket, an eventfd that ends it, and the open
 * connections. Each connection brings one request line, gets "accepted" or "refused", and is
 * closed. The check runs on that background thread, while the handler runs later on the thread of
 * the server object, so the reply is sent without waiting for the handler. `listen` sets
 * everything up and starts the thread; destroying the listener wakes and joins it.
 */
#include "Ormivale/Instance/InstanceServer.hpp"

#include "Ormivale/Instance/InstanceRequest.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

const Log instanceLog("SingleInstance");

using SteadyClock = std::chrono::steady_clock;

// A request is a short line; anything longer is not from us.
constexpr size_t requestByteLimit = 1 << 20;
// A later start writes its request at once; a connection that says nothing is let go.
constexpr std::chrono::seconds requestPatience(10);
// While the process is out of descriptors a waiting connection keeps the socket readable: the
// listener stops watching it for a while, longer each time, and the connection waits its turn.
constexpr std::chrono::milliseconds firstAcceptPause(50);
constexpr std::chrono::milliseconds longestAcceptPause(1000);

// The kernel supplies the peer's user id, not the peer itself. A failed query counts as another
// user.
bool isFromThisUser(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::getuid();
}

// Owns its descriptor only by convention: `serve` closes it when the entry is dropped. A zero
// deadline marks an entry to be dropped at the end of the current pass.
struct Connection {
    int descriptor;
    std::string received;
    SteadyClock::time_point deadline;
};

} // namespace

// Holds the descriptors, the thread and the accept pause. Once the thread runs, only it touches
// the pause fields, so they need no lock; `wakeups` is atomic because it is read from outside. A
// zero `acceptPausedUntil` means that accepting is not paused.
struct InstanceServer::Listener {
    int socket = -1;
    int wake = -1;
    std::jthread thread;
    std::atomic<size_t> wakeups{0};
    SteadyClock::time_point acceptPausedUntil{};
    std::chrono::milliseconds acceptPause{0};

    // The write makes the eventfd readable, which ends `serve`. The descriptors are closed only
    // after the join, as the thread polls them until then. If setup failed before the thread
    // started, there is nothing to join and just the closing remains.
    ~Listener() {
        if (thread.joinable()) {
            const uint64_t one = 1;
            while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {}
            thread.join();
        }
        if (socket >= 0) ::close(socket);
        if (wake >= 0) ::close(wake);
    }

    // Serves every connection until woken; `answer` decides each request.
    void serve(const std::function<bool(const InstanceRequest&)>& answer) {
        std::vector<Connection> connections;
        while (true) {
            const bool paused = acceptPausedUntil != SteadyClock::time_point{};
            // A negative descriptor is left out of the poll.
            std::vector<pollfd> waiting{{wake, POLLIN, 0}, {paused ? -1 : socket, POLLIN, 0}};
            // The poll may sleep no longer than the earliest of the pause's end and the
            // connections' deadlines; with neither, it waits without limit.
            auto nearest = paused ? acceptPausedUntil : SteadyClock::time_point::max();
            for (const Connection& connection : connections) {
                waiting.push_back({connection.descriptor, POLLIN, 0});
                nearest = std::min(nearest, connection.deadline);
            }
            int timeout = -1;
            if (nearest != SteadyClock::time_point::max()) {
                // Rounding up matters: 0.4 ms left would round down to a timeout of 0, and the
                // loop would spin until the deadline.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - SteadyClock::now());
                timeout = int(std::clamp<int64_t>(left.count(), 0, 60'000));
            }
            // After EINTR the `revents` fields are still zero, so the pass goes on and only
            // handles what has run out of time.
            if (::poll(waiting.data(), waiting.size(), timeout) < 0 && errno != EINTR) {
                instanceLog.error("Later starts can't reach this one any more: " + std::string(std::strerror(errno)));
                break;
            }
            wakeups.fetch_add(1, std::memory_order_relaxed);
            if (waiting[0].revents != 0) break;
            // `accept` below appends connections that have no entry in `waiting`. With 2
            // connections polled and 1 accepted, `waiting` has 4 entries for 3 connections, so the
            // loop must stop at the old count.
            const size_t polled = connections.size();
            const auto now = SteadyClock::now();
            if (paused && now >= acceptPausedUntil) acceptPausedUntil = {};
            // While paused the socket was not polled, so when the pause ends an accept is tried
            // without knowing whether anyone waits. The socket doesn't block, so an empty queue
            // does no harm.
            if ((waiting[1].revents & POLLIN) || (paused && acceptPausedUntil == SteadyClock::time_point{}))
                accept(connections);
            for (size_t index = 0; index < polled; ++index) {
                const short events = waiting[index + 2].revents;
                // Finished connections are only marked here; erasing them inside the loop would
                // shift the indices away from their poll entries.
                if (events != 0 && !read(connections[index], answer)) connections[index].deadline = {};
                if (now >= connections[index].deadline) connections[index].deadline = {};
            }
            std::erase_if(connections, [](const Connection& connection) {
                if (connection.deadline != SteadyClock::time_point{}) return false;
                ::close(connection.descriptor);
                return true;
            });
        }
        for (const Connection& connection : connections) ::close(connection.descriptor);
    }

    // Takes waiting connections until the queue is empty or descriptors run out.
    void accept(std::vector<Connection>& connections) {
        while (true) {
            const int descriptor = ::accept4(socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
                // A pause of zero means this is the first failure since the last success, so a
                // long shortage is logged once.
                if (acceptPause == std::chrono::milliseconds(0)) {
                    instanceLog.error("Out of descriptors: later starts wait until some are free (" +
                              std::string(std::strerror(errno)) + ")");
                }
                // The first failure gives 0 * 2, raised to 50 ms; further ones give 100, 200, 400
                // and 800, then stay at 1000.
                acceptPause = std::clamp(acceptPause * 2, firstAcceptPause, longestAcceptPause);
                acceptPausedUntil = SteadyClock::now() + acceptPause;
                return;
            }
            // Usually EAGAIN, the queue being empty. After another error the next poll reports the
            // socket again if something still waits.
            if (descriptor < 0) return;
            acceptPause = std::chrono::milliseconds(0);
            if (!isFromThisUser(descriptor)) {
                instanceLog.error("A process of another user tried to reach this application; it was turned away");
                ::close(descriptor);
                continue;
            }
            // The deadline is set once and not moved by arriving bytes, so a slow sender can't
            // hold its place for longer.
            connections.push_back({descriptor, {}, SteadyClock::now() + requestPatience});
        }
    }

    // False once the connection is done with.
    static bool read(Connection& connection, const std::function<bool(const InstanceRequest&)>& answer) {
        char buffer[4096];
        while (true) {
            const ssize_t count = ::recv(connection.descriptor, buffer, sizeof buffer, 0);
            if (count < 0 && errno == EINTR) continue;
            // No more bytes for now: the connection stays and keeps what it has received for the
            // next pass.
            if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (count == 0) return false;
            connection.received.append(buffer, size_t(count));
            const size_t end = connection.received.find('\n');
            if (end == std::string::npos) {
                // The limit applies to bytes without a line end; going over it closes the
                // connection without a reply.
                if (connection.received.size() > requestByteLimit) return false;
                continue;
            }
            // Only the first line counts; bytes after it are ignored, as the connection closes
            // after one reply.
            const auto request = InstanceRequest::decoded(std::string_view(connection.received).substr(0, end + 1));
            if (!request) instanceLog.error("A later start sent a request this version does not understand");
            // `answer` is not called for a request that couldn't be decoded; such a request is
            // refused like one the check turns down.
            const char* reply = request && answer(*request) ? "accepted\n" : "refused\n";
            ::send(connection.descriptor, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
            return false;
        }
    }
};

InstanceServer::InstanceServer(Check check, Handler handler, QObject* parent)
    : QObject(parent), check_(std::move(check)), handler_(std::move(handler)) {}

InstanceServer::~InstanceServer() = default;

// Zero until `listen` has succeeded. The number is a plain count that orders no other data, so
// relaxed access is enough.
size_t InstanceServer::wakeups() const { return listener_ ? listener_->wakeups.load(std::memory_order_relaxed) : 0; }

bool InstanceServer::listen(const std::string& socketPath, std::string* message) {
    const auto fail = [&](const std::string& what) {
        if (message) *message = what + ": " + std::strerror(errno);
        return false;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        // `fail` builds its message from errno, and no system call has set it here.
        errno = ENAMETOOLONG;
        return fail(socketPath);
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Owned locally until all steps succeed, so each early return closes whatever was opened.
    auto listener = std::make_unique<Listener>();
    listener->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener->socket < 0) return fail("socket");
    listener->wake = ::eventfd(0, EFD_CLOEXEC);
    if (listener->wake < 0) return fail("eventfd");
    // The folder is private to this user and the caller holds the lock: whatever is at the
    // path was left by a process that ended.
    if (::unlink(socketPath.c_str()) != 0 && errno != ENOENT) return fail(socketPath);
    if (::bind(listener->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(socketPath);
    // The mode is narrowed before `listen`, as nobody can connect to the socket until then.
    if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener->socket, SOMAXCONN) != 0) return fail(socketPath);

    // The thread ends before this object does. A taken request crosses to this object's thread
    // as a queued call, which Qt drops should the object be gone by then.
    listener->thread = std::jthread([this, listener = listener.get(), check = check_] {
        listener->serve([&](const InstanceRequest& request) {
            if (!check(request)) return false;
            QMetaObject::invokeMethod(this, [this, request] { handler_(request); }, Qt::QueuedConnection);
            return true;
        });
    });
    listener_ = std::move(listener);
    return true;
}

} // namespace ormivale
