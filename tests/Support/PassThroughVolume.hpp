#pragma once

#include <sys/types.h>

#include <string>

namespace ormivale::testing {

// A FUSE file system of the test's own, mounted at `folder`, that passes every request through to
// the folder `backing` and shows every entry as owned by `shownOwner` (and its group), with the
// modes the entry really has. It is mounted with `default_permissions` and `allow_other`, so that
// the kernel checks those shown owners and modes for every user, as it does for sshfs mounted
// without id mapping: a user other than `shownOwner` may make files in a folder shown as 0777 but
// may not open a folder of mode 0700 that the user just made. The requests are served, as root,
// from a thread of this process, until the process ends: call it inside `PrivateMounts::run`,
// whose mounts vanish with its process, and touch the volume only from processes forked from it
// or from its own thread that calls this. False (errno set) when this machine lets no process use
// FUSE.
bool mountPassThroughVolume(const std::string& backing, const std::string& folder, uid_t shownOwner);

} // namespace ormivale::testing
