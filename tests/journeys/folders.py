"""Folders for the journeys and the benchmarks that need no display: deep chains, and what a
process watches of them."""

import os


def folder_chain(root, depth):
    """One folder inside the other, depth deep: far past what one path can name."""
    os.makedirs(root)
    folder = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d", dir_fd=folder)
        inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
        os.close(folder)
        folder = inner
    os.close(folder)
    return root


def inotify_watches(pid):
    """The most watches any inotify descriptor of the process holds."""
    most = 0
    try:
        names = os.listdir(f"/proc/{pid}/fd")
    except OSError:  # the process ended
        return 0
    for name in names:
        try:
            if os.readlink(f"/proc/{pid}/fd/{name}") == "anon_inode:inotify":
                with open(f"/proc/{pid}/fdinfo/{name}", "rb") as info:
                    most = max(most, info.read().count(b"inotify wd:"))
        except OSError:
            continue
    return most
