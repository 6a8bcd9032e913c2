#!/usr/bin/env python3
"""Time from Ctrl+Q to the end of the process, after a scan of a chain of folders N deep.

Usage: bench/deep-chain-quit.py [--build build/release] [--program PATH] [--levels 10000,100000]
                                [--runs 5] [--cap 120] [--baseline PATH-OF-AN-OLDER-ormivale]

For each depth the chain (one folder inside the other, "d/d/d/…") is made once with mkdir from
the parent's descriptor. Each run starts `ormivale CHAIN` on a virtual X server in a temporary
home, waits until the scan has ended and the live watch of the folder is being set up (its inotify
descriptor holds watches, read from /proc/PID/fdinfo), then presses Ctrl+Q in the window and
times until the process has ended. A run still going after --cap seconds is killed and counted as
the cap. Prints the median per depth, and with --baseline the same for the older program and the
ratio baseline / program, both measured in this run.
"""
import argparse, os, shutil, statistics, subprocess, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
parser.add_argument("--program")
parser.add_argument("--baseline")
parser.add_argument("--levels", default="10000,100000")
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--baseline-runs", type=int)
parser.add_argument("--cap", type=float, default=120)
args = parser.parse_args()

if os.environ.get("ORMIVALE_UNDER_XVFB") != "1":
    os.environ["ORMIVALE_UNDER_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable] + sys.argv)

program = os.path.abspath(args.program or os.path.join(args.build, "Ormivale", "ormivale"))
for candidate in filter(None, [program, args.baseline]):
    if not os.access(candidate, os.X_OK):
        sys.exit(f"build first: {candidate} is missing")

sys.path.insert(0, os.path.join(here, "..", "tests", "journeys"))
from folders import folder_chain, inotify_watches  # noqa: E402

work = tempfile.mkdtemp(prefix="ormivale-deep-quit-")


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=30).stdout.decode().split()


def quit_time(binary, chain):
    home = tempfile.mkdtemp(dir=work)
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    environment = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
                       QT_QPA_PLATFORM="xcb")
    child = subprocess.Popen([binary, chain], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
    try:
        deadline = time.monotonic() + 600
        windows = []
        while not windows and time.monotonic() < deadline and child.poll() is None:
            windows = xdotool("search", "--all", "--onlyvisible", "--pid", str(child.pid), "--name",
                              "^" + os.path.basename(chain) + "( |$)")
            time.sleep(0.1)
        # The watch is set up once the scan has ended.
        while inotify_watches(child.pid) < 50 and time.monotonic() < deadline and child.poll() is None:
            time.sleep(0.05)
        if not windows or child.poll() is not None or inotify_watches(child.pid) < 50:
            sys.exit(f"{binary}: no scan ended and no watch was set up")
        # As the journeys do: without a window manager nothing raises or focuses a window.
        xdotool("windowraise", windows[0])
        xdotool("windowactivate", "--sync", windows[0])
        xdotool("windowfocus", "--sync", windows[0])
        start = time.monotonic()
        xdotool("key", "--clearmodifiers", "ctrl+q")
        try:
            child.wait(args.cap)
            return time.monotonic() - start
        except subprocess.TimeoutExpired:
            return args.cap
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        shutil.rmtree(home, ignore_errors=True)


def summary(times):
    capped = sum(1 for t in times if t >= args.cap)
    note = f" ({capped} of {len(times)} still running at the cap, counted as {args.cap:g} s)" if capped else ""
    return f"median {statistics.median(times):.2f} s over {len(times)} runs{note}"


try:
    for levels in (int(text) for text in args.levels.split(",")):
        chain = os.path.join(work, f"chain-{levels}")
        folder_chain(chain, levels)
        times = [quit_time(program, chain) for _ in range(args.runs)]
        print(f"{levels:>7} levels: ormivale  {summary(times)}", flush=True)
        if args.baseline:
            older = [quit_time(args.baseline, chain) for _ in range(args.baseline_runs or args.runs)]
            print(f"{levels:>7} levels: baseline {summary(older)}; ratio baseline / ormivale "
                  f"{statistics.median(older) / statistics.median(times):.0f}", flush=True)
        subprocess.run(["rm", "-rf", chain])
finally:
    subprocess.run(["rm", "-rf", work])
