#!/usr/bin/env python3
"""Reading a saved scan of the shared benchmark tree back whole (validated, the whole tree
built), against the imports of ncdu's and gdu's own exports of the same tree. (Writing against a
plain write of the same bytes: the SavedScanBenchmark program's own benchmarks.)

Usage: bench/saved-scan-ratio.py TREE [--build build/release] [--runs 5] [--make-tree PATH]

Every command runs as a whole process, once per round, interleaved; each figure is the median
of --runs rounds. ncdu and gdu are measured only when installed.
"""
import os, shutil, statistics, tempfile

from benchtree import built, ensure_tree, timed, tree_arguments

args = tree_arguments()
program = built(args, "bench", "SavedScanBenchmark")
ensure_tree(args)
tree = args.tree
folder = tempfile.mkdtemp(prefix="ormivale-saved-scan-ratio-")
saved = os.path.join(folder, "tree.ormivale")


timed(["du", "-s", tree])  # warm the cache
_, output = timed([program, "save", tree, saved])
facts = dict(line.split(" ", 1) for line in output.splitlines())
print(f"saved scan: {int(facts['items']):,} items, {int(facts['bytes']) / 1e6:.1f} MB", flush=True)

runs = {"ours: read the saved scan": [program, "read", saved]}
if shutil.which("ncdu"):
    ncdu_file = os.path.join(folder, "ncdu.export")
    timed(["ncdu", "-0", "-o", ncdu_file, tree])
    runs["ncdu: import its export"] = ["ncdu", "-0", "-f", ncdu_file, "-o", "/dev/null"]
if shutil.which("gdu"):
    gdu_file = os.path.join(folder, "gdu.export")
    timed(["gdu", "-n", "-o", gdu_file, tree])
    runs["gdu: import its export"] = ["gdu", "-n", "-f", gdu_file]

print(f"{args.runs} interleaved rounds; load average before: {os.getloadavg()[0]:.2f}", flush=True)
times = {name: [] for name in runs}
for _ in range(args.runs):
    for name, command in runs.items():
        times[name].append(timed(command)[0])
medians = {name: statistics.median(values) for name, values in times.items()}
for name in runs:
    print(f"{name:34} median {medians[name] * 1000:9.1f} ms", flush=True)
print(f"load average after: {os.getloadavg()[0]:.2f}\n")
for peer in ("ncdu: import its export", "gdu: import its export"):
    if peer in medians:
        print(f"read / {peer}: {medians['ours: read the saved scan'] / medians[peer]:.3f}")
shutil.rmtree(folder)
