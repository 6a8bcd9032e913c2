"""The journeys a person takes on the first day, each against the real program."""

import os
import re
import shutil
import struct
import subprocess
import time
import zlib

from folders import folder_chain, inotify_watches
from journey import Accessibility, JourneyFailed, check, close_window, make_tree, wait_until, write_file

# A generous bound for "ends at once": the point is that nothing hangs (the slow source blocks
# for a minute). Quitting during a scan of /usr took 3.0 s once with eight tests running beside.
QUIT_BOUND = 10.0
# How long the window may take to answer a key while a preview loads.
ANSWER_BOUND = 3.0


def is_window(entry):
    return entry["role"] in ("frame", "window", "dialog", "alert", "file chooser")


def map_item(app, name):
    """The map's listed item named `name` (its accessible name starts with the file name)."""
    return app.node(lambda e: e["showing"] and e["role"] == "list item" and
                    e["name"].startswith(name), what=f"map item {name!r}")


def lock(app, window, name):
    """Clicks the item on the map, which locks the selection on it (a click on another item while
    one is locked first unlocks, so a second click may be needed)."""
    app.focus(window)
    for _ in range(2):
        x, y = Accessibility.center(map_item(app, name)["node"])
        app.click(x, y)
        try:
            wait_until(lambda: map_item(app, name)["selected"], 2, "")
            return
        except JourneyFailed:
            continue
    raise JourneyFailed(f"clicking {name} on the map did not select it")


def file_dialog_field(app):
    """The file name field of the open file dialog."""
    return app.node(lambda e: e["showing"] and e["role"] in ("text", "entry", "editbar") and
                    re.search(r"[Ff]ile ?name|Name", e["name"] or ""), what="the file dialog's name field")


def answer_file_dialog(app, title_pattern, path):
    """Types a path into the file dialog whose title matches, and confirms."""
    dialog = app.window(title_pattern)
    app.key(dialog, "ctrl+a")
    app.type(None, path)
    app.key(None, "Return")
    wait_until(lambda: not app.window_ids(title_pattern), 10, f"the dialog {title_pattern!r} did not close")


def mcp_messages(*calls):
    messages = [
        {"jsonrpc": "2.0", "id": 0, "method": "initialize",
         "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                    "clientInfo": {"name": "journey", "version": "1"}}},
        {"jsonrpc": "2.0", "method": "notifications/initialized"},
    ]
    for index, (method, params) in enumerate(calls, start=1):
        messages.append({"jsonrpc": "2.0", "id": index, "method": method, "params": params})
    return messages


def tool_text(answer):
    check("result" in answer, f"the assistant server answered with an error: {answer}")
    return "".join(part.get("text", "") for part in answer["result"].get("content", []))


# --- Scan, save, quit; reopen; compare; the assistant server ---------------------------------

def expect_opened(app, name):
    """The window of a saved scan of the folder `name`, or the failure its alert tells."""
    def outcome():
        if app.window_ids(f"^{re.escape(name)}( |$)"):
            return "opened"
        return next((text for text in app.texts() if "Couldn’t" in text or "can’t" in text), None)
    said = wait_until(outcome, 20, f"{app.label}: no window shows {name}; titles: {app.titles()}")
    if said != "opened":
        texts = app.texts()
        start = texts.index(said) if said in texts else 0
        raise JourneyFailed(f"{app.label}: the saved scan did not open: {' / '.join(texts[start:start + 3])}")
    return app.window(f"^{re.escape(name)}( |$)")


def save_reopen_compare(journey):
    tree = make_tree(journey.path("Projects"))
    app = journey.start(tree)
    window = app.window("^Projects( |$)")
    app.wait_for_drawings(1)
    journey.screenshot("scanned")

    # Save Scan… suggests a name that already ends in .ormivale, beside nothing hidden.
    saved = journey.path("Projects.ormivale")
    app.key(window, "ctrl+s")
    app.window("Save")
    journey.screenshot("save-panel")
    suggested = file_dialog_field(app)["text"]
    check(suggested == "Projects.ormivale", f"Save Scan… suggested {suggested!r}, not 'Projects.ormivale'")
    answer_file_dialog(app, "Save", saved)
    wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, 15, "the scan was not saved")
    status, _ = app.quit(window, timeout=10)
    check(status == 0, f"quitting ended with status {status}")

    # A second start with the saved file shows it.
    reopened = journey.start(saved, label="reopened")
    window = expect_opened(reopened, "Projects")
    reopened.wait_for_drawings(1)
    reopened.wait_for_text(r"^Map of Projects")
    check(not [t for t in reopened.texts() if "Couldn’t" in t], f"reopening shows a failure: {reopened.texts()[:40]}")
    journey.screenshot("reopened")
    reopened.quit(window)

    # The folder changes; comparing its new scan with the saved one shows the change.
    write_file(os.path.join(tree, "folder-00", "arrived.bin"), 6_000_000)
    shutil.rmtree(os.path.join(tree, "folder-39"))
    live = journey.start(tree, label="compare")
    window = live.window("^Projects( |$)")
    live.wait_for_drawings(1)
    live.key(window, "ctrl+alt+o")
    answer_file_dialog(live, "Compare|Open|Saved", saved)
    live.wait_for_text(r"^Changes$")
    journey.screenshot("comparing")
    live.quit(window)

    # The same with a real folder that has links, odd names and many kinds, where present.
    if os.path.isdir("/usr/include"):
        system_saved = journey.path("include.ormivale")
        script = journey.path("include.demo")
        with open(script, "w") as file:
            file.write(f"scan /usr/include\nwait-for-scan\nsave-scan {system_saved}\nquit\n")
        demo = journey.start("--demo", script, label="save-include")
        check(demo.wait(120) == 0, f"saving a scan of /usr/include failed: {demo.stderr()[-1500:]}")
        opened = journey.start(system_saved, label="reopen-include")
        window = expect_opened(opened, "include")
        opened.wait_for_drawings(1)
        opened.wait_for_text(r"^Map of include")
        check(not [t for t in opened.texts() if "Couldn’t" in t],
              f"reopening the scan of /usr/include shows a failure: {opened.texts()[:40]}")
        journey.screenshot("reopened-include")
        opened.quit(window)

    # The assistant server lists the saved scan and answers about it.
    journey.home.write_settings({**journey.home.settings(), "areAIAssistantsAllowed": True})
    answers = journey.mcp_session(mcp_messages(
        ("tools/call", {"name": "find_saved_scans", "arguments": {}}),
        ("tools/call", {"name": "largest_files", "arguments": {"scan": saved, "limit": 5}})))
    listed = tool_text(answers.get(1, {}))
    check("Projects.ormivale" in listed, f"find_saved_scans does not list Projects.ormivale: {listed[:800]}")
    answered = tool_text(answers.get(2, {}))
    check("folder-" in answered and "file-" in answered,
          f"largest_files says nothing of the scan's files: {answered[:800]}")


# --- Settings kept across launches -----------------------------------------------------------

def deep_tree(root):
    """Four levels deep: a/b/c/d.bin, beside a file at each level."""
    write_file(os.path.join(root, "a", "b", "c", "d.bin"), 2_000_000)
    write_file(os.path.join(root, "a", "b", "b.bin"), 1_000_000)
    write_file(os.path.join(root, "a", "a.bin"), 1_000_000)
    write_file(os.path.join(root, "top.bin"), 1_000_000)
    return root


def levels_and_kept_settings(journey):
    tree = deep_tree(journey.path("Deep"))
    app = journey.start(tree)
    window = app.window("^Deep( |$)")
    app.wait_for_drawings(1)
    # A first launch shows the hint and no largest-files list.
    app.wait_for_text("Click to lock the selection")
    check(not [t for t in app.texts() if t.startswith("Largest files")], "the largest-files list shows at first launch")

    # Settings: "Levels in a new scan:" to 2 levels, chosen with the keyboard as a person would.
    app.key(window, "ctrl+comma")
    settings = app.window("^Settings$")
    combo = app.click_node(lambda e: e["role"] == "combo box", "the levels choice")
    app.click_node(lambda e: e["name"] == "2 levels" and e["role"] in ("list item", "menu item", "table cell"),
                   "the choice '2 levels'")
    journey.screenshot("settings")
    wait_until(lambda: journey.home.settings().get("defaultDisplayDepth") == 2, 5,
               f"the settings file did not take 2 levels: {journey.home.settings()}")
    del combo, settings

    # Show the largest files and lock a selection: both are kept.
    app.key(window, "ctrl+alt+i")
    app.wait_for_text("^Largest files")
    lock(app, window, "top.bin")
    app.wait_for_text("Click to lock the selection", present=False)
    journey.screenshot("locked-and-largest")
    status, _ = app.quit(window)
    check(status == 0, f"quitting ended with status {status}")
    kept = journey.home.settings()
    check(kept.get("isShowingLargestItems") is True and kept.get("hasLockedSelection") is True,
          f"the settings file does not keep the list and the lock: {kept}")

    # A new launch: the list shows, the hint does not.
    again = journey.start(tree, label="again")
    window = again.window("^Deep( |$)")
    again.wait_for_drawings(1)
    again.wait_for_text("^Largest files")
    check(not [t for t in again.texts() if "Click to lock the selection" in t], "the hint came back")
    journey.screenshot("second-launch")
    again.quit(window)

    # A new scan draws two levels: a click at the middle of a/b/c lands on a/b, drawn whole, where
    # with more levels it would land on a/b/c/d.bin.
    script = journey.path("levels.demo")
    with open(script, "w") as file:
        file.write(f"scan {tree}\nwait-for-scan\nclick a/b/c\npause 30\nquit\n")
    demo = journey.start("--demo", script, label="levels")
    wait_until(lambda: "Demo line 4" in demo.stdout() or not demo.alive(), 30, "the levels demo did not reach line 4")
    check(demo.alive(), f"the levels demo stopped: {demo.stderr()[-800:]}")
    demo.wait_for_text(r"^in .*/Deep/a$")
    journey.screenshot("two-levels")
    demo.kill()


# --- No folder: the menu bar and every window it reaches -------------------------------------

def no_folder_menus(journey):
    app = journey.start()
    window = app.window("^Ormivale( |$)")
    titles = ("Ormivale", "File", "Edit", "View", "Selection", "Help")

    def menus():
        return [e["name"] for e in app.a11y.nodes() if e["role"] == "menu item" and e["showing"]]
    try:
        wait_until(lambda: all(title in menus() for title in titles), 10, "")
    except JourneyFailed:
        raise JourneyFailed(f"the menu bar has not every menu of {titles}: {menus()}")
    journey.screenshot("welcome")

    # Each item reaches its window, through its keys and through the menus.
    reached = [
        (("Ormivale", "About Ormivale"), None, "^About Ormivale$"),
        (("Help", "Ormivale Help"), "F1", "^Ormivale Help$"),
        (("File", "Scan Folder…"), "ctrl+o", "Scan|Choose|Folder|Find Directory"),
        (("File", "Open Scan…"), "ctrl+shift+o", "^Choose a Saved Scan$"),
        (("Ormivale", "Settings…"), "ctrl+comma", "^Settings$"),
    ]
    for menu, keys, title in reached:
        for way in ("keys", "menu"):
            if way == "keys" and keys is None:
                continue
            if way == "keys":
                app.key(window, keys)
            else:
                app.focus(window)
                app.choose_menu(*menu)
            opened = app.window(title, timeout=10)
            journey.screenshot(f"{menu[-1].strip('…').replace(' ', '-').lower()}-by-{way}")
            close_window(opened)
            wait_until(lambda t=title: not app.window_ids(t), 5, f"the window {title!r} did not close")

    # Open Recent and Scan Disk open their submenus; Ctrl+Q ends the program.
    for submenu in ("Open Recent", "Scan Disk"):
        app.focus(window)
        app.choose_menu("File", submenu)
        journey.screenshot(submenu.replace(" ", "-").lower())
        app.key(None, "Escape", "Escape")
    status, _ = app.quit(window)
    check(status == 0, f"Ctrl+Q ended with status {status}")

    # Quit through the menu, with Settings open.
    app = journey.start(label="again")
    window = app.window("^Ormivale( |$)")
    app.key(window, "ctrl+comma")
    app.window("^Settings$", timeout=10)
    app.focus(window)
    app.choose_menu("Ormivale", "Quit Ormivale")
    check(app.wait(QUIT_BOUND) == 0, "Quit Ormivale ended with another status than 0")


# --- Kept maps and the strip of changes ------------------------------------------------------

def path_bar(app, folder):
    """The path bar's rectangle and its current folder's, once it names that folder."""
    def read():
        bars = app.a11y.find(lambda e: e["showing"] and e["name"] == "Path")
        if not bars:
            return None
        current = [e for e in app.a11y.nodes(bars[0]["node"]) if e["showing"] and e["name"] == folder]
        return current and (Accessibility.extents(bars[0]["node"]), Accessibility.extents(current[0]["node"]))
    return wait_until(read, 15, f"{app.label}: the path bar does not name {folder!r}; the window reads: {app.texts()[:60]}")


def expect_whole_path_bar(app, folder, height, how):
    """A new folder that replaces the map keeps the path bar as tall as it was, its folder in it."""
    time.sleep(0.5)  # the layout settles after the map is drawn
    bar, current = path_bar(app, folder)
    check(bar[3] >= height - 1, f"{how}: the path bar is {bar[3]} px tall, not {height}")
    check(current[3] >= 10 and bar[1] <= current[1] and current[1] + current[3] <= bar[1] + bar[3],
          f"{how}: {folder} in the path bar is at {current}, outside the bar at {bar}")


def kept_map_and_changes(journey):
    tree = make_tree(journey.path("Music"), folders=6, files_per_folder=20)
    other = make_tree(journey.path("Other"), folders=2, files_per_folder=5)
    app = journey.start(tree)
    window = app.window("^Music( |$)")
    app.wait_for_drawings(1)
    height = path_bar(app, "Music")[0][3]
    check(height >= 20, f"the path bar of a first start is {height} px tall")
    app.quit(window)

    def expect_change(app, name, label):
        app.wait_for_text("^Since your last scan")
        app.wait_for_text("^" + re.escape(name) + ",")
        journey.screenshot(label)

    # The command line, once more.
    write_file(os.path.join(tree, "arrived-1.bin"), 3_000_000)
    app = journey.start(tree, label="command-line")
    window = app.window("^Music( |$)")
    expect_change(app, "arrived-1.bin", "command-line")

    # A later start hands the folder to the running window.
    journey.start(other, label="hand-over-other").wait(20)
    app.window("^Other( |$)")
    expect_whole_path_bar(app, "Other", height, "a folder handed over")
    write_file(os.path.join(tree, "arrived-2.bin"), 3_000_000)
    check(journey.start(tree, label="hand-over").wait(20) == 0, "the second start did not hand over")
    app.window("^Music( |$)")
    expect_change(app, "arrived-2.bin", "hand-over")
    expect_whole_path_bar(app, "Music", height, "a kept folder handed over")

    # --scan-folder.
    journey.start("--scan-folder", other, label="hand-over-other-2").wait(20)
    app.window("^Other( |$)")
    expect_whole_path_bar(app, "Other", height, "--scan-folder")
    write_file(os.path.join(tree, "arrived-3.bin"), 3_000_000)
    check(journey.start("--scan-folder", tree, label="scan-folder").wait(20) == 0, "--scan-folder did not hand over")
    app.window("^Music( |$)")
    expect_change(app, "arrived-3.bin", "scan-folder")
    expect_whole_path_bar(app, "Music", height, "--scan-folder of a kept folder")

    # Scan Folder…
    window = app.window("^Music( |$)")
    app.key(window, "ctrl+o")
    answer_file_dialog(app, "Scan|Choose|Folder|Find Directory", other)
    app.window("^Other( |$)")
    expect_whole_path_bar(app, "Other", height, "Scan Folder…")
    journey.screenshot("scan-folder-panel")

    # A drop from the file manager.
    journey.start(other, label="hand-over-other-3").wait(20)
    window = app.window("^Other( |$)")
    write_file(os.path.join(tree, "arrived-4.bin"), 3_000_000)
    action = app.drop(window, os.fsencode(tree))
    check(action != "ignored", "the window refused the dropped folder")
    window = app.window("^Music( |$)")
    expect_change(app, "arrived-4.bin", "drop")
    expect_whole_path_bar(app, "Music", height, "a drop")
    app.quit(window)


# --- A link to a folder; a name that is not UTF-8 --------------------------------------------

def clipboard_bytes():
    for target in ("text/plain", "UTF8_STRING", "STRING"):
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=5)
        if done.returncode == 0 and done.stdout:
            return done.stdout
    return b""


def link_and_odd_names(journey):
    target = make_tree(journey.path("Real"), folders=3, files_per_folder=4)
    link = journey.path("Linked")
    os.symlink(target, link)
    app = journey.start(link)
    window = app.window("^(Real|Linked)( |$)")
    app.wait_for_drawings(1)
    app.wait_for_text("^Map of (Real|Linked)")
    app.wait_for_text("^folder-00")
    journey.screenshot("link")

    # A folder whose name is Latin-1 "Café": the bytes reach every system call unchanged.
    odd = os.path.join(os.fsencode(journey.root), b"Caf\xe9")
    inner = os.path.join(odd, b"Ol\xe9.bin")
    os.makedirs(odd)
    with open(inner, "wb") as file:
        file.write(b"x" * 2_000_000)
    with open(os.path.join(odd, b"plain.bin"), "wb") as file:
        file.write(b"x" * 500_000)
    # Named on the command line of a later start, which hands it to the window.
    check(journey.start(os.fsdecode(odd), label="hand-over-not-utf8").wait(20) == 0, "the second start did not hand over")
    window = app.window("^Caf")
    map_item(app, "plain.bin")
    journey.screenshot("not-utf8")
    lock(app, window, "Ol")  # shown with a replacement character
    app.key(window, "ctrl+alt+c")
    copied = wait_until(lambda: clipboard_bytes() == inner and inner, 5,
                        f"Copy Path put {clipboard_bytes()!r} on the clipboard, not {inner!r}")
    del copied

    app.key(window, "ctrl+Down")  # Open
    wait_until(lambda: any(inner in item for item in journey.home.opened()), 5,
               f"Open gave the opener {journey.home.opened()!r}, not {inner!r}")
    app.key(window, "ctrl+shift+r")  # Show in File Manager: without a file manager, the folder opens
    wait_until(lambda: any(item.rstrip(b"/").endswith(odd) for item in journey.home.opened()), 5,
               f"Show in File Manager gave the opener {journey.home.opened()!r}, not {odd!r}")

    # Dropped on the window from the file manager. Qt's own drag and drop between programs turns
    # a byte that is not UTF-8 into U+FFFD on its way, whatever either side does, so the drop is
    # of a folder whose accented name is UTF-8.
    check(journey.start(target, label="hand-over-real").wait(20) == 0, "the third start did not hand over")
    window = app.window("^(Real|Linked)( |$)")
    accented = os.path.join(os.fsencode(journey.root), "Crème".encode())
    os.makedirs(accented)
    with open(os.path.join(accented, b"plain.bin"), "wb") as file:
        file.write(b"x" * 500_000)
    action = app.drop(window, accented)
    check(action != "ignored", "the window refused the dropped folder")
    window = app.window("^Crème")
    map_item(app, "plain.bin")
    journey.screenshot("accented-dropped")
    app.quit(window)


# --- Move to Trash ---------------------------------------------------------------------------

def move_to_trash(journey):
    folder = journey.path("Downloads")
    write_file(os.path.join(folder, "victim.bin"), 3_000_000)
    write_file(os.path.join(folder, "replaced.bin"), 2_000_000)
    write_file(os.path.join(folder, "stays.bin"), 1_000_000)
    app = journey.start(folder)
    window = app.window("^Downloads( |$)")
    app.wait_for_drawings(1)

    lock(app, window, "victim.bin")
    app.key(window, "Delete")
    app.wait_for_text("Move “victim.bin” to the Trash?")
    journey.screenshot("confirm")
    app.press_in_dialog("Move to Trash")
    trashed = os.path.join(journey.home.trash, "files", "victim.bin")
    wait_until(lambda: os.path.exists(trashed), 10, "victim.bin is not in the Trash")
    check(not os.path.exists(os.path.join(folder, "victim.bin")), "victim.bin is still in its folder")
    with open(os.path.join(journey.home.trash, "info", "victim.bin.trashinfo")) as file:
        info = file.read()
    check(re.fullmatch(r"\[Trash Info\]\nPath=" + re.escape(os.path.join(folder, "victim.bin")) +
                       r"\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n", info),
          f"the info file reads {info!r}")
    journey.screenshot("trashed")

    # An item replaced after it was selected stays where it is, and an alert says so.
    lock(app, window, "replaced.bin")
    replaced = os.path.join(folder, "replaced.bin")
    os.remove(replaced)
    os.mkdir(replaced)
    write_file(os.path.join(replaced, "inside.bin"), 1000)
    app.key(window, "Delete")
    app.wait_for_text("Move “replaced.bin” to the Trash?")
    app.press_in_dialog("Move to Trash")
    refusal = "“replaced.bin” couldn’t be moved to the Trash|“replaced.bin” is no longer on the map"
    app.wait_for_text(refusal)
    time.sleep(0.5)
    app.wait_for_text(refusal, timeout=1)  # and it stays until dismissed
    journey.screenshot("refused")
    check(os.path.isdir(replaced) and os.path.exists(os.path.join(replaced, "inside.bin")),
          "the replaced item did not stay where it is")
    check(not os.path.exists(os.path.join(journey.home.trash, "files", "replaced.bin")), "the replaced item is in the Trash")
    app.press_in_dialog("OK")
    wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["role"] in ("dialog", "alert")), 5,
               "the alert did not close")
    app.quit(window)


# --- Search and Escape; F1 from every window -------------------------------------------------

def search_field(app):
    return app.node(lambda e: e["showing"] and e["name"].startswith("Search") and e["role"] in ("text", "entry"),
                    what="the search field")


def search_escape_and_help(journey):
    tree = make_tree(journey.path("Library"), folders=4, files_per_folder=10)
    app = journey.start(tree)
    window = app.window("^Library( |$)")
    app.wait_for_drawings(1)
    app.key(window, "ctrl+f")
    app.type(None, "file-00")
    wait_until(lambda: search_field(app)["text"] == "file-00", 5,
               f"the search field reads {search_field(app)['text']!r}")
    journey.screenshot("searching")
    app.key(None, "Escape")
    wait_until(lambda: search_field(app)["text"] == "", 5,
               f"Escape left {search_field(app)['text']!r} in the search field")
    journey.screenshot("search-cleared")

    app.key(window, "F1")
    help_window = app.window("^Ormivale Help$", timeout=10)
    journey.screenshot("help-from-main")
    close_window(help_window)
    wait_until(lambda: not app.window_ids("^Ormivale Help$"), 5, "Help did not close")

    app.key(window, "ctrl+comma")
    settings = app.window("^Settings$")
    app.key(settings, "F1")
    app.window("^Ormivale Help$", timeout=10)
    journey.screenshot("help-from-settings")
    app.quit(window)


# --- Preview stays out of the way ------------------------------------------------------------

def big_png(path, width=7000, height=7000):
    """An 8-bit RGB PNG of about 150 MB of pixels, written directly: decoding it takes a while."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + b"".join(bytes((x * 7 % 256, x % 256, 128)) for x in range(width))
    compressor = zlib.compressobj(1)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        file.write(chunk(b"IDAT", data))
        file.write(chunk(b"IEND", b""))


def answers_keys(app, window, journey, label):
    """The main window takes a key and shows it at once: typing into the search field."""
    started = time.monotonic()
    app.key(window, "ctrl+f")
    app.type(None, "q")
    try:
        wait_until(lambda: search_field(app)["text"] == "q", ANSWER_BOUND, "")
    except JourneyFailed:
        raise JourneyFailed(f"{label}: the window did not answer a key within {ANSWER_BOUND:g} s")
    app.key(None, "BackSpace")
    return time.monotonic() - started


def preview_stays_responsive(journey):
    folder = journey.path("Pictures")
    os.makedirs(folder)
    big_png(os.path.join(folder, "huge.png"))
    write_file(os.path.join(folder, "slow-source.txt"), 3_000_000)
    write_file(os.path.join(folder, "filler.bin"), 500_000)
    app = journey.start(folder, slow_source=True)
    window = app.window("^Pictures( |$)")
    app.wait_for_drawings(1)

    lock(app, window, "huge.png")
    app.choose_menu("Selection", "Preview")
    answers_keys(app, window, journey, "a preview of a large image")
    preview = app.window("Preview", timeout=15)
    app.wait_for_text("^huge.png — Preview")
    check(not [t for t in app.texts() if "can’t be shown" in t], f"the image is not shown: {app.texts()[:60]}")
    journey.screenshot("large-image")
    app.key(preview, "Escape")
    wait_until(lambda: not app.window_ids("Preview"), 5, "the preview did not close")
    app.quit(window)

    # A file whose reading takes a minute, as on a hung mount.
    app = journey.start(folder, label="slow-source", slow_source=True)
    window = app.window("^Pictures( |$)")
    app.wait_for_drawings(1)
    lock(app, window, "slow-source.txt")
    app.choose_menu("Selection", "Preview")
    answers_keys(app, window, journey, "a preview of a file on a slow source")
    journey.screenshot("slow-source")
    status, took = app.quit(window, timeout=20)
    check(took <= QUIT_BOUND, f"quitting with a preview of a slow source open took {took:.1f} s")


# --- Quitting never hangs --------------------------------------------------------------------

def quit_promptly(journey):
    big = "/usr" if os.path.isdir("/usr/lib") else make_tree(journey.path("Big"), folders=200, files_per_folder=100)
    # During a scan.
    app = journey.start(big, label="scanning")
    window = app.window()
    time.sleep(0.3)
    _, took = app.quit(window, timeout=20)
    check(took <= QUIT_BOUND, f"quitting during a scan took {took:.1f} s")

    # During a save.
    tree = make_tree(journey.path("Tree"), folders=60, files_per_folder=60)
    app = journey.start(tree, label="saving")
    window = app.window("^Tree( |$)")
    app.wait_for_drawings(1)
    app.key(window, "ctrl+s")
    answer_file_dialog(app, "Save", journey.path("Tree.ormivale"))
    _, took = app.quit(window, timeout=20)
    check(took <= QUIT_BOUND, f"quitting during a save took {took:.1f} s")

    # During a preview that waits on its source.
    folder = journey.path("Mount")
    write_file(os.path.join(folder, "slow-source.txt"), 1_000_000)
    write_file(os.path.join(folder, "other.bin"), 1_000_000)
    app = journey.start(folder, label="previewing", slow_source=True)
    window = app.window("^Mount( |$)")
    app.wait_for_drawings(1)
    lock(app, window, "slow-source.txt")
    app.choose_menu("Selection", "Preview")
    time.sleep(0.5)
    _, took = app.quit(window, timeout=20)
    check(took <= QUIT_BOUND, f"quitting during a preview took {took:.1f} s")

    # After the scan of a chain of folders 10,000 deep, while the live watch of it is set up.
    chain = folder_chain(journey.path("Chain"), 10_000)
    try:
        app = journey.start(chain, label="deep-chain")
        window = app.window("^Chain( |$)")
        wait_until(lambda: not app.alive() or inotify_watches(app.pid) >= 50, 120,
                   "the scan of the chain did not end in a watch of it")
        _, took = app.quit(window, timeout=120)
        check(took <= QUIT_BOUND, f"quitting after the scan of a deep chain took {took:.1f} s")
    finally:
        # Deeper than shutil.rmtree recurses.
        subprocess.run(["rm", "-rf", chain], check=False)


JOURNEYS = {
    "SaveReopenCompare": save_reopen_compare,
    "LevelsAndKeptSettings": levels_and_kept_settings,
    "NoFolderMenus": no_folder_menus,
    "KeptMapAndChanges": kept_map_and_changes,
    "LinkAndOddNames": link_and_odd_names,
    "MoveToTrash": move_to_trash,
    "SearchEscapeAndHelp": search_escape_and_help,
    "PreviewStaysResponsive": preview_stays_responsive,
    "QuitPromptly": quit_promptly,
}
