#!/usr/bin/env python3
"""Time from starting `ormivale FOLDER` to its first drawn map, on a virtual X server.

Usage: bench/start-to-window.py [--build build/release] [--runs 9] [--folder PATH] [--before PROGRAM]

Without --folder the folder is a small generated one (2,000 files in 100 folders), so the figure
is start-up, the window and one drawing rather than the scan. With --folder (e.g. /usr) the
window maps that folder, and the figure is the whole way from start to its finished map.
Baselines measured in the same rounds: the bare process (`ormivale --version`), the same folder
measured without a window (`ormivale --get-folder-size`, which reads the tree the way the window's
scan does) and, when it is built, `FolderScanBenchmark scan FOLDER` (the same reading, without
the window program's start). --before times a second `ormivale` (e.g. a copy of the build before a
change) to its first drawn map in the same rounds. Every start of the window gets empty
configuration, data and cache folders, so no kept scan of an earlier run is shown first. Prints
medians, the window ÷ baseline ratios and the ratio to the 300 ms budget.
"""
import argparse, os, select, shutil, statistics, subprocess, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
parser.add_argument("--runs", type=int, default=9)
parser.add_argument("--folder", help="an existing folder to map in place of the generated one")
parser.add_argument("--before", help="another ormivale program timed to its first drawn map in the same rounds")
args = parser.parse_args()

if os.environ.get("ORMIVALE_UNDER_XVFB") != "1":
    os.environ["ORMIVALE_UNDER_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable] + sys.argv)

program = os.path.abspath(os.path.join(args.build, "bin", "ormivale"))
if not os.access(program, os.X_OK):
    sys.exit(f"build first: {program} is missing")
before = os.path.abspath(args.before) if args.before else None
if before and not os.access(before, os.X_OK):
    sys.exit(f"{before} is no program")
scan_benchmark = os.path.abspath(os.path.join(args.build, "bench", "FolderScanBenchmark"))

work = tempfile.mkdtemp(prefix="ormivale-start-")
if args.folder:
    folder = os.path.abspath(args.folder)
else:
    folder = os.path.join(work, "Folder")
    for index in range(100):
        os.makedirs(os.path.join(folder, f"folder {index}"))
        for file in range(20):
            with open(os.path.join(folder, f"folder {index}", f"file {file}.dat"), "wb") as stream:
                stream.write(b"x" * (512 * (1 + (index * 20 + file) % 37)))


def to_first_drawing(ormivale):
    runtime = tempfile.mkdtemp(dir=work)
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=runtime, XDG_DATA_HOME=runtime,
                       XDG_CACHE_HOME=runtime, ORMIVALE_LOG="info", QT_QPA_PLATFORM="xcb")
    start = time.perf_counter()
    child = subprocess.Popen([ormivale, folder], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=environment)
    seen = b""
    try:
        while b"Map drawn" not in seen:
            ready, _, _ = select.select([child.stderr], [], [], 20)
            if not ready:
                sys.exit("no map was drawn within 20 s")
            chunk = os.read(child.stderr.fileno(), 4096)
            if not chunk:
                sys.exit("ormivale ended before drawing: " + seen.decode(errors="replace"))
            seen += chunk
        return time.perf_counter() - start
    finally:
        child.terminate()
        child.wait()
        shutil.rmtree(runtime, ignore_errors=True)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


window_name = "start to first drawn map"
runs = {window_name: lambda: to_first_drawing(program)}
if before:
    runs["the same, --before program"] = lambda: to_first_drawing(before)
runs["ormivale --version"] = lambda: timed([program, "--version"])
runs["ormivale --get-folder-size"] = lambda: timed([program, "--get-folder-size", folder])
if os.access(scan_benchmark, os.X_OK):
    runs["FolderScanBenchmark scan"] = lambda: timed([scan_benchmark, "scan", folder])

samples = {name: [] for name in runs}
for run in runs.values():
    run()  # warm the caches
for _ in range(args.runs):
    for name, run in runs.items():
        samples[name].append(run())
shutil.rmtree(work)

print(f"{folder if args.folder else 'generated folder'}: {args.runs} runs each, {os.cpu_count()} cores, "
      f"load average {os.getloadavg()[0]:.1f} at the end")
medians = {name: statistics.median(values) for name, values in samples.items()}
window = medians[window_name]
for name, median in medians.items():
    print(f"{name:28s} {median * 1000:8.1f} ms   window × {window / median:5.2f} of this")
if before:
    print(f"window ÷ --before program: {window / medians['the same, --before program']:.2f}")
print(f"budget 300 ms: start to first drawn map is {window / 0.3:.2f} × the budget")
