#!/usr/bin/env python3
"""Saving a scan of the shared benchmark tree against writing the same bytes the plain way.

Usage: bench/save-ratio.py TREE [--build build/release] [--runs 5] [--make-tree PATH]

One process scans TREE once, then, round by round, saves the scan over a file and writes the
file's bytes over another file like a save does (a new file beside it in 64 KiB writes, fsync,
rename over it, fsync of the folder), alternating which goes first. Both files lie in a new
folder next to the tree, on its disk. Prints the medians of --runs rounds and their ratio, and
fails unless every save wrote the bytes of a save through SQLite's own file layer.
"""
import os, shutil, statistics, tempfile

from benchtree import built, ensure_tree, timed, tree_arguments

args = tree_arguments()
program = built(args, "bench", "SavedScanBenchmark")
ensure_tree(args)
folder = tempfile.mkdtemp(prefix="ormivale-save-ratio-", dir=os.path.dirname(args.tree))
try:
    print(f"load average before: {os.getloadavg()[0]:.2f}", flush=True)
    _, output = timed([program, "save-ratio", args.tree, os.path.join(folder, "tree.ormivale"), str(args.runs)])
    rounds, facts = [], {}
    for line in output.splitlines():
        words = line.split()
        if words[0] == "round":
            rounds.append(dict(zip(words[2::2], map(float, words[3::2]))))
        else:
            facts[words[0]] = int(words[1])
    print(f"load average after: {os.getloadavg()[0]:.2f}")
    print(f"saved scan: {facts['items']:,} items, {facts['bytes'] / 1e6:.1f} MB; {args.runs} alternating rounds")
    median = {key: statistics.median(r[key] for r in rounds) for key in rounds[0]}
    print(f"save of the scan          median {median['save_ms']:9.1f} ms wall, {median['save_cpu_ms']:9.1f} ms processor")
    print(f"plain write of its bytes  median {median['plain_ms']:9.1f} ms wall, {median['plain_cpu_ms']:9.1f} ms processor")
    print(f"save / plain write: {median['save_ms'] / median['plain_ms']:.3f} wall, "
          f"{median['save_cpu_ms'] / median['plain_cpu_ms']:.3f} processor")
    if facts.get("same-as-sqlite") != 1:
        raise SystemExit("the saves were not checked against SQLite's own file layer")
    print("bytes: the same as a save through SQLite's own file layer")
finally:
    shutil.rmtree(folder)
