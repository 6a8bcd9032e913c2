#!/usr/bin/env python3
"""Time from starting `ormivale FOLDER` to its first drawn map, on a virtual X server.

Usage: bench/start-to-window.py [--build build/release] [--runs 9]

The folder is a small generated one (2,000 files in 100 folders), so the figure is start-up,
the window and one drawing rather than the scan. Baselines measured in the same run: the bare
process (`ormivale --version`) and the same folder measured without a window
(`ormivale --get-folder-size`). Prints medians and the ratio to the 300 ms budget.
"""
import argparse, os, select, shutil, statistics, subprocess, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
parser.add_argument("--runs", type=int, default=9)
args = parser.parse_args()

if os.environ.get("ORMIVALE_UNDER_XVFB") != "1":
    os.environ["ORMIVALE_UNDER_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable] + sys.argv)

program = os.path.abspath(os.path.join(args.build, "bin", "ormivale"))
if not os.access(program, os.X_OK):
    sys.exit(f"build first: {program} is missing")

work = tempfile.mkdtemp(prefix="ormivale-start-")
folder = os.path.join(work, "Folder")
for index in range(100):
    os.makedirs(os.path.join(folder, f"folder {index}"))
    for file in range(20):
        with open(os.path.join(folder, f"folder {index}", f"file {file}.dat"), "wb") as stream:
            stream.write(b"x" * (512 * (1 + (index * 20 + file) % 37)))


def to_first_drawing():
    runtime = tempfile.mkdtemp(dir=work)
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=runtime, ORMIVALE_LOG="info",
                       QT_QPA_PLATFORM="xcb")
    start = time.perf_counter()
    child = subprocess.Popen([program, folder], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=environment)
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


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


samples = {"start to first drawn map": [], "ormivale --version": [], "ormivale --get-folder-size": []}
to_first_drawing()  # warm the caches
for _ in range(args.runs):
    samples["start to first drawn map"].append(to_first_drawing())
    samples["ormivale --version"].append(timed([program, "--version"]))
    samples["ormivale --get-folder-size"].append(timed([program, "--get-folder-size", folder]))
shutil.rmtree(work)

print(f"{args.runs} runs each, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the end")
window = statistics.median(samples["start to first drawn map"])
for name, values in samples.items():
    median = statistics.median(values)
    print(f"{name:28s} {median * 1000:8.1f} ms   window × {window / median:5.2f} of this")
print(f"budget 300 ms: start to first drawn map is {window / 0.3:.2f} × the budget")
