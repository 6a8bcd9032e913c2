#!/bin/sh
# Lists a warm folder of 20,000 files with our listing, `ls -f -s` and `du -s` in one run and
# prints the medians and our time as a fraction of each peer's.
# Usage: bench/folder-listing-ratio.sh [build folder, default build/release]
set -eu
build=${1:-build/release}
program="$build/bench/FolderListingBenchmark"
[ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
"$program" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
medians = {b["run_name"].split("/")[0]: b for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"}
ours = medians["listFolderOf20000Files"]
for name, b in medians.items():
    print("%-26s median %8.2f ms  %12.0f entries/s" % (name, b["real_time"], b["items_per_second"]))
for peer, label in (("lsFSOf20000Files", "ls -f -s"), ("duOf20000Files", "du -s")):
    print("listing time / %-9s %.2f" % (label + ":", ours["real_time"] / medians[peer]["real_time"]))
'
