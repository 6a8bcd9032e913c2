#!/usr/bin/env python3
"""Full scans and a deep refresh of the shared benchmark tree, against du, gdu and ncdu.

Usage: bench/scan-ratio.py TREE [--build build/release] [--runs 5] [--make-tree PATH]

TREE is made with make-tree.py when it does not exist yet (a new folder on a local disk). All
tools run in this one invocation on a warm cache; each figure is the median of --runs runs.
gdu and ncdu are measured only when installed. Prints medians, ratios and peak memory.
"""
import os, shutil, statistics, subprocess, sys, time

from benchtree import built, ensure_tree, tree_arguments

args = tree_arguments()
program = built(args, "bench", "FolderScanBenchmark")
tree = args.tree
ensure_tree(args)


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, result.stdout


def median_of(command):
    times, output = [], ""
    for _ in range(args.runs):
        elapsed, output = timed(command)
        times.append(elapsed)
    return statistics.median(times), output


def fields(output):
    return dict(line.split(" ", 1) for line in output.splitlines() if " " in line)


timed(["du", "-s", tree])  # warm the cache
one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else []
runs = {
    "ours, all cores": [program, "scan", tree],
    "ours, one core": one_core + [program, "scan", tree, "1"],
    "du -s": ["du", "-s", tree],
    "du -s, one core": one_core + ["du", "-s", tree],
}
if shutil.which("gdu"):
    runs["gdu -n -p"] = ["gdu", "-n", "-p", tree]
if shutil.which("ncdu"):
    runs["ncdu -0 -o /dev/null"] = ["ncdu", "-0", "-o", "/dev/null", tree]

medians, outputs = {}, {}
for name, command in runs.items():
    medians[name], outputs[name] = median_of(command)
    print(f"{name:24} median {medians[name] * 1000:9.1f} ms", flush=True)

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
for ours_name, peer in (("ours, all cores", "du -s"), ("ours, all cores", "gdu -n -p"),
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
