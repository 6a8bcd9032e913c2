"""The journeys a person takes on the first day, each against the real program."""

import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import time
import zlib

from folders import folder_chain, inotify_watches
from journey import Accessibility, EventLog, JourneyFailed, JourneySkipped, check, close_window, make_tree, wait_until, write_file
from gi.repository import Atspi, GLib

# Quitting, timed from the key once the window has the focus: the window goes at once and the
# process ends soon after, also during a save or a preview of a source that blocks for a minute;
# during a scan of /usr its workers first finish the folders they are reading. Measured on two
# cores (taskset) with two busy loops beside, ten runs: the window went after 0.07-0.28 s, the
# process ended after 0.09-0.22 s during a save or preview and 0.29-2.51 s (median 1.33) during a
# scan. The bounds leave room for that and still catch a hang of a few seconds.
WINDOW_GONE_BOUND = 1.0
QUIT_BOUND = 2.0
SCAN_QUIT_BOUND = 4.0
# How long the window may take to answer a key while a preview loads.
ANSWER_BOUND = 3.0


def is_window(entry):
    return entry["role"] in ("frame", "window", "dialog", "alert", "file chooser")


def map_item(app, name):
    """The map's listed item named `name` (its accessible name starts with the file name)."""
    return app.node(lambda e: e["showing"] and e["role"] == "list item" and
                    e["name"].startswith(name), what=f"map item {name!r}")


def locked_item(app):
    """The map's description of the item its selection is locked on ("name, size, kind, locked",
    perhaps followed by the search's status), or None while the selection is not locked."""
    the_map = app.node(lambda e: e["showing"] and e["role"] == "canvas" and e["name"].startswith("Map of "),
                       what="the map")
    the_map["node"].clear_cache()
    description = the_map["node"].get_description() or ""
    return description if re.search(r", locked(\. |$)", description) else None


def lock(app, window, name):
    """Clicks the item on the map and sees the selection locked on it. A click while another item
    is locked only unlocks, so then the unlocking is seen first and the item is clicked again."""
    app.focus(window)

    def click_item():
        x, y = Accessibility.center(map_item(app, name)["node"])
        app.click(x, y)
    before = locked_item(app)
    if before and before.startswith(name):
        return
    if before:
        click_item()
        wait_until(lambda: not locked_item(app), 10, f"clicking {name} on the map did not unlock {before!r}")
    click_item()
    wait_until(lambda: (locked_item(app) or "").startswith(name), 10,
               f"clicking {name} on the map did not lock the selection on it; the map reads {locked_item(app)!r}")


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

    # Save Scan… suggests a name that already ends in .ormivale, beside nothing hidden. The scan
    # goes to a folder other than the one the program started in.
    os.makedirs(journey.path("scans"))
    saved = journey.path("scans", "Projects.ormivale")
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
    # The panel starts where the scan was saved, and lists it.
    live.window("Compare|Open|Saved")
    wait_until(lambda: any(e["name"] == "Projects.ormivale" for e in live.a11y.nodes()), 10,
               "the Compare panel does not start where the scan was saved")
    journey.screenshot("compare-panel")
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

    # A save that fails stops the demo at its line with the save's own sentence, and the program
    # ends at once with status 1: nobody has to close its window.
    script = journey.path("failed-save.demo")
    with open(script, "w") as file:
        file.write(f"scan {tree}\nwait-for-scan\nsave-scan {os.path.join(saved, 'inside.ormivale')}\nquit\n")
    demo = journey.start("--demo", script, label="failed-save")
    status = demo.wait(60)
    check(status == 1, f"the demo with a failed save ended with status {status}")
    check("Line 3: \u201Cinside.ormivale\u201D couldn\u2019t be saved because" in demo.stderr(),
          f"the failed save was not told in its own words: {demo.stderr()[-800:]}")
    check("Demo line 4" not in demo.stdout(), f"the demo played on after the failed save: {demo.stdout()}")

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
    # A first launch shows the hint, of the keys as the map has the keyboard, and no largest-files list.
    app.wait_for_text("^Press Return to lock the selection on the largest item")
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
    app.wait_for_text("to lock the selection", present=False)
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
    check(not [t for t in again.texts() if "to lock the selection" in t], "the hint came back")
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
        (("File", "Open Scan…"), "ctrl+shift+o", "^Open Scan$"),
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

    # Open Recent and Scan Disk open their submenus; Ctrl+Q ends the program. Each key goes once
    # what the one before it did shows: the menus are closed before the next key.
    for submenu in ("Open Recent", "Scan Disk"):
        app.focus(window)
        app.choose_menu("File", submenu)
        journey.screenshot(submenu.replace(" ", "-").lower())
        app.key(None, "Escape", "Escape")
        wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["role"] == "popup menu"), 5,
                   f"Escape, Escape left the menus of {submenu} open")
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
    # A file with two hard links, both on the map: each counts half of its 21 MB.
    write_file(os.path.join(target, "clip.bin"), 21_000_000, byte=b"\0")
    os.link(os.path.join(target, "clip.bin"), os.path.join(target, "the same clip.bin"))
    link = journey.path("Linked")
    os.symlink(target, link)
    app = journey.start(link)
    window = app.window("^(Real|Linked)( |$)")
    app.wait_for_drawings(1)
    app.wait_for_text("^Map of (Real|Linked)")
    app.wait_for_text("^folder-00")
    journey.screenshot("link")

    # Preview gives the size the map, the status bar and the list count, and says why.
    lock(app, window, "clip.bin")
    app.wait_for_text(r"10\.5 MB")
    app.key(window, "ctrl+y")
    preview = app.window("Preview", timeout=10)
    app.wait_for_text(r"(^|\n)Size: 10\.5 MB \(a share of 21 MB among 2 hard links\)(\n|$)")
    journey.screenshot("hard-link-preview")
    app.key(preview, "Escape")
    wait_until(lambda: not app.window_ids("Preview"), 5, "the preview did not close")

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
    app.key(window, "ctrl+y")  # Preview reads the same bytes: the file's first 64 KB of text
    preview = app.window("Preview", timeout=10)
    app.wait_for_text("^Showing the first 64 KB")
    check(not [text for text in app.texts() if "no longer there" in text],
          f"the preview did not find {inner!r}: {app.texts()[:60]}")
    journey.screenshot("not-utf8-preview")
    app.key(preview, "Escape")
    wait_until(lambda: not app.window_ids("Preview"), 5, "the preview did not close")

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

    # An item replaced after the question was asked about it stays where it is, and an alert says
    # so: whether the answer comes before the watcher has taken the change or after. Replaced
    # before the question, the map may already show the new folder, which Delete then rightly
    # trashes.
    lock(app, window, "replaced.bin")
    replaced = os.path.join(folder, "replaced.bin")
    app.key(window, "Delete")
    app.wait_for_text("Move “replaced.bin” to the Trash?")
    os.remove(replaced)
    os.mkdir(replaced)
    write_file(os.path.join(replaced, "inside.bin"), 1000)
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

    # The question's title, which the window manager lays out, sets a long right-to-left name
    # apart as it shows it there (shortened in its middle), so its extension stays beside it.
    reports = journey.path("Reports")
    write_file(os.path.join(reports, LONG_ARABIC_NAME), 1_500_000)
    write_file(os.path.join(reports, "notes.bin"), 500_000)
    app = journey.start(reports, label="right-to-left")
    window = app.window("^Reports( |$)")
    app.wait_for_drawings(1)
    lock(app, window, LONG_ARABIC_NAME[:20])
    app.key(window, "Delete")
    shown = LONG_ARABIC_NAME[:30] + "…" + LONG_ARABIC_NAME[-29:]
    title = "Move “\u200e\u2068" + shown + "\u2069” to the Trash?"
    wait_until(lambda: title in app.titles(), 10, f"no question titled {title!r}: {app.titles()}")
    journey.screenshot("confirm-long-right-to-left-name")
    app.press_in_dialog("Cancel")
    wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["role"] in ("dialog", "alert")), 5,
               "the question did not close")
    app.quit(window)


# 76 characters, the extension after the Arabic words.
LONG_ARABIC_NAME = "تقرير الميزانية السنوية للشركة عن الربع الأخير من العام الماضي كامل 2024.bin"


# --- Folders open in the file manager, never in Ormivale itself --------------------------------

def alert_texts(app):
    return [text for alert in app.a11y.find(lambda e: e["showing"] and e["role"] in ("dialog", "alert"))
            for text in app.a11y.texts(alert["node"])]


def lock_by_name(app, window, name):
    """Clicks the item's name (for a folder its name strip: its middle is one of its files) and
    sees the selection locked on it: the toolbar's Open then acts on it. A click while another
    item is locked only unlocks, so then the unlocking is seen first and the name is clicked again,
    a pixel away, as xdotool waits for a move. An item already locked is left so."""
    app.focus(window)

    def locked():
        opens = app.a11y.find(lambda e: e["showing"] and e["role"] == "push button" and e["name"] == "Open")
        return map_item(app, name)["selected"] and opens and opens[0]["enabled"]

    def click_name(offset):
        x, y, _, _ = Accessibility.extents(map_item(app, name)["node"])
        app.click(x + 12 + offset, y + 6)
    if locked():
        return
    before = locked_item(app)
    if before:
        click_name(0)
        wait_until(lambda: not locked_item(app), 10, f"clicking {name} on the map did not unlock {before!r}")
    click_name(1 if before else 0)
    wait_until(locked, 10, f"clicking the name of {name} on the map did not select it")


def folders_open_elsewhere(journey):
    """Ormivale's desktop entry claims folders; made the desktop's default for them, with no file
    manager on the bus, Show in File Manager and Open on a folder must neither hand the folder back
    to the running window nor stay silent."""
    home = journey.home
    program = os.path.abspath(journey.program)
    source = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "ormivale.desktop")
    with open(source) as file:
        entry = "".join(line for line in file if not line.startswith(("Exec=", "TryExec=")))
    with open(os.path.join(home.applications, "ormivale.desktop"), "w") as file:
        file.write(entry + f"Exec={program} %U\n")
    with open(os.path.join(home.config, "mimeapps.list"), "w") as file:
        file.write("[Default Applications]\ninode/directory=ormivale.desktop;\n")
    with open(home.file_manager_entry) as file:
        file_manager = file.read()
    os.remove(home.file_manager_entry)
    # Only this home's applications and lists count, and the desktop's own opener runs, as it
    # would for a person (it would start Ormivale on the folder).
    for variable, folder in (("XDG_DATA_DIRS", "system-share"), ("XDG_CONFIG_DIRS", "system-config")):
        os.makedirs(journey.path(folder), exist_ok=True)
        home.env[variable] = journey.path(folder)
    os.remove(os.path.join(home.bin, "xdg-open"))

    tree = make_tree(journey.path("Library"), folders=4, files_per_folder=10)
    item = "notes.txt"
    write_file(os.path.join(tree, item), 3_000_000)
    app = journey.start(tree)
    window = app.window("^Library( |$)")
    app.wait_for_drawings(1)
    for attempt, (step, key, name, title) in enumerate((
            ("Show in File Manager", "ctrl+shift+r", item, f"Couldn’t Show “{item}” in the File Manager"),
            ("Open", "ctrl+Down", "folder-01", "Couldn’t Open “folder-01”"))):
        lock_by_name(app, window, name)
        app.key(window, key)
        wait_until(lambda: any(title in text for text in alert_texts(app)) or not app.window_ids("^Library( |$)"), 10,
                   f"{step} showed no alert; texts: {app.texts()[:40]}")
        journey.screenshot(f"no-folder-app-{attempt}")
        check(app.window_ids("^Library( |$)"), f"{step} replaced the map: {app.titles()}")
        check(any("other than Ormivale opens folders" in text for text in alert_texts(app)),
              f"the alert does not say why: {alert_texts(app)}")
        app.press_in_dialog("OK")
        wait_until(lambda: not alert_texts(app), 5, "the alert did not close")

    # A file manager installed beside it: it is given the folder, and the map stays.
    with open(home.file_manager_entry, "w") as file:
        file.write(file_manager)
    folder = os.fsencode(os.path.join(tree, "folder-01"))
    lock_by_name(app, window, "folder-01")
    app.key(window, "ctrl+Down")
    wait_until(lambda: folder in [item.rstrip(b"/") for item in home.opened()], 10,
               f"Open gave the file manager {home.opened()!r}, not {folder!r}")
    lock_by_name(app, window, item)
    app.key(window, "ctrl+shift+r")
    wait_until(lambda: os.fsencode(tree) in [item.rstrip(b"/") for item in home.opened()], 10,
               f"Show in File Manager gave the file manager {home.opened()!r}, not {tree!r}")
    time.sleep(0.5)
    check(not alert_texts(app), f"an alert showed with a file manager installed: {alert_texts(app)}")
    check(app.window_ids("^Library( |$)"), f"the map was replaced: {app.titles()}")
    app.quit(window)


def folder_applications_set_up_oddly(journey):
    """The application for folders as real desktops have it: a FIFO among the desktop entries,
    Ormivale's entry starting it through env, a chosen application that runs in a terminal, one
    that is installed but does not start, and entries on a mount that hangs. Open on a folder and
    Show in File Manager reach the right application or say why not, never hand the folder back
    to the map, and quitting never waits for them."""
    home = journey.home
    # Only this home's applications and lists count.
    for variable, folder in (("XDG_DATA_DIRS", "system-share"), ("XDG_CONFIG_DIRS", "system-config")):
        os.makedirs(journey.path(folder), exist_ok=True)
        home.env[variable] = journey.path(folder)

    def choose(*ids):
        with open(os.path.join(home.config, "mimeapps.list"), "w") as file:
            file.write("[Default Applications]\ninode/directory=" + "".join(f"{id};" for id in ids) + "\n")

    def add_entry(folder, name, lines):
        with open(os.path.join(folder, name), "w") as file:
            file.write("[Desktop Entry]\nType=Application\n" + lines)

    def install(name, script):
        path = os.path.join(home.bin, name)
        with open(path, "w") as file:
            file.write(script)
        os.chmod(path, 0o755)
        return path

    # Writes down its arguments as the home's other stand-ins do, after a word of its own.
    recording = '#!/bin/sh\nprintf "%s\\0" {} "$@" >>"$JOURNEY_OPENED_LOG"\n'.format
    tree = make_tree(journey.path("Library"), folders=4, files_per_folder=10)
    item = "notes.txt"
    write_file(os.path.join(tree, item), 3_000_000)
    folder = os.fsencode(os.path.join(tree, "folder-01"))
    app = journey.start(tree)
    window = app.window("^Library( |$)")
    app.wait_for_drawings(1)

    def act(step, name, key, given=None, alert=None):
        """Locks `name` and presses `key`; the stand-ins are then given `given`, or an alert
        shows that says `alert`; the map stays either way."""
        if os.path.exists(home.opened_log):
            os.remove(home.opened_log)
        # Off the map first: a move to where the pointer already is never ends (xdotool --sync).
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True, timeout=10)
        lock_by_name(app, window, name)
        app.key(window, key)
        if alert:
            wait_until(lambda: any(alert in text for text in alert_texts(app)), 10,
                       f"{step}: no alert says {alert!r}; the window reads {app.texts()[:40]}; "
                       f"the stand-ins were given {home.opened()!r}")
            journey.screenshot(step.replace(" ", "-"))
            app.press_in_dialog("OK")
            wait_until(lambda: not alert_texts(app), 5, f"{step}: the alert did not close")
        else:
            wait_until(lambda: [word.rstrip(b"/") for word in home.opened()] == given, 10,
                       f"{step}: the stand-ins were given {home.opened()!r}, not {given!r}")
            time.sleep(0.5)
            check(not alert_texts(app), f"{step}: an alert showed: {alert_texts(app)}")
        check(home.opened() == [] or not alert, f"{step}: something started: {home.opened()!r}")
        check(app.window_ids("^Library( |$)"), f"{step}: the map was replaced: {app.titles()}")

    # A FIFO among the entries, even one the list names first, is passed over unopened.
    os.mkfifo(os.path.join(home.applications, "zz.desktop"))
    choose("zz.desktop", "journey-files.desktop")
    act("a FIFO among the entries", "folder-01", "ctrl+Down", given=[folder])

    # Ormivale's own entry, under another name, starting it through env with a display scale.
    add_entry(home.applications, "ormivale-hidpi.desktop",
              f"Name=Ormivale\nExec=env QT_SCALE_FACTOR=2 {os.path.abspath(journey.program)} %U\n"
              "MimeType=inode/directory;\n")
    choose("ormivale-hidpi.desktop", "journey-files.desktop")
    act("Ormivale through env", "folder-01", "ctrl+Down", given=[folder])

    # Ormivale at a lower priority, and through a wrapper script of the user's: passed over too.
    add_entry(home.applications, "ormivale-nice.desktop",
              f"Name=Ormivale\nExec=nice -n 5 {os.path.abspath(journey.program)} %U\nMimeType=inode/directory;\n")
    install("disk-map", f'#!/bin/sh\nexec {shlex.quote(os.path.abspath(journey.program))} "$@"\n')
    add_entry(home.applications, "disk-map.desktop", "Name=Disk Map\nExec=disk-map %U\n")
    choose("ormivale-nice.desktop", "disk-map.desktop", "journey-files.desktop")
    act("Ormivale at a lower priority or through a script", "folder-01", "ctrl+Down", given=[folder])

    # Ormivale started through a program that starts others, which no list of them names.
    add_entry(home.applications, "ormivale-session.desktop",
              f"Name=Ormivale\nExec=setsid {os.path.abspath(journey.program)} %U\nMimeType=inode/directory;\n")
    choose("ormivale-session.desktop", "journey-files.desktop")
    act("Ormivale in a session of its own", "folder-01", "ctrl+Down", given=[folder])

    # A wrapper that tells its file manager to open files with the desktop's opener is a file
    # manager; one in a folder whose name has a space, written with the key file's escape, is
    # started; so is one through a shell in single quotes.
    install("journey-wrapped", recording("wrapped"))
    install("journey-wrapper", '#!/bin/sh\nexec journey-wrapped --open-with xdg-open "$@"\n')
    add_entry(home.applications, "journey-wrapper.desktop", "Name=My FM\nExec=journey-wrapper %F\n")
    choose("journey-wrapper.desktop", "journey-files.desktop")
    act("a file manager told how to open files", "folder-01", "ctrl+Down",
        given=[b"wrapped", b"--open-with", b"xdg-open", folder])
    spaced = journey.path("fm dir", "files")
    os.makedirs(os.path.dirname(spaced))
    with open(spaced, "w") as file:
        file.write(recording("spaced"))
    os.chmod(spaced, 0o755)
    add_entry(home.applications, "journey-spaced.desktop",
              "Name=Spaced\nExec=" + spaced.replace(" ", "\\\\ ") + " %F\n")
    choose("journey-spaced.desktop", "journey-files.desktop")
    act("a file manager in a folder with a space", "folder-01", "ctrl+Down", given=[b"spaced", folder])
    install("journey-quoted", recording("quoted"))
    add_entry(home.applications, "journey-quoted.desktop", "Name=Quoted\nExec=sh -c 'exec journey-quoted \"$1\"' sh %f\n")
    choose("journey-quoted.desktop", "journey-files.desktop")
    act("a file manager through a shell in single quotes", "folder-01", "ctrl+Down", given=[b"quoted", folder])

    # The user's choice has an Exec line that can't be read: nothing broken starts, and the alert
    # names it.
    add_entry(home.applications, "journey-unclosed.desktop", "Name=Unclosed Files\nExec=journey-files 'unclosed %F\n")
    choose("journey-unclosed.desktop", "journey-files.desktop")
    act("an unreadable command", "folder-01", "ctrl+Down",
        alert="“Unclosed Files”, the app chosen to open folders, has a command that can’t be read, so “folder-01” "
              "can’t be opened.")

    # A file manager started through a shell, as `gio` writes the user's own choice, and one that
    # takes its name for a window title (%c) and its icon (%i) before the folder.
    install("journey-shelled", recording("shelled"))
    add_entry(home.applications, "userapp-shelled.desktop",
              'Name=Shelled\nExec=sh -c "exec journey-shelled \\"$1\\"" sh %f\nNoDisplay=true\n')
    choose("userapp-shelled.desktop", "journey-files.desktop")
    act("a file manager through a shell", "folder-01", "ctrl+Down", given=[b"shelled", folder])
    install("journey-titled", recording("titled"))
    add_entry(home.applications, "journey-titled.desktop",
              "Name=Titled Files\nIcon=titled-files\nExec=journey-titled -qwindowtitle %c %i %u\n"
              "MimeType=inode/directory;\n")
    choose("journey-titled.desktop", "journey-files.desktop")
    act("a window title of the entry's name", "folder-01", "ctrl+Down",
        given=[b"titled", b"-qwindowtitle", b"Titled Files", b"--icon", b"titled-files", folder])

    # With the home's file manager gone: the user's choice that starts Ormivale is named, and
    # with nothing chosen or listing folders, the alert says that no app opens them.
    aside = journey.path("journey-files.desktop")
    os.rename(home.file_manager_entry, aside)
    os.remove(os.path.join(home.applications, "journey-titled.desktop"))
    choose("disk-map.desktop")
    act("the choice starts Ormivale", "folder-01", "ctrl+Down",
        alert="“Disk Map”, the app chosen to open folders, starts Ormivale, so “folder-01” can’t be opened.")
    for entry in ("ormivale-hidpi.desktop", "ormivale-nice.desktop", "ormivale-session.desktop", "disk-map.desktop",
                  "journey-wrapper.desktop", "journey-spaced.desktop", "journey-quoted.desktop",
                  "journey-unclosed.desktop"):
        os.remove(os.path.join(home.applications, entry))
    choose()
    act("nothing opens folders", item, "ctrl+shift+r",
        alert=f"No file manager answered, and no app opens folders, so “{item}” can’t be shown.")
    os.rename(aside, home.file_manager_entry)

    # The user's choice runs in a terminal: started in one, or an alert says it needs one.
    install("journey-tui", recording("tui"))
    add_entry(home.applications, "journey-tui.desktop",
              "Name=Journey TUI\nExec=journey-tui %f\nTerminal=true\nMimeType=inode/directory;\n")
    choose("journey-tui.desktop", "journey-files.desktop")
    if not shutil.which("x-terminal-emulator", path=home.env["PATH"]):
        act("no terminal", "folder-01", "ctrl+Down",
            alert="“Journey TUI”, the app chosen to open folders, needs a terminal")
    terminal = install("x-terminal-emulator", recording("terminal"))
    act("in a terminal", "folder-01", "ctrl+Down", given=[b"terminal", b"-e", b"journey-tui", folder])
    os.remove(terminal)

    # The chosen application is installed but does not start: its interpreter is missing.
    install("journey-broken", "#!/nonexistent/interpreter\n")
    add_entry(home.applications, "journey-broken.desktop",
              "Name=Broken Files\nExec=journey-broken %F\nMimeType=inode/directory;\n")
    choose("journey-broken.desktop", "journey-files.desktop")
    act("did not start", "folder-01", "ctrl+Down", alert="“Broken Files”, the app that opens folders, couldn’t be started")
    act("did not start to show", item, "ctrl+shift+r",
        alert="“Broken Files”, the app that opens folders, couldn’t be started")
    status, took = app.quit(window)
    check(status == 0 and took <= QUIT_BOUND, f"quitting ended with status {status} after {took:.1f} s")

    # The chosen entry lies on a mount that hangs (reading it takes a minute): Open waits, and
    # quitting does not.
    hung = journey.path("slow-source-share", "applications")
    os.makedirs(hung)
    add_entry(hung, "journey-hung.desktop", "Name=Hung\nExec=journey-files %F\nMimeType=inode/directory;\n")
    home.env["XDG_DATA_DIRS"] += ":" + os.path.dirname(hung)
    choose("journey-hung.desktop", "journey-files.desktop")
    app = journey.start(tree, label="hung", slow_source=True)
    window = app.window("^Library( |$)")
    app.wait_for_drawings(1)
    lock_by_name(app, window, "folder-01")
    app.key(window, "ctrl+Down")
    time.sleep(1)
    _, gone, ended = app.quit_measured(window, timeout=20)
    check(gone <= WINDOW_GONE_BOUND and ended <= QUIT_BOUND,
          f"quitting while the entries were read from a hung mount: the window went after {gone:.1f} s, "
          f"the process ended after {ended:.1f} s")


def open_says_why_not(journey):
    """Open on a file that nothing opens: the desktop's opener says so only by its exit status and
    on standard error; the window shows an alert naming the file and why (nothing is set for its
    kind, or what is set could not be started), and the alert reaches the accessibility bus. An
    opener that stays (as it does while the application it ran is open) holds neither the window
    nor quitting."""
    home = journey.home
    # Only this home's applications and lists count.
    for variable, folder in (("XDG_DATA_DIRS", "system-share"), ("XDG_CONFIG_DIRS", "system-config")):
        os.makedirs(journey.path(folder), exist_ok=True)
        home.env[variable] = journey.path(folder)
    opener = os.path.join(home.bin, "xdg-open")
    with open(opener) as file:
        recording = file.read()

    def stand_in(script):
        with open(opener, "w") as file:
            file.write(script)
        os.chmod(opener, 0o755)

    tree = make_tree(journey.path("Library"), folders=4, files_per_folder=10)
    item = "disc.iso"
    write_file(os.path.join(tree, item), 3_000_000)
    viewer = os.path.join(home.applications, "journey-disc-viewer.desktop")
    heard = EventLog("object:state-changed:showing", "window:activate")
    try:
        app = journey.start(tree)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        lock_by_name(app, window, item)
        nothing_set = f"No app is set to open files of the kind of “{item}”."
        for step, status, set_for_it, why in (
                ("no method", 3, False, nothing_set),
                ("nothing set", 4, False, nothing_set),
                ("did not start", 4, True, f"The app set to open “{item}” couldn’t be started.")):
            stand_in(f"#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit {status}\n")
            if set_for_it:
                with open(viewer, "w") as file:
                    file.write("[Desktop Entry]\nType=Application\nName=Disc Viewer\nExec=journey-files %f\n"
                               "MimeType=application/x-cd-image;\n")
            heard.clear()
            app.key(window, "ctrl+Down")
            wait_until(lambda: any(why in text for text in alert_texts(app)), 10,
                       f"{step}: no alert says {why!r}; the window reads {app.texts()[:40]}")
            check(any(f"Couldn’t Open “{item}”" in text for text in alert_texts(app)),
                  f"{step}: the alert does not name the file: {alert_texts(app)}")
            heard.wait_for(lambda e: e["role"] in ("alert", "dialog") and e["detail1"] == 1 and
                           f"Couldn’t Open “{item}”" in e["name"], 5,
                           f"{step}: the alert did not reach the accessibility bus")
            journey.screenshot(f"open-{step.replace(' ', '-')}")
            app.press_in_dialog("OK")
            wait_until(lambda: not alert_texts(app), 5, f"{step}: the alert did not close")

        # An opener that answers yes: no alert. One that stays until its application ends: the
        # window answers meanwhile, and quitting does not wait for it.
        stand_in(recording)
        app.key(window, "ctrl+Down")
        wait_until(lambda: os.fsencode(os.path.join(tree, item)) in home.opened(), 10,
                   f"the opener was given {home.opened()!r}")
        time.sleep(0.5)
        check(not alert_texts(app), f"an alert showed for an item that opened: {alert_texts(app)}")
        stand_in(recording + "exec sleep 20\n")
        app.key(window, "ctrl+Down")
        app.key(window, "ctrl+alt+i")
        app.node(lambda e: e["showing"] and e["role"] == "list" and e["name"] == "Largest files",
                 what="the list of largest files, shown while the opener stays")
        status, took = app.quit(window)
        check(status == 0 and took <= QUIT_BOUND, f"quitting ended with status {status} after {took:.1f} s")
    finally:
        heard.close()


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

    # Return goes to the largest match, folder-00/file-007.dat, and the map takes the focus, so
    # that a screen reader reads it; the field keeps the text.
    app.key(None, "Return")
    the_map = app.node(lambda e: e["showing"] and e["name"].startswith("Map of"), what="the map")
    wait_until(lambda: the_map["node"].get_state_set().contains(Atspi.StateType.FOCUSED), 5,
               "Return in the search field left the focus there")
    # The map lists its top-level items only: the status bar names the locked item and its place.
    wait_until(lambda: "file-007.dat" in app.texts() and
               any(text.startswith("in ") and text.endswith("/Library/folder-00") for text in app.texts()), 5,
               "Return in the search field did not lock the largest match, folder-00/file-007.dat")
    journey.screenshot("search-return")
    app.key(window, "ctrl+f")
    check(search_field(app)["text"] == "file-00", f"the search field reads {search_field(app)['text']!r}")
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

    # Help and Settings close with the keys that close a window, each of them.
    for title, opening_key in (("^Ormivale Help$", "F1"), ("^Settings$", "ctrl+comma")):
        for closing_key in ("ctrl+w", "Escape"):
            app.key(window, opening_key)
            opened = app.window(title, timeout=10)
            app.key(opened, closing_key)
            wait_until(lambda: not app.window_ids(title), 5, f"{closing_key} did not close {title.strip('^$')}")
    check(app.window_ids("^Library( |$)"), "the main window closed with Help or Settings")
    app.quit(window)


# --- What a screen reader reads --------------------------------------------------------------

def push_buttons_in(app, entry):
    """The names of the push buttons inside a node: a search field's clear button."""
    return [e["name"] for e in app.a11y.nodes(entry["node"]) if e["role"] == "push button" and e is not entry]


def action_names(node):
    try:
        return [Atspi.Action.get_action_name(node, index) for index in range(Atspi.Action.get_n_actions(node))]
    except GLib.Error:
        return []


def window_role(app, title):
    roles = [e["role"] for e in app.a11y.windows() if e["name"] == title]
    return roles[0] if roles else None


def what_a_screen_reader_reads(journey):
    tree = make_tree(journey.path("Library"), folders=4, files_per_folder=10)
    write_file(os.path.join(tree, "big.bin"), 3_000_000)
    app = journey.start(tree)
    window = app.window("^Library( |$)")
    app.wait_for_drawings(1)

    # The search field's clear button, once there is something to clear.
    app.key(window, "ctrl+f")
    app.type(None, "file-00")
    wait_until(lambda: "Clear" in push_buttons_in(app, search_field(app)), 5,
               f"the search field's buttons read {push_buttons_in(app, search_field(app))}")
    app.key(None, "Escape")

    # The selected item's line: its phrases, not the dots drawn between them.
    lock(app, window, "big.bin")
    status = app.node(lambda e: e["showing"] and e["role"] == "status bar", what="the status bar")

    def status_texts():
        return [e["name"] for e in app.a11y.nodes(status["node"]) if e["showing"] and e["name"]]
    wait_until(lambda: "big.bin" in status_texts(), 5, f"the status bar reads {status_texts()}")
    spoken = status_texts()
    check(not any("·" in text or "|" in text for text in spoken), f"the status bar reads {spoken}")
    journey.screenshot("selection-line")

    # A largest file's row: opened by press, and its shortcut menu.
    app.choose_menu("View", "Show Largest Files")
    listing = app.node(lambda e: e["showing"] and e["role"] == "list" and e["name"] == "Largest files",
                       what="the list of largest files")
    rows = wait_until(lambda: [e for e in app.a11y.nodes(listing["node"]) if e["role"] == "list item"], 10,
                      "the list of largest files has no rows")
    actions = [name.lower() for name in action_names(rows[0]["node"])]
    check(any("press" in name for name in actions) and any("menu" in name for name in actions),
          f"a largest file's row offers the actions {actions}")
    journey.screenshot("largest-files")

    # The toolbar's Largest Files, toggled by its accessible action: the list goes, and comes back.
    largest = app.node(lambda e: e["showing"] and e["name"] == "Largest Files" and e["role"] == "check box",
                       what="the toolbar's Largest Files")
    for shown in (False, True):
        Atspi.Action.do_action(largest["node"], action_names(largest["node"]).index("Toggle"))
        wait_until(lambda: bool(app.a11y.find(lambda e: e["showing"] and e["name"] == "Largest files")) == shown, 5,
                   f"toggling Largest Files left the list {'hidden' if shown else 'shown'}")

    # The filter menu, opened by its button's action: its items show, and Down gives one the focus.
    filter_button = app.node(lambda e: e["showing"] and e["name"] == "Filter", what="the filter button")
    Atspi.Action.do_action(filter_button["node"], action_names(filter_button["node"]).index("ShowMenu"))
    app.node(lambda e: e["showing"] and e["role"] == "menu item" and e["name"] == "Any Size",
             what="the filter menu's items")
    app.key(None, "Down")
    wait_until(lambda: [e for e in app.a11y.nodes(filter_button["node"]) if e["role"] == "menu item"
                        and e["node"].get_state_set().contains(Atspi.StateType.FOCUSED)], 5,
               "no item of the filter menu has the focus after Down")
    journey.screenshot("filter-menu")
    app.key(None, "Escape")

    # The Help menu's search field.
    app.choose_menu("Help")
    app.node(lambda e: e["showing"] and e["name"] == "Search Help", what="the Help menu's search field")
    journey.screenshot("help-menu")
    app.key(None, "Escape")
    wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["name"] == "Search Help"), 5,
               "the Help menu stayed open")

    # Help and Settings are windows, and Help's search clears by a named button.
    app.key(window, "F1")
    help_window = app.window("^Ormivale Help$", timeout=10)
    wait_until(lambda: window_role(app, "Ormivale Help") == "frame", 5,
               f"Help reads as a {window_role(app, 'Ormivale Help')!r}")
    help_search = app.click_node(lambda e: e["name"] == "Search Help" and e["role"] in ("text", "entry"),
                                 "Help's search field")
    app.type(None, "scan")
    wait_until(lambda: "Clear" in push_buttons_in(app, help_search), 5,
               f"Help's search field's buttons read {push_buttons_in(app, help_search)}")
    journey.screenshot("help-search")
    close_window(help_window)
    wait_until(lambda: not app.window_ids("^Ormivale Help$"), 5, "Help did not close")
    app.key(window, "ctrl+comma")
    app.window("^Settings$")
    wait_until(lambda: window_role(app, "Settings") == "frame", 5,
               f"Settings reads as a {window_role(app, 'Settings')!r}")
    app.quit(window)


# --- Panels and menus, through the accessibility interface alone ------------------------------

def menu_items(app, root):
    """The items of the open menu under `root` that show: name → described node."""
    return {e["name"]: e for e in app.a11y.nodes(root["node"]) if e["showing"] and e["role"] == "menu item"}


def focused(entry):
    try:
        return entry["node"].get_state_set().contains(Atspi.StateType.FOCUSED)
    except GLib.Error:
        return False


def library_with_a_locked_folder(journey):
    """A small tree with a folder nobody may read (undone by os.chmod(locked, 0o755)): the tree's
    path and the folder's."""
    tree = make_tree(journey.path("Library"), folders=3, files_per_folder=5)
    locked = os.path.join(tree, "locked")
    os.makedirs(locked)
    os.chmod(locked, 0)
    return tree, locked


def panels_through_assistive_technology(journey):
    """A screen reader opens the status bar's panel and chooses filters by the accessible actions:
    the panel is a dialog it finds, named, with the focus inside; the menu closes on a choice and
    shows the filter that holds."""
    tree, locked = library_with_a_locked_folder(journey)
    write_file(os.path.join(tree, "big.bin"), 12_000_000)
    try:
        app = journey.start(tree, as_permissions_say=True)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        app.focus(window)

        # What the program tells of the focus, in order: a screen reader speaks the last of a burst.
        told = []

        def on_focus(event):
            if event.detail1:
                told.append((event.source.get_role_name(), event.source.get_name()))
        listener = Atspi.EventListener.new(on_focus)
        listener.register("object:state-changed:focused")

        summary = "Ormivale couldn’t read 1 folder"
        button = app.node(lambda e: e["showing"] and e["role"] == "push button" and e["name"] == summary,
                          what=f"the button {summary!r}")
        Atspi.Action.do_action(button["node"], action_names(button["node"]).index("Press"))
        dialog = app.node(lambda e: e["showing"] and e["role"] == "dialog" and e["name"] == summary,
                          what="the panel of folders it couldn't read, as a dialog named by its heading")
        check(dialog["node"].get_description(), "the panel's explanation is not its description")
        parent = dialog["node"].get_parent()
        check(parent is not None and parent.get_name() == summary and dialog["node"].get_index_in_parent() >= 0,
              f"the panel is not a child of its button (its parent {parent and parent.get_name()!r}, "
              f"its index {dialog['node'].get_index_in_parent()})")
        wait_until(lambda: [e for e in app.a11y.nodes(dialog["node"]) if e["role"] == "list"
                            and e["name"] == "Folders Ormivale couldn’t read" and focused(e)], 5,
                   f"the panel's list is not named and focused: {app.a11y.texts(dialog['node'])}")
        # Entering the list, the listener hears of its folder last, not of the list around it.
        wait_until(lambda: Accessibility.desktop() and told and told[-1] == ("list item", locked), 5,
                   f"the last focus told on entering the panel is not its folder: {told[-4:]}")
        listener.deregister("object:state-changed:focused")
        journey.screenshot("unreadable-folders-panel")
        app.key(None, "Escape")
        wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["role"] == "dialog"), 5,
                   "Escape did not close the panel")
        wait_until(lambda: focused(app.node(lambda e: e["showing"] and e["name"] == summary, what="the button")), 5,
                   "the focus did not come back to the panel's button")

        # The filter menu: a pressed choice closes it, and it opens again on the filter that holds.
        filter_button = app.node(lambda e: e["showing"] and e["name"] == "Filter", what="the filter button")
        ten = "10 MB or Larger"
        for choice, state in ((ten, "On"), ("Show All Items", "Off")):
            Atspi.Action.do_action(filter_button["node"], action_names(filter_button["node"]).index("ShowMenu"))
            items = wait_until(lambda: menu_items(app, filter_button).get(choice) and menu_items(app, filter_button),
                               5, f"the filter menu did not open with {choice!r}")
            expected_checked = "Any Size" if choice == ten else ten
            check(items[expected_checked]["checked"], f"the open menu marks {[n for n, e in items.items() if e['checked']]}"
                                                      f" instead of {expected_checked!r}")
            check(items["Show All Items"]["enabled"] == (choice != ten),
                  f"Show All Items is {'enabled' if items['Show All Items']['enabled'] else 'disabled'} with "
                  f"{expected_checked!r} on")
            Atspi.Action.do_action(items[choice]["node"], action_names(items[choice]["node"]).index("Press"))
            wait_until(lambda: not menu_items(app, filter_button), 5, f"the filter menu stayed open after {choice!r}")
            wait_until(lambda: filter_button["node"].get_description() == state, 5,
                       f"the filter button says {filter_button['node'].get_description()!r} after {choice!r}")
        journey.screenshot("filters-cleared")
        app.quit(window)
    finally:
        os.chmod(locked, 0o755)


def tab_to(app, window, predicate, what, limit=40):
    """Presses Tab until the node the predicate picks has the keyboard focus, and returns it: at
    least once, as the window may have given it the focus before any key."""
    app.focus(window)
    for _ in range(limit):
        app.key(None, "Tab")
        found = [e for e in app.a11y.nodes() if e["showing"] and predicate(e)
                 and e["node"].get_state_set().contains(Atspi.StateType.FOCUSED)]
        if found:
            return found[0]
    raise JourneyFailed(f"{limit} presses of Tab did not reach {what}")


def park_pointer(window):
    """The pointer off the window, so that it selects nothing by hovering."""
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], stdout=subprocess.PIPE,
                              check=True).stdout.decode()
    values = dict(line.split("=") for line in geometry.split())
    x = int(values["X"]) + int(values["WIDTH"]) + 5
    y = int(values["Y"]) + int(values["HEIGHT"]) + 5
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=False, timeout=10)


def keys_a_screen_reader_hears(journey):
    """What a screen reader is told as a person works by keys alone: read from the events on the
    accessibility bus, as a screen reader receives them."""
    tree = journey.path("Library")
    for index in range(30):
        write_file(os.path.join(tree, f"file-{index:02d}.bin"), 60_000 + 41_000 * index)
    heard = EventLog("object:state-changed:focused", "object:state-changed:showing")
    try:
        app = journey.start(tree)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        park_pointer(window)

        # Tab to the map: the status bar gives the keys.
        tab_to(app, window, lambda e: e["role"] == "canvas" and e["name"] == "Map of Library", "the map")
        app.wait_for_text("^Press Return to lock the selection on the largest item")
        journey.screenshot("map-keys-hint")

        # Return locks the largest item and the arrows move the lock: each locked item is heard as
        # the focus, as it reads when the event arrives.
        def focus_on_item(event):
            return (event["type"] == "object:state-changed:focused" and event["detail1"] == 1 and
                    event["role"] == "list item" and event["focused"])
        heard.clear()
        app.key(None, "Return")
        heard.wait_for(lambda e: focus_on_item(e) and e["name"] == "file-29.bin", 5,
                       "Return locked the largest item, and no focus on it reached the bus")
        for key in ("Right", "Down", "Left", "Up", "Down", "Right"):
            app.key(None, key)
            time.sleep(0.3)
            heard.pump()  # each event read as it arrives, before the next key moves the focus on
        names = [e["name"] for e in heard.matching(focus_on_item)]
        check(len(names) >= 4 and all(re.fullmatch(r"file-\d\d\.bin", name) for name in names) and
              all(a != b for a, b in zip(names, names[1:])),
              f"the arrows moved the lock, and the bus heard the focus on {names}")
        check(map_item(app, names[-1])["selected"], f"the focus was last heard on {names[-1]}, which is not locked")
        journey.screenshot("map-keys")

        # Largest Files: the rows scrolled out of view do not show; Tab to the list and Down, Down
        # are heard on its rows.
        app.key(window, "ctrl+alt+i")
        listing = app.node(lambda e: e["showing"] and e["role"] == "list" and e["name"] == "Largest files",
                           what="the list of largest files")
        rows = wait_until(lambda: [e for e in app.a11y.nodes(listing["node"]) if e["role"] == "list item"], 10,
                          "the list of largest files has no rows")
        current = [index for index, row in enumerate(rows) if row["selected"]]
        check(len(current) == 1, f"the list's current rows are {current}")
        # The list opens on the locked item's row.
        check(len(rows) == 30 and rows[current[0]]["showing"] and not all(row["showing"] for row in rows),
              f"of {len(rows)} rows, these show: {[(r['name'], r['showing']) for r in rows]}")
        # Down, Down; Up, Up when the current row is too near the end.
        key, way = ("Down", 1) if current[0] + 2 < len(rows) else ("Up", -1)
        heard.clear()
        tab_to(app, window, lambda e: e["role"] == "list" and e["name"] == "Largest files", "the largest files")
        heard.wait_for(lambda e: focus_on_item(e) and e["name"] == rows[current[0]]["name"], 5,
                       "the list took the focus, and its current row was not heard")
        for step in (1, 2):
            app.key(None, key)
            heard.wait_for(lambda e, s=step: focus_on_item(e) and e["name"] == rows[current[0] + way * s]["name"], 5,
                           f"{key} ({step}) was not heard on the next row")
        journey.screenshot("largest-files-keys")

        # An announcement is a notification that shows.
        heard.clear()
        app.key(window, "F5")
        heard.wait_for(lambda e: e["type"] == "object:state-changed:showing" and e["detail1"] == 1 and
                       e["role"] == "notification" and e["name"].startswith("Scan finished. Library uses "), 30,
                       "the rescan's announcement did not show as a notification")

        # About reads as a dialog.
        app.focus(window)
        app.choose_menu("Ormivale", "About Ormivale")
        about = app.window("^About Ormivale$", timeout=10)
        wait_until(lambda: window_role(app, "About Ormivale") == "dialog", 5,
                   f"About reads as a {window_role(app, 'About Ormivale')!r}")
        journey.screenshot("about")
        app.key(about, "Return")
        wait_until(lambda: not app.window_ids("^About Ormivale$"), 5, "Return did not close About")
        app.quit(window)
    finally:
        heard.close()


def results_a_screen_reader_hears(journey):
    """Each result of a person's action reaches the accessibility bus as a notification in the
    window's words, once; it hides again once read, and with its window, so that it is not read
    again when the window shows again."""
    tree = journey.path("Library")
    for index in range(4):
        write_file(os.path.join(tree, "Music", "album", f"track-{index}.bin"), 2_000_000 + 500_000 * index)
        write_file(os.path.join(tree, "Photos", f"photo-{index}.bin"), 1_000_000 + 100_000 * index)
    write_file(os.path.join(tree, "notes.bin"), 1_500_000)
    heard = EventLog("object:state-changed:showing")

    def shows(words):
        return lambda e: (e["type"] == "object:state-changed:showing" and e["detail1"] == 1 and
                          e["role"] == "notification" and re.fullmatch(words, e["name"]))

    def told(words, what, timeout=10):
        """The notification that tells `what` shows with these words, and no other shows with it."""
        said = heard.wait_for(shows(words), timeout, f"{what} was not announced as {words!r}")
        time.sleep(0.3)
        others = [e["name"] for e in heard.matching(shows(".*")) if not re.fullmatch(words, e["name"])]
        check(len(said) == 1 and not others,
              f"{what} was announced as {[e['name'] for e in said]}, and beside it {others}")
        heard.clear()

    try:
        app = journey.start(tree)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        park_pointer(window)
        told(r"Scan finished\. Library uses .+\.", "the scan", timeout=30)

        # Keys on the map: Return locks the largest file, deep in Music/album.
        tab_to(app, window, lambda e: e["role"] == "canvas" and e["name"] == "Map of Library", "the map")
        app.key(None, "Return")
        wait_until(lambda: map_item(app, "track-3.bin")["selected"], 5, "Return did not lock track-3.bin")
        # Read once, the scan's announcement hides; a reader walking the window later does not find it.
        heard.wait_for(lambda e: e["type"] == "object:state-changed:showing" and e["detail1"] == 0 and
                       e["role"] == "notification", 10, "the scan's announcement stayed showing")
        heard.clear()
        for keys, words in (("ctrl+plus", "Map of Music"), ("ctrl+plus", "Map of album"), ("ctrl+minus", "Map of Music")):
            app.key(None, keys)
            told(re.escape(words), keys)
        app.key(None, "ctrl+alt+c")
        told(re.escape("Copied the path of “track-3.bin”."), "Copy Path")
        check(clipboard_bytes() == os.fsencode(os.path.join(tree, "Music", "album", "track-3.bin")),
              f"Copy Path copied {clipboard_bytes()!r}")
        app.key(None, "Return")
        told("Selection unlocked", "Return that unlocks")
        app.key(None, "ctrl+minus")
        told("Map of Library", "ctrl+minus with nothing locked")
        journey.screenshot("keys-told")

        # A search is told once typing pauses: no match, then the number of matches.
        app.key(window, "ctrl+f")
        app.type(None, "zebra")
        told("No items match", "a search with no match")
        app.key(None, "ctrl+a")
        app.type(None, "track")
        told(r"4 items match, .+", "a search with matches")
        journey.screenshot("search-told")
        app.key(None, "Escape")
        time.sleep(0.5)
        heard.clear()

        # Save Scan.
        saved = journey.path("Library.ormivale")
        app.key(window, "ctrl+s")
        answer_file_dialog(app, "Save", saved)
        told(re.escape("Scan saved as “Library.ormivale”."), "Save Scan")

        # Move to Trash: the confirmation is an alert the reader reads; the result is told.
        lock(app, window, "notes.bin")
        heard.clear()
        app.key(window, "Delete")
        app.wait_for_text("Move “notes.bin” to the Trash?")
        app.press_in_dialog("Move to Trash")
        told(re.escape("Moved “notes.bin” to the Trash."), "Move to Trash")
        journey.screenshot("trash-told")

        # The portrait's Copied is told once: not again when the sheet opens again.
        for opening in (1, 2):
            app.focus(window)
            app.choose_menu("File", "Share Disk Portrait…")
            copy = app.node(lambda e: e["showing"] and e["role"] == "push button" and e["name"] == "Copy Image",
                            what="the portrait's Copy Image button")
            if opening == 1:
                Atspi.Action.do_action(copy["node"], action_names(copy["node"]).index("Press"))
                told("Copied", "the portrait's Copy Image")
            else:
                time.sleep(1)
                check(not heard.matching(shows(".*")),
                      f"opening the portrait again announced {[e['name'] for e in heard.matching(shows('.*'))]}")
            journey.screenshot(f"portrait-{opening}")
            done = app.node(lambda e: e["showing"] and e["role"] == "push button" and e["name"] == "Done",
                            what="the portrait's Done button")
            Atspi.Action.do_action(done["node"], action_names(done["node"]).index("Press"))
            wait_until(lambda: not app.a11y.find(lambda e: e["showing"] and e["name"] == "Copy Image"), 5,
                       "the portrait did not close")
            heard.clear()
        app.quit(window)
    finally:
        heard.close()


# --- The keyboard's routes: menus, shortcut menus, the legend, the list, closing -------------

def keyboard_routes(journey):
    """Everything a pointer reaches, reached by keys alone: F10 and the menus' mnemonics, the
    Menu key and Shift+F10 on a map item and on a Largest Files row, the legend's kind chips; the
    list shows its current row, and Ctrl+W closes the window. A shortcut menu is no child of
    anything on the bus: a screen reader hears it by the focus on its items."""
    tree = journey.path("Library")
    for index in range(30):
        write_file(os.path.join(tree, "Photos", f"photo-{index:02d}.jpg"), 300_000 + 9_000 * index)
    write_file(os.path.join(tree, "Media", "clip.mp4"), 6_000_000)
    write_file(os.path.join(tree, "Media", "Clips", "scene.mp4"), 3_000_000)
    write_file(os.path.join(tree, "Notes", "Drafts", "tiny-note.txt"), 200_000)
    heard = EventLog("object:state-changed:focused")
    try:
        app = journey.start(tree)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        park_pointer(window)

        def menu_bar_items():
            """The items of the menu bar's open menu, by the names a screen reader reads."""
            return {e["name"]: e for menu in app.a11y.find(lambda e: e["showing"] and e["role"] == "popup menu")
                    for e in app.a11y.nodes(menu["node"]) if e["showing"] and e["role"] == "menu item"}

        # F10 opens the first menu on its first item; the items read by their titles alone.
        app.key(window, "F10")
        items = wait_until(lambda: (lambda found: found if "About Ormivale" in found else None)(menu_bar_items()), 5,
                           "F10 did not open the first menu")
        check(focused(items["About Ormivale"]), "F10 opened the first menu with no item current")
        check(not [name for name in items if "&" in name], f"the menu's items read {list(items)}")
        journey.screenshot("f10")
        the_map = app.node(lambda e: e["showing"] and e["role"] == "canvas" and e["name"] == "Map of Library",
                           what="the map")

        def leave_the_menu_bar(menu):
            """Escape closes the open menu, and a second one leaves the menu bar for the window: the
            map has the keyboard again (until then the menu bar holds it, and the next keys are its own)."""
            app.key(None, "Escape", "Escape")
            wait_until(lambda: not menu_bar_items() and focused(the_map), 5,
                       f"Escape left {menu} open, or the menu bar with the keyboard")

        def open_menu_by_key(key, item, menu):
            """The key, pressed once as a quick chord, opens the menu holding the item and leaves
            it open. The journey listens on the bus, so the program's keys wait for the bus's
            answer as they do beside a screen reader, while the chord's shortcut acts at once."""
            app.key(window, key)
            return wait_until(lambda: (lambda found: found if item in found else None)(menu_bar_items()), 5,
                              f"{key} did not open {menu}")

        leave_the_menu_bar("the first menu")

        # Alt+F opens File, which stays open for the next key: Down is heard on another of its
        # items than the one current as it opened. Alt+V opens View, and S chooses its Show
        # Largest Files.
        file_items = open_menu_by_key("alt+f", "Scan Folder…", "the File menu")
        current = [name for name, entry in file_items.items() if focused(entry)]
        heard.clear()
        app.key(None, "Down")
        heard.wait_for(lambda e: e["detail1"] == 1 and e["role"] == "menu item" and e["name"] in file_items and
                       e["name"] not in current, 5,
                       "Down after Alt+F was heard on no other item of the File menu: the menu did not stay open")
        leave_the_menu_bar("the File menu")
        open_menu_by_key("alt+v", "Show Largest Files", "the View menu")
        journey.screenshot("alt-v")
        app.key(None, "s")
        listing = app.node(lambda e: e["showing"] and e["role"] == "list" and e["name"] == "Largest files",
                           what="the list of largest files, shown by Alt+V and S")

        def row(name):
            found = [e for e in app.a11y.nodes(listing["node"]) if e["role"] == "list item" and e["name"].startswith(name)]
            return found[0] if found else None

        # The lock moves to the smallest file, far down the list: the list shows its row.
        app.key(window, "ctrl+f")
        app.type(None, "tiny-note")
        wait_until(lambda: search_field(app)["text"] == "tiny-note", 5, "the search field did not take the name")
        app.key(None, "Return")
        wait_until(lambda: row("tiny-note.txt") and row("tiny-note.txt")["selected"], 5,
                   "Return after the search did not make tiny-note.txt the list's current row")
        wait_until(lambda: row("tiny-note.txt")["showing"], 5,
                   "the map locked tiny-note.txt and the list did not show its row")
        journey.screenshot("list-follows-the-lock")

        # Scrolled back to the top by the wheel, the list shows the current row again as Tab enters it.
        x, y = Accessibility.center(listing["node"])
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=10)
        subprocess.run(["xdotool", "click", "--repeat", "15", "4"], check=True, timeout=10)
        wait_until(lambda: not row("tiny-note.txt")["showing"], 5, "the wheel did not scroll the list")
        park_pointer(window)
        tab_to(app, window, lambda e: e["role"] == "list" and e["name"] == "Largest files", "the largest files")
        wait_until(lambda: row("tiny-note.txt")["showing"], 5, "the list took the focus and did not show its current row")
        journey.screenshot("list-focused")

        def opens_shortcut_menu(key, first_item, what):
            """The key opens a menu whose first item Down makes current, as a screen reader hears."""
            heard.clear()
            app.key(None, key)
            wait_until(lambda: len(app.window_ids()) > 1, 5, f"{key} opened no menu on {what}")
            app.key(None, "Down")
            heard.wait_for(lambda e: e["detail1"] == 1 and e["role"] == "menu item" and e["name"] == first_item, 5,
                           f"{key} on {what}: Down in its menu was not heard on {first_item!r}")
            journey.screenshot(f"menu-{key}-{what.replace(' ', '-')}")
            app.key(None, "Escape")
            wait_until(lambda: len(app.window_ids()) == 1, 5, f"Escape left the menu of {what} open")

        for key in ("Menu", "shift+F10"):
            opens_shortcut_menu(key, "Preview", "the row")
        tab_to(app, window, lambda e: e["role"] == "canvas" and e["name"] == "Map of Library", "the map")
        for key in ("Menu", "shift+F10"):
            opens_shortcut_menu(key, "Open", "the map item")

        # A kind chip of the legend: a Tab stop, toggled by Space and Return, the focus staying on it.
        tab_to(app, window, lambda e: e["role"] == "check box" and e["name"] == "Video", "the legend's Video chip")
        for key, highlighted in (("space", True), ("Return", False)):
            app.key(None, key)
            wait_until(lambda: (lambda now: now and now[0]["checked"] == highlighted and focused(now[0]))(
                app.a11y.find(lambda e: e["showing"] and e["role"] == "check box" and e["name"] == "Video")), 5,
                       f"{key} on the Video chip left it {'un' if highlighted else ''}checked or without the focus")
            journey.screenshot(f"legend-{key}")

        # Ctrl+W closes the window, and the program with it.
        app.key(window, "ctrl+w")
        check(app.wait(10) == 0, f"closing the window by Ctrl+W ended with status {app.process.returncode}")
    finally:
        heard.close()


def arrows_on_nested_folders(journey):
    """A screen reader on a map of nested folders, by keys alone: the map has the keyboard from the
    start and the status bar tells its keys; every arrow move that moves the lock onto an item
    deeper than the shown folder's own reaches the bus as the focus on an object of its own, as a
    screen reader must receive it to speak it; once the keyboard is elsewhere, the locked item no
    longer reads as focused."""
    tree = journey.path("Projects")
    for index in range(48):
        outer, inner, clip = index // 12, index // 4 % 3, index % 4
        write_file(os.path.join(tree, f"folder-{outer}", f"part-{outer}{inner}", f"clip-{outer}{inner}{clip}.bin"),
                   40_000 + 9_000 * (index * 7 % 48))
    heard = EventLog("object:state-changed:focused")
    try:
        app = journey.start(tree)
        window = app.window("^Projects( |$)")
        app.wait_for_drawings(1)
        park_pointer(window)

        # The window opens with the keyboard on the map, before any Tab: the status bar gives its keys.
        app.focus(window)
        the_map = app.node(lambda e: e["showing"] and e["role"] == "canvas" and e["name"] == "Map of Projects",
                           what="the map")
        wait_until(lambda: focused(the_map), 5, "the map does not have the keyboard as the window opens")
        app.wait_for_text("^Press Return to lock the selection on the largest item", timeout=5)
        journey.screenshot("keys-hint-at-start")

        def focus_on_item(event):
            return (event["type"] == "object:state-changed:focused" and event["detail1"] == 1 and
                    event["role"] == "list item" and event["focused"])

        def locked_name():
            """The locked item's name, from the map's description ("name, size, kind, locked")."""
            the_map["node"].clear_cache()
            description = the_map["node"].get_description() or ""
            return description.split(", ")[0] if description.endswith(", locked") else None

        heard.clear()
        app.key(None, "Return")
        first = heard.wait_for(focus_on_item, 5, "Return locked the largest item, and no focus on it reached the bus")[-1]
        moves = [(first["name"], first["path"])]
        for key in ("Right", "Down", "Left", "Up", "Down", "Right", "Right", "Up", "Left", "Down"):
            before = locked_name()
            heard.clear()
            app.key(None, key)
            try:
                now = wait_until(lambda: (locked_name() or before) != before and locked_name(), 2, "")
            except JourneyFailed:
                continue  # at an edge of the map: the lock stays
            event = heard.wait_for(lambda e, n=now: focus_on_item(e) and e["name"] == n, 5,
                                   f"{key} locked {now}, and no focus on it reached the bus")[-1]
            check(event["path"] != moves[-1][1],
                  f"{key} moved the lock from {moves[-1][0]} to {now}, and the bus heard the focus on the object it "
                  f"already had ({event['path']}): a screen reader says nothing")
            moves.append((now, event["path"]))
        deep = [name for name, _ in moves if re.fullmatch(r"clip-\d+\.bin", name)]
        check(len(moves) >= 5 and len(deep) >= 4, f"the arrows moved the lock too rarely to tell: {moves}")
        objects = {}
        for name, path in moves:
            check(objects.setdefault(name, path) == path, f"{name} was heard as two objects: {moves}")
        check(len(set(objects.values())) == len(objects), f"two items were heard as one object: {moves}")
        journey.screenshot("deep-moves")

        # The keyboard in the search field: the locked item no longer reads as focused.
        last = map_item(app, moves[-1][0])
        check(focused(last), f"{moves[-1][0]}, locked by the keys, does not read as focused")
        app.key(None, "ctrl+f")
        wait_until(lambda: focused(search_field(app)), 5, "Ctrl+F did not take the keyboard to the search field")
        check(not focused(map_item(app, moves[-1][0])),
              f"with the keyboard in the search field, {moves[-1][0]} on the map still reads as focused")
        app.quit(window)
    finally:
        heard.close()


def a_labelled_disk(journey):
    """A whole disk is read by the name the window gives it, its label, rather than by the folder
    it is mounted on: the map and the scan's announcement say "Ormi Disk", as the title does."""
    if os.geteuid() != 0:
        raise JourneySkipped("mounting a disk image takes root")
    content = journey.path("content")
    for index in range(6):
        write_file(os.path.join(content, f"folder-{index % 2}", f"file-{index}.bin"), 200_000 + 50_000 * index)
    image = journey.path("disk.img")
    with open(image, "wb") as file:
        file.truncate(16 * 1024 * 1024)
    subprocess.run(["mkfs.ext4", "-q", "-L", "Ormi Disk", "-d", content, image], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)
    folder = journey.path("mnt")
    os.makedirs(folder)
    heard = EventLog("object:state-changed:showing")
    try:
        app = journey.start(folder, mounted=(image, folder))
        window = app.window("^Ormi Disk( |$)")
        app.wait_for_drawings(1)
        app.node(lambda e: e["showing"] and e["role"] == "canvas" and e["name"] == "Map of Ormi Disk",
                 what="the map named by the disk's label")
        heard.wait_for(lambda e: e["type"] == "object:state-changed:showing" and e["detail1"] == 1 and
                       e["role"] == "notification" and e["name"].startswith("Scan finished. Ormi Disk uses "), 10,
                       "the scan's announcement did not name the disk by its label")
        journey.screenshot("labelled-disk")
        app.quit(window)
    finally:
        heard.close()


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
    check(status == 0, f"quitting with a preview of a slow source open ended with status {status}")
    check(took <= QUIT_BOUND, f"quitting with a preview of a slow source open took {took:.1f} s")


# --- Quitting never hangs --------------------------------------------------------------------

def quit_promptly(journey):
    def quits(app, window, what, bound=QUIT_BOUND):
        status, gone, ended = app.quit_measured(window, timeout=20)
        print(f"Quitting during {what}: the window went after {gone:.2f} s, the process ended after {ended:.2f} s")
        check(status == 0, f"quitting during {what} ended with status {status}")
        check(gone <= WINDOW_GONE_BOUND, f"quitting during {what}: the window showed for {gone:.1f} s")
        check(ended <= bound, f"quitting during {what}: the process ran for {ended:.1f} s")

    # During a scan: every folder of this tree takes a quarter of a second to list, so its scan
    # runs for seconds (tens of them on two cores), well past the moment of quitting.
    big = journey.path("Big")
    for f in range(120):
        write_file(os.path.join(big, f"slow-listing-{f:03d}", "file.dat"), 4096 * (1 + f % 7))
    app = journey.start(big, label="scanning", slow_source=True)
    window = app.window()
    time.sleep(0.3)
    # Once the scan has ended, the title names the folder.
    check(not app.window_ids("^Big( |$)"), f"the scan had ended before the quit: {app.titles()}")
    quits(app, window, "a scan", SCAN_QUIT_BOUND)

    # During a save.
    tree = make_tree(journey.path("Tree"), folders=60, files_per_folder=60)
    app = journey.start(tree, label="saving")
    window = app.window("^Tree( |$)")
    app.wait_for_drawings(1)
    app.key(window, "ctrl+s")
    answer_file_dialog(app, "Save", journey.path("Tree.ormivale"))
    quits(app, window, "a save")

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
    quits(app, window, "a preview")


# --- Windows open over the main window ----------------------------------------------------------

def window_rectangle(window):
    """The window's rectangle on the screen, its frame left out: x, y, width, height (xwininfo's:
    xdotool counts a window manager's frame twice)."""
    info = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, check=True, timeout=10).stdout.decode()
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


def start_window_manager(journey):
    """Openbox, which places a window that names no place of its own by its own rule (at the
    screen's left edge, as far down as it finds room)."""
    check(shutil.which("openbox"), "no window manager to place the windows: openbox is missing (make deps)")
    journey.helpers.append(subprocess.Popen(["openbox", "--sm-disable"], env=journey.home.env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    wait_until(lambda: b"window id #" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                        stdout=subprocess.PIPE, timeout=10).stdout,
               10, "the window manager did not start")


def windows_over_the_main_window(journey):
    """Under a window manager, Help, Settings and the portrait sheet open over the main window,
    wholly on the screen, and a panel of the status bar stays inside the window."""
    start_window_manager(journey)
    tree, locked = library_with_a_locked_folder(journey)
    try:
        app = journey.start(tree, as_permissions_say=True)
        window = app.window("^Library( |$)")
        app.wait_for_drawings(1)
        # On the right of the screen, where a person may have put it.
        subprocess.run(["xdotool", "windowsize", "--sync", window, "760", "560"], check=True, timeout=10)
        subprocess.run(["xdotool", "windowmove", "--sync", window, "480", "160"], check=True, timeout=10)
        time.sleep(0.3)
        left, top, width, height = window_rectangle(window)
        middle = (left + width // 2, top + height // 2)
        screen = [int(n) for n in subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.PIPE,
                                                 check=True, timeout=10).stdout.split()]

        def opens_over_the_window(title, label):
            opened = app.window(title, timeout=10)
            time.sleep(0.3)  # the window manager maps it where it goes
            x, y, w, h = window_rectangle(opened)
            journey.screenshot(label)
            check(x >= 0 and y >= 0 and x + w <= screen[0] and y + h <= screen[1],
                  f"{title} is not wholly on the {screen[0]}×{screen[1]} screen: {w}×{h} at {x},{y}")
            check(x <= middle[0] < x + w and y <= middle[1] < y + h,
                  f"{title} ({w}×{h} at {x},{y}) is not over the main window ({width}×{height} at {left},{top})")
            return opened

        app.key(window, "F1")
        app.key(opens_over_the_window("^Ormivale Help$", "help-over-the-window"), "Escape")
        wait_until(lambda: not app.window_ids("^Ormivale Help$"), 5, "Escape did not close Help")
        app.key(window, "ctrl+comma")
        app.key(opens_over_the_window("^Settings$", "settings-over-the-window"), "Escape")
        wait_until(lambda: not app.window_ids("^Settings$"), 5, "Escape did not close Settings")
        app.focus(window)
        app.choose_menu("File", "Share Disk Portrait…")
        app.key(opens_over_the_window("^Disk Portrait$", "portrait-over-the-window"), "Escape")
        wait_until(lambda: not app.window_ids("^Disk Portrait$"), 5, "Escape did not close the portrait sheet")

        # The status bar's panel opens from its button at the window's right and stays inside it.
        summary = "Ormivale couldn’t read 1 folder"
        app.focus(window)
        app.click_node(lambda e: e["role"] == "push button" and e["name"] == summary, f"the button {summary!r}")
        panel = app.node(lambda e: e["showing"] and e["role"] == "dialog" and e["name"] == summary, what="the panel")
        time.sleep(0.3)
        x, y, w, h = Accessibility.extents(panel["node"])
        journey.screenshot("panel-inside-the-window")
        check(left <= x and x + w <= left + width,
              f"the panel ({w}×{h} at {x},{y}) runs past the window ({width}×{height} at {left},{top})")
        app.key(None, "Escape")
        app.quit(window)
    finally:
        os.chmod(locked, 0o755)


# --- Assistants, from the build folder -------------------------------------------------------

def assistants_from_the_build(journey):
    """The program as `make run` starts it offers assistants the server built beside it."""
    check(os.path.dirname(journey.program) == os.path.dirname(journey.mcp),
          f"the build puts ormivale ({journey.program}) and ormivale-mcp ({journey.mcp}) in different folders")
    app = journey.start()
    window = app.window("^Ormivale( |$)")
    app.key(window, "ctrl+comma")
    app.window("^Settings$", timeout=10)
    title = "Let AI assistants read scan results"
    app.click_node(lambda e: e["name"] == title and e["role"] in ("check box", "toggle button"), f"the switch {title!r}")
    journey.screenshot("settings-assistants")
    wait_until(lambda: journey.home.settings().get("areAIAssistantsAllowed") is True, 5,
               f"the switch did not allow assistants: {journey.home.settings()}")
    app.click_node(lambda e: e["name"] == "Copy Setup" and e["role"] == "push button", "the button 'Copy Setup'")
    wait_until(lambda: json.loads(clipboard_bytes() or b"{}").get("mcpServers", {}).get("ormivale", {})
               .get("command") == journey.mcp, 5,
               f"Copy Setup did not copy the command {journey.mcp}: {clipboard_bytes()[:400]!r}")

    app.key(window, "F1")
    app.window("^Ormivale Help$", timeout=10)
    app.wait_for_text("^Ask your AI about your disk$")
    journey.screenshot("help-assistants")
    app.quit(window)

    # After the scan of a chain of folders 10,000 deep, while the live watch of it is set up.
    chain = folder_chain(journey.path("Chain"), 10_000)
    try:
        app = journey.start(chain, label="deep-chain")
        window = app.window("^Chain( |$)")
        wait_until(lambda: not app.alive() or inotify_watches(app.pid) >= 50, 120,
                   "the scan of the chain did not end in a watch of it")
        status, took = app.quit(window, timeout=120)
        check(status == 0, f"quitting after the scan of a deep chain ended with status {status}")
        check(took <= QUIT_BOUND, f"quitting after the scan of a deep chain took {took:.1f} s")
    finally:
        # Deeper than shutil.rmtree recurses.
        subprocess.run(["rm", "-rf", chain], check=False)


# --- Started with standard output and error closed ---------------------------------------------

def closed_standard_streams(journey):
    """`ormivale … >&-` and `2>&-`: what the program prints or logs never reaches its display's
    connection (which would take the closed number), so the window works as it does otherwise."""
    tree = make_tree(journey.path("Tree"), folders=8, files_per_folder=8)
    saved = journey.path("Tree.ormivale")
    script = journey.path("save.demo")
    with open(script, "w") as file:
        file.write(f"scan {tree}\nwait-for-scan\nsave-scan {saved}\nquit\n")
    demo = journey.start("--demo", script, label="demo-output-closed", closed=(1,))
    status = demo.wait(60)
    check(status == 0, f"the demo with its output closed ended with status {status}: {demo.stderr()[-1500:]}")
    check(os.path.getsize(saved) > 0, "the demo with its output closed saved nothing")

    app = journey.start(tree, label="output-and-errors-closed", closed=(1, 2))
    window = app.window("^Tree( |$)", timeout=30)
    journey.screenshot("output-and-errors-closed")
    other = make_tree(journey.path("Other"), folders=4, files_per_folder=4)
    later = journey.start("--scan-folder", other, label="hand-over")
    check(later.wait(20) == 0, f"handing over to the start with closed output failed: {later.stderr()[-800:]}")
    app.window("^Other( |$)", timeout=30)
    journey.screenshot("handed-over")
    status, _ = app.quit(window, timeout=10)
    check(status == 0, f"quitting the start with closed output ended with status {status}")


def items_it_cannot_scan(journey):
    """Items the window can't scan, given at start or handed over by a later start (as the
    desktop's Open With does), are named in an alert that says why, which reaches the
    accessibility bus; none ends in silence or only on standard error."""
    tree = make_tree(journey.path("Library"), folders=3, files_per_folder=4)
    write_file(journey.path("notes.txt"), 100)
    os.makedirs(journey.path("Fenced", "inner"))
    os.makedirs(journey.path("Locked"))
    os.chmod(journey.path("Fenced"), 0o000)
    os.chmod(journey.path("Locked"), 0o000)

    def expect_alert(app, words, step):
        wait_until(lambda: any(words in text for text in alert_texts(app)), 15,
                   f"{step}: no alert says {words!r}; the window reads {app.texts()[:40]}")
        journey.screenshot(step.replace(" ", "-"))
        app.press_in_dialog("Cancel")
        wait_until(lambda: not alert_texts(app), 5, f"{step}: the alert did not close")

    app = journey.start(journey.path("no-such-folder"), as_permissions_say=True)
    window = app.window("^Ormivale$", timeout=30)
    expect_alert(app, "“no-such-folder” doesn’t exist.", "missing at start")

    handed = (
        ("not a folder", journey.path("notes.txt"), "“notes.txt” isn’t a folder."),
        ("cannot be reached", journey.path("Fenced", "inner"), "doesn’t have permission to reach “inner”"),
        ("cannot be read", journey.path("Locked"), "doesn’t have permission to read “Locked”"),
        ("elsewhere", "sftp://host/Shared", "“sftp://host/Shared” isn’t on this computer"),
    )
    for step, argument, words in handed:
        later = journey.start(argument, label=step.replace(" ", "-"))
        status = later.wait(20)
        check(status == 0, f"{step}: the hand-over ended with status {status}: {later.stderr()[-800:]}")
        expect_alert(app, words, f"{step} handed over")

    # Over a map, a refused item leaves the map as it is.
    later = journey.start(tree, label="folder")
    check(later.wait(20) == 0, f"handing over the folder failed: {later.stderr()[-800:]}")
    window = app.window("^Library( |$)", timeout=30)
    app.wait_for_drawings(1)
    later = journey.start(journey.path("gone"), label="missing-over-the-map")
    check(later.wait(20) == 0, f"handing over a missing folder failed: {later.stderr()[-800:]}")
    expect_alert(app, "“gone” doesn’t exist.", "missing over the map")
    check(app.window_ids("^Library( |$)"), f"the map was replaced: {app.titles()}")
    status, _ = app.quit(window)
    check(status == 0, f"quitting ended with status {status}")


JOURNEYS = {
    "SaveReopenCompare": save_reopen_compare,
    "LevelsAndKeptSettings": levels_and_kept_settings,
    "NoFolderMenus": no_folder_menus,
    "KeptMapAndChanges": kept_map_and_changes,
    "LinkAndOddNames": link_and_odd_names,
    "MoveToTrash": move_to_trash,
    "SearchEscapeAndHelp": search_escape_and_help,
    "WhatAScreenReaderReads": what_a_screen_reader_reads,
    "PanelsThroughAssistiveTechnology": panels_through_assistive_technology,
    "KeysAScreenReaderHears": keys_a_screen_reader_hears,
    "ResultsAScreenReaderHears": results_a_screen_reader_hears,
    "ArrowsOnNestedFolders": arrows_on_nested_folders,
    "ALabelledDisk": a_labelled_disk,
    "PreviewStaysResponsive": preview_stays_responsive,
    "QuitPromptly": quit_promptly,
    "FoldersOpenElsewhere": folders_open_elsewhere,
    "FolderApplicationsSetUpOddly": folder_applications_set_up_oddly,
    "OpenSaysWhyNot": open_says_why_not,
    "AssistantsFromTheBuild": assistants_from_the_build,
    "ClosedStandardStreams": closed_standard_streams,
    "ItemsItCannotScan": items_it_cannot_scan,
    "WindowsOverTheMainWindow": windows_over_the_main_window,
    "KeyboardRoutes": keyboard_routes,
}
