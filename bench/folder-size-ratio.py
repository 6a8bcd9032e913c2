#!/usr/bin/env python3
"""`ormivale --get-folder-size` of the shared benchmark tree against `du -s`, in one run.

Usage: bench/folder-size-ratio.py TREE [--build build/release] [--runs 5] [--make-tree PATH]

TREE is made with make-tree.py when it does not exist yet. Both tools run alternately on a warm
cache; each figure is the median of --runs runs. Prints wall time and peak memory (maximum
resident set) and their ratios to du's.
"""
import os, statistics, sys, time

from benchtree import built, ensure_tree, tree_arguments

args = tree_arguments()
program = built(args, "bin", "ormivale")
tree = args.tree
ensure_tree(args)


def run_once(command):
    # The child's own peak memory: read from the rusage of exactly this child.
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss


commands = {
    "ormivale --get-folder-size": [program, "--get-folder-size", "--bytes", tree],
    "du -s": ["du", "-s", tree],
}
for command in commands.values():
    run_once(command)  # warm the cache
samples = {name: [] for name in commands}
for _ in range(args.runs):
    for name, command in commands.items():
        samples[name].append(run_once(command))

cores = os.cpu_count()
load = os.getloadavg()[0]
print(f"tree {tree}, {args.runs} runs each, {cores} cores, load average {load:.1f} at the end")
du_time = statistics.median(t for t, _ in samples["du -s"])
du_memory = statistics.median(m for _, m in samples["du -s"])
for name in commands:
    time_median = statistics.median(t for t, _ in samples[name])
    memory_median = statistics.median(m for _, m in samples[name])
    print(f"{name:28s} {time_median * 1000:9.1f} ms  {memory_median / 1024:8.1f} MiB   "
          f"time × {time_median / du_time:5.2f}  memory × {memory_median / du_memory:6.2f} of du")
