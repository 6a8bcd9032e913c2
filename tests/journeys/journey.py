"""What the journeys share: a virtual X server, a temporary home with its own settings file,
cache, runtime folder and Trash, the real program started in it, its windows found with
xdotool, its texts read through the accessibility tree (AT-SPI), input sent as a person would
and screenshots written into the build folder."""

import ctypes
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import urllib.parse

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


class JourneyFailed(Exception):
    pass


class JourneySkipped(Exception):
    """The journey cannot be played here (the reason is the message): it checked nothing."""


def check(condition, message):
    if not condition:
        raise JourneyFailed(message)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls until the predicate returns something true, and returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise JourneyFailed(f"{what} (waited {timeout:g} s)")
        time.sleep(interval)


def run(arguments, **options):
    return subprocess.run(arguments, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)


def preloading(program, library):
    """LD_PRELOAD for `library` in `program`: an instrumented build's AddressSanitizer runtime
    must come first among the loaded libraries, so it goes ahead of the library."""
    listed = subprocess.run(["ldd", program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    for line in listed.splitlines():
        found = re.match(r"\s*libasan\.so\S*\s+=>\s+(\S+)", line)
        if found:
            return f"{found.group(1)} {library}"
    return library


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(window):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW);
    xdotool's windowclose would destroy it under the program instead."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "can't open the display to close a window")
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window)
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window destroyed under a query is an X error; Xlib's own handler would end the journey.
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, error: 0)


class WindowWatch:
    """Whether a window is still mapped, asked of the X server directly: a process started per
    look (xdotool) would take longer than what is measured on a loaded machine."""

    def __init__(self, window):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSetErrorHandler(_ignore_x_errors)
        self.display = self.x11.XOpenDisplay(None)
        check(self.display, "can't open the display to watch a window")
        self.window = int(window)

    def shows(self):
        attributes = _WindowAttributes()
        if not self.x11.XGetWindowAttributes(self.display, self.window, ctypes.byref(attributes)):
            return False  # destroyed
        return attributes.map_state == 2  # IsViewable

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Display:
    """A virtual X server of its own: -displayfd picks a free display number without a race."""

    def __init__(self, size="1280x800"):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise JourneyFailed("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.name

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class Home:
    """A temporary home: its own settings file, cache, runtime folder and Trash."""

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.cache = os.path.join(self.home, ".cache")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(root, "runtime")
        self.bin = os.path.join(root, "bin")
        for folder in (self.config, self.cache, self.data, self.bin):
            os.makedirs(folder, exist_ok=True)
        os.mkdir(self.runtime, 0o700)
        self.opened_log = os.path.join(root, "opened.log")
        # Open ends in xdg-open, and Open on a folder and Show in File Manager (with no file
        # manager on the bus) in the application for folders, the default of this home; these
        # write down the exact bytes of what they were given instead of opening anything.
        for name in ("xdg-open", "journey-files"):
            opener = os.path.join(self.bin, name)
            with open(opener, "w") as script:
                script.write('#!/bin/sh\nprintf "%s\\0" "$@" >>"$JOURNEY_OPENED_LOG"\n')
            os.chmod(opener, 0o755)
        self.applications = os.path.join(self.data, "applications")
        os.makedirs(self.applications)
        self.file_manager_entry = os.path.join(self.applications, "journey-files.desktop")
        with open(self.file_manager_entry, "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Files\nExec=journey-files %F\n"
                        "MimeType=inode/directory;\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as lists:
            lists.write("[Default Applications]\ninode/directory=journey-files.desktop;\n")
        self.env = {
            key: value for key, value in os.environ.items()
            if key not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER")
        }
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": self.cache,
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.runtime,
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "TZ": "UTC",
            "ORMIVALE_LOG": "info",
            "JOURNEY_OPENED_LOG": self.opened_log,
        })

    @property
    def settings_path(self):
        return os.path.join(self.config, "ormivale", "settings.json")

    def settings(self):
        try:
            with open(self.settings_path) as file:
                return json.load(file)
        except FileNotFoundError:
            return {}

    def write_settings(self, values):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w") as file:
            json.dump(values, file)

    def opened(self):
        """The paths xdg-open was given, argument by argument, as bytes (file URLs decoded)."""
        try:
            with open(self.opened_log, "rb") as file:
                items = [item for item in file.read().split(b"\0") if item]
        except FileNotFoundError:
            return []
        return [urllib.parse.unquote_to_bytes(item[len(b"file://"):]) if item.startswith(b"file://") else item
                for item in items]

    @property
    def trash(self):
        return os.path.join(self.data, "Trash")


def write_file(path, size, byte=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(byte * size)


def make_tree(root, folders=40, files_per_folder=60):
    """A generated tree of a few thousand items with sizes that differ, so the map has shapes."""
    for f in range(folders):
        folder = os.path.join(root, f"folder-{f:02d}")
        os.makedirs(folder, exist_ok=True)
        for i in range(files_per_folder):
            write_file(os.path.join(folder, f"file-{i:03d}.dat"), 4096 * (1 + (f * 7 + i * 13) % 23))
    return root


class Accessibility:
    """The accessibility tree of one process, read over AT-SPI."""

    def __init__(self, pid):
        self.pid = pid

    @staticmethod
    def desktop():
        """The desktop with its applications as they are now: the client learns of new ones from
        signals, handled only while its main context runs, and keeps what it learnt in a cache."""
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        return desktop

    def application(self):
        desktop = self.desktop()
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except GLib.Error:
                continue
        return None

    @staticmethod
    def pids():
        desktop = Accessibility.desktop()
        found = []
        for index in range(desktop.get_child_count()):
            try:
                found.append(desktop.get_child_at_index(index).get_process_id())
            except GLib.Error as error:
                found.append(str(error))
        return found

    @staticmethod
    def describe(node):
        role = node.get_role_name()
        name = node.get_name() or ""
        text = ""
        try:
            text_interface = node.get_text_iface()
            if text_interface is not None:
                text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)) or ""
        except GLib.Error:
            pass
        states = node.get_state_set()
        return {
            "node": node, "role": role, "name": name, "text": text,
            "showing": states.contains(Atspi.StateType.SHOWING),
            "enabled": states.contains(Atspi.StateType.ENABLED),
            "checked": states.contains(Atspi.StateType.CHECKED),
            "selected": states.contains(Atspi.StateType.SELECTED),
        }

    def nodes(self, root=None, limit=4000):
        """The nodes below the root (the application), breadth first, as described dicts; what
        does not show is listed but not entered (closed menus, hidden panels)."""
        start = root if root is not None else self.application()
        if start is None:
            return []
        found, queue = [], [start]
        while queue and len(found) < limit:
            node = queue.pop(0)
            try:
                node.clear_cache()
                entry = self.describe(node)
                found.append(entry)
                if not entry["showing"] and node is not start and entry["role"] != "application":
                    continue
                count = node.get_child_count()
                for index in range(min(count, 400)):
                    child = node.get_child_at_index(index)
                    if child is not None:
                        queue.append(child)
            except GLib.Error:
                continue
        return found

    def windows(self):
        app = self.application()
        if app is None:
            return []
        result = []
        for index in range(app.get_child_count()):
            child = app.get_child_at_index(index)
            if child is not None:
                result.append(self.describe(child))
        return result

    def find(self, predicate, root=None):
        return [entry for entry in self.nodes(root) if predicate(entry)]

    def texts(self, root=None):
        """Names and texts of the nodes that show, for matching and for failure messages."""
        return [entry["name"] + (" | " + entry["text"] if entry["text"] and entry["text"] != entry["name"] else "")
                for entry in self.nodes(root) if entry["showing"] and (entry["name"] or entry["text"])]

    @staticmethod
    def extents(node):
        """The node's rectangle on the screen: x, y, width, height."""
        extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
        return extents.x, extents.y, extents.width, extents.height

    @staticmethod
    def center(node):
        extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
        return extents.x + extents.width // 2, extents.y + extents.height // 2


class EventLog:
    """The accessibility events of some types that reach the bus, as a screen reader hears them:
    each with its type, detail, and its source's role, name, whether that reads as focused when
    the event arrives and its object path, by which a screen reader tells one object from another.
    Register before the program starts, so that its bridge sends them."""

    def __init__(self, *types):
        self.types = types
        self.events = []
        self.listener = Atspi.EventListener.new(self._record)
        for kind in types:
            self.listener.register(kind)

    def _record(self, event):
        entry = {"type": event.type, "detail1": event.detail1, "role": "", "name": "", "focused": False, "path": ""}
        try:
            source = event.source
            entry["path"] = source.path
            entry["role"] = source.get_role_name()
            entry["name"] = source.get_name() or ""
            entry["focused"] = source.get_state_set().contains(Atspi.StateType.FOCUSED)
        except GLib.Error:
            pass
        self.events.append(entry)

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def clear(self):
        self.pump()
        self.events.clear()

    def matching(self, predicate):
        self.pump()
        return [event for event in self.events if predicate(event)]

    def wait_for(self, predicate, timeout, what):
        """The events that match, once there is one."""
        try:
            return wait_until(lambda: self.matching(predicate), timeout, "")
        except JourneyFailed:
            heard = [(e["type"], e["role"], e["name"]) for e in self.events][-30:]
            raise JourneyFailed(f"{what} (waited {timeout:g} s); the bus carried {heard}")

    def close(self):
        for kind in self.types:
            self.listener.deregister(kind)


class Journey:
    """One journey: a display, a home, the programs it starts and its screenshots."""

    def __init__(self, name, program, mcp, images):
        self.name = name
        self.program = program
        self.mcp = mcp
        self.images = os.path.join(images, name)
        shutil.rmtree(self.images, ignore_errors=True)
        os.makedirs(self.images)
        self.shot = 0
        self.root = tempfile.mkdtemp(prefix=f"ormivale-journey-{name}-")
        self.home = Home(self.root)
        self.running = []
        self.helpers = []

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def start(self, *arguments, label="ormivale", slow_source=False, closed=(), as_permissions_say=False,
              mounted=None):
        """Starts the program; with slow_source, reading any file whose path holds "slow-source"
        takes a minute, as on a hung mount; the descriptors in `closed` (of 0, 1 and 2) are closed
        in it, as a shell's `>&-` closes them; with as_permissions_say, a folder whose permissions
        refuse the program stays unread even when the journey runs as root; with mounted, a pair
        of a disk image and a folder, the program sees the image mounted on the folder, in a mount
        namespace of its own that goes with it (which takes root)."""
        app = Ormivale(self, list(arguments), label, slow_source, closed, as_permissions_say, mounted)
        self.running.append(app)
        return app

    def screenshot(self, label):
        self.shot += 1
        target = os.path.join(self.images, f"{self.shot:02d}-{label}.png")
        subprocess.run(["import", "-window", "root", target], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return target

    def mcp_session(self, messages, timeout=20):
        """Sends JSON-RPC messages to ormivale-mcp, one a line, and returns the answers by id."""
        text = "".join(json.dumps(message) + "\n" for message in messages)
        done = subprocess.run([self.mcp], input=text.encode(), env=self.home.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        answers = {}
        for line in done.stdout.decode().splitlines():
            if line.strip():
                answer = json.loads(line)
                if "id" in answer:
                    answers[answer["id"]] = answer
        return answers

    def close(self, keep):
        for app in self.running:
            app.kill()
        for helper in self.helpers:
            if helper.poll() is None:
                helper.kill()
            helper.wait()
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)


class Ormivale:
    """One start of the real program in the journey's home."""

    def __init__(self, journey, arguments, label, slow_source=False, closed=(), as_permissions_say=False,
                 mounted=None):
        self.journey = journey
        self.label = label
        self.arguments = arguments
        index = len(journey.running)
        self.log_path = journey.path(f"{index:02d}-{label}.log")
        self.out_path = journey.path(f"{index:02d}-{label}.out")
        self.log = open(self.log_path, "wb")
        self.out = open(self.out_path, "wb")
        self.started = time.monotonic()
        env = dict(journey.home.env)
        if slow_source:
            library = os.environ.get("JOURNEY_SLOW_SOURCE")
            check(library, "JOURNEY_SLOW_SOURCE names no slow-source library")
            env["LD_PRELOAD"] = preloading(journey.program, library)
        def close_descriptors():
            for descriptor in closed:
                os.close(descriptor)
        command = [journey.program, *arguments]
        if as_permissions_say and os.geteuid() == 0:
            # Root reads every folder by the capabilities to override permissions: without them
            # it is refused as anyone else would be. setpriv execs the program in its own process.
            command = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--", *command]
        if mounted:
            # unshare and the shell exec the program, so it keeps their process id.
            image, folder = mounted
            command = ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                       'mount -o loop "$1" "$2" && shift 2 && exec "$@"', "sh", image, folder, *command]
        self.process = subprocess.Popen(command, env=env, stdout=self.out, stderr=self.log, cwd=journey.root,
                                        preexec_fn=close_descriptors if closed else None)
        self.pid = self.process.pid
        self.a11y = Accessibility(self.pid)

    # --- The process ---

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout):
        """The exit status, or a failure when the program still runs after the timeout."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailed(f"{self.label} did not end within {timeout:g} s")

    def kill(self):
        if self.alive():
            self.process.kill()
            self.process.wait(10)

    def stderr(self):
        self.log.flush()
        with open(self.log_path, "rb") as file:
            return file.read().decode(errors="replace")

    def stdout(self):
        self.out.flush()
        with open(self.out_path, "rb") as file:
            return file.read().decode(errors="replace")

    def drawings(self):
        return self.stderr().count("Map drawn")

    def wait_for_drawings(self, count, timeout=30):
        wait_until(lambda: self.drawings() >= count or not self.alive(), timeout,
                   f"{self.label}: the map was not drawn {count} time(s)")
        check(self.alive(), f"{self.label} ended: {self.stderr()[-2000:]}")

    # --- Windows, by xdotool: every condition must hold (--all) ---

    def window_ids(self, title=None):
        arguments = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid)]
        arguments += ["--name", title if title is not None else ".*"]
        done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return [line for line in done.stdout.decode().split() if line]

    def window(self, title=None, timeout=20):
        """The id of a visible window of this process whose title matches the regular expression."""
        found = wait_until(lambda: self.window_ids(title) or (not self.alive() and ["gone"]), timeout,
                           f"{self.label}: no window titled {title!r}; titles: {self.titles()}")
        check(found != ["gone"], f"{self.label} ended before its window {title!r} showed: {self.stderr()[-2000:]}")
        return found[0]

    def titles(self):
        names = []
        for window in self.window_ids():
            done = subprocess.run(["xdotool", "getwindowname", window], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
            names.append(done.stdout.decode().strip())
        return names

    def focus(self, window):
        # Without a window manager nothing raises a window that is clicked or activated.
        subprocess.run(["xdotool", "windowraise", window], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=10)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)

    def key(self, window, *keys):
        if window is not None:
            self.focus(window)
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=10)
            time.sleep(0.1)

    def type(self, window, text):
        if window is not None:
            self.focus(window)
        subprocess.run(["xdotool", "type", "--delay", "10", text], check=True, timeout=30)

    @staticmethod
    def click(x, y, button=1, repeat=1):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=10)
        time.sleep(0.1)
        subprocess.run(["xdotool", "click", "--repeat", str(repeat), str(button)], check=True, timeout=10)
        time.sleep(0.1)

    # --- Texts, through the accessibility tree ---

    def texts(self):
        return self.a11y.texts()

    def wait_for_text(self, pattern, timeout=15, present=True):
        """Waits until a showing node's name or text matches (or, with present=False, none does)."""
        expression = re.compile(pattern)

        def matches():
            texts = self.texts()
            hit = [text for text in texts if expression.search(text)]
            return (hit or None) if present else (not hit)

        try:
            return wait_until(matches, timeout, "")
        except JourneyFailed:
            what = "shows" if present else "still shows"
            raise JourneyFailed(f"{self.label}: no text {what} /{pattern}/; the window reads: {self.texts()[:80]}"
                                f" (accessible applications: {self.a11y.pids()}, this one {self.pid})")

    def node(self, predicate, timeout=15, what="a node"):
        found = wait_until(lambda: self.a11y.find(predicate), timeout, f"{self.label}: no {what}")
        return found[0]

    def click_node(self, predicate, what, button=1, repeat=1):
        entry = self.node(lambda e: e["showing"] and predicate(e), what=what)
        x, y = Accessibility.center(entry["node"])
        self.click(x, y, button, repeat)
        return entry

    def press_in_dialog(self, button):
        """Presses a button of the open dialog or alert through its accessible action."""
        def find():
            for dialog in self.a11y.find(lambda e: e["showing"] and e["role"] in ("dialog", "alert")):
                for entry in self.a11y.nodes(dialog["node"]):
                    if entry["role"] == "push button" and entry["name"].replace("&", "") == button:
                        return entry
            return None
        entry = wait_until(find, 10, f"{self.label}: no dialog with a button {button!r}")
        Atspi.Action.do_action(entry["node"], 0)

    def choose_menu(self, *titles):
        """Clicks through the menu bar as a person would: the menu's title, then each item."""
        for title in titles:
            self.click_node(lambda e, t=title: e["name"] == t and e["role"] in ("menu", "menu item"),
                            f"menu item {title!r}")
            time.sleep(0.2)

    def map_items(self):
        """The map's listed items: name → node."""
        return {e["name"]: e for e in self.a11y.nodes() if e["showing"] and e["role"] in ("list item", "table cell", "tree item", "push button", "unknown") and e["name"]}

    def drop(self, window, path):
        """Drags the path (bytes) from another program's window and drops it on the window, with
        the pointer, as from a file manager. Returns the action the window accepted."""
        source_program = os.environ.get("JOURNEY_DROP_SOURCE")
        check(source_program, "JOURNEY_DROP_SOURCE names no drag source program")
        source = subprocess.Popen([source_program, path], env=self.journey.home.env, stdout=subprocess.PIPE)
        try:
            found = wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(source.pid), "--name", "drag source"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split(), 10, "the drag source did not show")
            subprocess.run(["xdotool", "mousemove", "--window", found[0], "--sync", "40", "40"], check=True, timeout=10)
            time.sleep(0.2)
            subprocess.run(["xdotool", "mousedown", "1"], check=True, timeout=10)
            time.sleep(0.3)
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], stdout=subprocess.PIPE,
                                      check=True).stdout.decode()
            values = dict(line.split("=") for line in geometry.split())
            x = int(values["X"]) + int(values["WIDTH"]) // 2
            y = int(values["Y"]) + int(values["HEIGHT"]) // 2
            start = subprocess.run(["xdotool", "getmouselocation", "--shell"], stdout=subprocess.PIPE,
                                   check=True).stdout.decode()
            here = dict(line.split("=") for line in start.split())
            x0, y0 = int(here["X"]), int(here["Y"])
            for step in range(1, 6):
                subprocess.run(["xdotool", "mousemove", str(x0 + (x - x0) * step // 5), str(y0 + (y - y0) * step // 5)],
                               check=True, timeout=10)
                time.sleep(0.1)
            time.sleep(0.3)
            subprocess.run(["xdotool", "mouseup", "1"], check=True, timeout=10)
            ready, _, _ = select.select([source.stdout], [], [], 10)
            check(ready, "the drag did not end")
            return source.stdout.readline().decode().strip()
        finally:
            self.journey.helpers.append(source)

    def quit(self, window=None, timeout=5):
        """Ctrl+Q, and the seconds from the key until the process ended."""
        status, _, ended = self.quit_measured(window, timeout)
        return status, ended

    def quit_measured(self, window=None, timeout=5):
        """Ctrl+Q; the exit status, and the seconds from the key until the window is no longer
        shown and until the process ended. The clock starts as the key is sent, once the window
        is focused: the time to focus it is not counted."""
        window = window if window is not None else self.window()
        self.focus(window)
        watch = WindowWatch(window)
        try:
            start = time.monotonic()
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True, timeout=10)
            gone = ended = None
            while ended is None:
                now = time.monotonic() - start
                if gone is None and not watch.shows():
                    gone = now
                if self.process.poll() is not None:
                    ended = now
                    gone = now if gone is None else gone
                elif now > timeout:
                    raise JourneyFailed(f"{self.label} did not end within {timeout:g} s")
                else:
                    time.sleep(0.01)
        finally:
            watch.close()
        return self.process.returncode, gone, ended
