/*
 * Lets one process per user hold a lock file and lets later starts pass their request to that
 * process. A start prepares the private folder, then calls `acquire`; an empty optional tells it
 * that another process holds the lock, and `handOver` is the way to reach that one. The lock lives
 * in an open descriptor, so closing the descriptor gives it up, while the file itself stays on
 * disk. Talking to the holder means one connection, one request line and one reply line.
 */
#include "Ormivale/Instance/InstanceLock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace ormivale {
namespace {

std::string systemMessage(const std::string& what, int error) { return what + ": " + std::strerror(error); }

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// `send` may take only part of the bytes, so what went out is cut off the front until nothing is
// left. MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
// process.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The reply line, or none when the holder closed or said nothing in time.
std::optional<std::string> readReply(int descriptor, std::chrono::milliseconds patience) {
    std::string reply;
    // One deadline covers the whole reply, so a peer that sends single bytes can't stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The size is tested before each read of up to 512 bytes, so a reply without a line end stops
    // growing at 4607 bytes at most (4095 + 512).
    while (reply.find('\n') == std::string::npos && reply.size() < 4096) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd waiting{descriptor, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[512];
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        reply.append(buffer, static_cast<size_t>(count));
    }
    const auto end = reply.find('\n');
    if (end == std::string::npos) return std::nullopt;
    return reply.substr(0, end);
}

} // namespace

std::string InstanceLock::folderPath(const char* xdgRuntimeDir, uid_t uid) {
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') return std::string(xdgRuntimeDir) + "/ormivale";
    return "/tmp/ormivale-" + std::to_string(uid);
}

Expected<Done, std::string> InstanceLock::preparePrivateFolder(const std::string& path, uid_t uid) {
    // A folder that is already there is no failure here; the checks below apply to it and to a new
    // one alike.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected(systemMessage(path, errno));
    struct stat status {};
    // `lstat` looks at the item itself, so a link to a folder fails the next test.
    if (::lstat(path.c_str(), &status) != 0) return Unexpected(systemMessage(path, errno));
    if (!S_ISDIR(status.st_mode)) return Unexpected(path + " is not a folder");
    if (status.st_uid != uid) return Unexpected(path + " belongs to another user");
    // The mask holds the group's and others' bits: 0750 leaves 050 and is refused, 0700 leaves 0
    // and passes.
    if ((status.st_mode & 077) != 0) return Unexpected(path + " may be entered by other users");
    return Done{};
}

Expected<std::optional<InstanceLock>, std::string> InstanceLock::acquire(const std::string& folder) {
    const std::string path = folder + "/instance.lock";
    // O_CLOEXEC keeps the descriptor out of programs this process starts, which could otherwise
    // hold the lock after it ends. O_NOFOLLOW makes a link at this path an error.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return Unexpected(systemMessage(path, errno));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // `close` may change errno, so the reason is saved first.
        const int error = errno;
        ::close(descriptor);
        // Held by someone else is a normal outcome, an empty optional; the error side is for real
        // failures.
        if (error == EWOULDBLOCK) return std::optional<InstanceLock>();
        return Unexpected(systemMessage(path, error));
    }
    return std::optional<InstanceLock>(InstanceLock(descriptor, socketPath(folder)));
}

// The source is left with -1, so its destructor doesn't close the descriptor and drop the lock
// that has moved here.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), socketPath_(std::move(other.socketPath_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // A lock this object already held is released before it takes over the other one.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        socketPath_ = std::move(other.socketPath_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

InstanceLock::HandOver InstanceLock::handOver(const std::string& socketPath, const InstanceRequest& request,
                                              std::chrono::milliseconds patience) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its ending null byte, so one that exactly fills `sun_path` is too
    // long as well.
    if (socketPath.size() >= sizeof address.sun_path) return HandOver::noAnswer;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        // Each try uses a new socket, as the state of a socket after a failed `connect` is not
        // specified.
        Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (connection.get() < 0) return HandOver::noAnswer;
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Once connected there is no second try, so a request is not sent twice.
            if (!writeAll(connection.get(), request.encoded())) return HandOver::noAnswer;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The reply gets at least two seconds even if connecting used up the patience: with
            // 300 ms left the wait is 2000 ms, so the whole call can outlast `patience`.
            const auto reply = readReply(connection.get(), std::max(left, std::chrono::milliseconds(2000)));
            if (!reply) return HandOver::noAnswer;
            return *reply == "accepted" ? HandOver::accepted : HandOver::refused;
        }
        if (std::chrono::steady_clock::now() >= deadline) return HandOver::noAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace ormivale
