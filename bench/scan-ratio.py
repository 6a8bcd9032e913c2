#!/usr/bin/env python3
"""Full scans and a deep refresh of the shared benchmark tree, against the bare walk, du, gdu
and ncdu.

Usage: bench/scan-ratio.py TREE [--build build/release] [--runs 5] [--make-tree PATH]

TREE is made with make-tree.py when it does not exist yet (a new folder on a local disk). The
bare walk (scan-floor.cpp: every folder opened below its parent, getdents64 and one statx per
entry, per-thread columns with -s) is built next to the benchmarks; it is what this machine
allows. All tools run in this one invocation on a warm cache, interleaved round by round so that
a change of load touches them alike; each figure is the median of --runs rounds. gdu and ncdu
are measured only when installed. Prints medians, ratios and peak memory.
"""
import os, shutil, statistics, subprocess, sys

from benchtree import built, ensure_tree, timed, tree_arguments

args = tree_arguments()
program = built(args, "bench", "FolderScanBenchmark")
tree = args.tree
ensure_tree(args)


def interleaved_medians(runs):
    """Runs every command once per round, in the same order each round."""
    times = {name: [] for name in runs}
    outputs = {}
    for _ in range(args.runs):
        for name, command in runs.items():
            elapsed, outputs[name] = timed(command)
            times[name].append(elapsed)
    return {name: statistics.median(values) for name, values in times.items()}, outputs


def fields(output):
    return dict(line.split(" ", 1) for line in output.splitlines() if " " in line)


# The shared benchmark folder lies beside the repository (or beside the folder of worktrees).
repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
floor_source = next((path for path in (os.path.join(repository, *up, "shared", "bench", "scan-floor.cpp")
                                       for up in ([".."], ["..", ".."])) if os.path.exists(path)), None)
if not floor_source:
    sys.exit("the bare walk is missing: shared/bench/scan-floor.cpp beside the repository")
floor = os.path.join(args.build, "bench", "scan-floor")
if not os.access(floor, os.X_OK) or os.path.getmtime(floor) < os.path.getmtime(floor_source):
    subprocess.run(["g++", "-std=c++20", "-O2", "-pthread", "-o", floor, floor_source], check=True)
cores = str(os.cpu_count() or 1)

timed(["du", "-s", tree])  # warm the cache
one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else []
runs = {
    "ours, all cores": [program, "scan", tree],
    "bare walk -s, all cores": [floor, "-t", cores, "-s", tree],
    "ours, one core": one_core + [program, "scan", tree, "1"],
    "bare walk -s, one core": one_core + [floor, "-t", "1", "-s", tree],
    "du -s": ["du", "-s", tree],
    "du -s, one core": one_core + ["du", "-s", tree],
}
if shutil.which("gdu"):
    runs["gdu -n -p"] = ["gdu", "-n", "-p", tree]
if shutil.which("ncdu"):
    runs["ncdu -0 -o /dev/null"] = ["ncdu", "-0", "-o", "/dev/null", tree]

print(f"{args.runs} interleaved rounds; load average before: {os.getloadavg()[0]:.2f}", flush=True)
medians, outputs = interleaved_medians(runs)
for name in runs:
    print(f"{name:24} median {medians[name] * 1000:9.1f} ms", flush=True)
print(f"load average after: {os.getloadavg()[0]:.2f}")

ours = fields(outputs["ours, all cores"])
_, du_bytes = timed(["du", "-s", "--block-size=1", tree])
# du also counts every folder's own blocks, which the tree gives size 0.
_, folder_blocks = timed(["find", tree, "-type", "d", "-printf", "%b\\n"])
folders_bytes = sum(int(b) for b in folder_blocks.split()) * 512
du_total = int(du_bytes.split()[0])
print(f"\ntotal bytes: ours {int(ours['bytes']):,}, du {du_total:,}, du without folders' own blocks "
      f"{du_total - folders_bytes:,} (difference {int(ours['bytes']) - (du_total - folders_bytes):+,})")
print(f"items below the folder: {int(ours['items']):,}")
print(f"peak memory of a full scan: {int(ours['peak_kib']) / 1024:.1f} MiB")
if shutil.which("gdu") and os.path.exists("/usr/bin/time"):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "gdu", "-n", "-p", tree], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    print(f"peak memory of gdu: {int(result.stderr.split()[-1]) / 1024:.1f} MiB")

print()
for ours_name, peer in (("ours, all cores", "bare walk -s, all cores"), ("ours, one core", "bare walk -s, one core"),
                        ("ours, all cores", "du -s"), ("ours, all cores", "gdu -n -p"),
                        ("ours, all cores", "ncdu -0 -o /dev/null"), ("ours, one core", "du -s, one core"),
                        ("ours, one core", "du -s")):
    if peer in medians:
        print(f"{ours_name} / {peer}: {medians[ours_name] / medians[peer]:.3f}")

# The deepest folder of the tree, for a refresh of one changed folder deep inside it.
deepest, depth = tree, 0
for folder, subfolders, _ in os.walk(tree):
    level = folder.count(os.sep)
    if level > depth:
        deepest, depth = folder, level
_, output = timed([program, "refresh", tree, deepest, "21"])
print(f"\nrefresh of one changed folder {depth - tree.count(os.sep)} levels deep: median "
      f"{float(fields(output)['median_ms']):.2f} ms")
