#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "Ormivale/Instance/InstanceRequest.hpp"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace ormivale {

// One running application per user. The first start takes a lock in a private runtime folder
// and listens beside it; a later start finds the lock taken and hands its request to the
// holder over the socket.
class InstanceLock {
public:
    // The lock's folder: "ormivale" in $XDG_RUNTIME_DIR when that is an absolute path, else
    // "/tmp/ormivale-UID".
    static std::string folderPath(const char* xdgRuntimeDir, uid_t uid);
    // Makes the folder with mode 0700, or checks one already there: a real folder (not a link)
    // of this user that no one else may enter. The message says why it cannot be used.
    static Expected<Done, std::string> preparePrivateFolder(const std::string& path, uid_t uid);

    // Takes the lock in `folder`; none when another start holds it. The lock lasts as long as
    // the returned object (and ends with the process).
    static Expected<std::optional<InstanceLock>, std::string> acquire(const std::string& folder);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Where the holder listens.
    const std::string& socketPath() const { return socketPath_; }
    static std::string socketPath(const std::string& folder) { return folder + "/instance"; }

    enum class HandOver { accepted, refused, noAnswer };
    // Gives the request to the holder of the lock, trying to connect until `patience` runs out
    // (the holder may still be starting).
    static HandOver handOver(const std::string& socketPath, const InstanceRequest& request,
                             std::chrono::milliseconds patience);

private:
    InstanceLock(int descriptor, std::string socketPath) : descriptor_(descriptor), socketPath_(std::move(socketPath)) {}
    int descriptor_ = -1;
    std::string socketPath_;
};

} // namespace ormivale
