#!/usr/bin/env bash
# Builds the core and the saved-scan reader's fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, writes its first inputs with the saved-scan writer,
# and feeds it mutated saved-scan files for the given number of processor seconds (default 60),
# shared among as many workers as there are jobs (JOBS, else the processors), so that a minute
# of fuzzing takes half a minute on two cores.
# Usage: tests/fuzz/run-saved-scan-fuzzer.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
workers="${JOBS:-$(nproc)}"
out=build/fuzz

cmake -S . -B "$out" -G Ninja -DORMIVALE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
cmake --build "$out" -j "$workers" --target saved-scan-reader-fuzzer saved-scan-fuzz-seeds
"$out/tests/fuzz/saved-scan-fuzz-seeds" "$out/corpus"

# A failing input is kept as build/fuzz/crash-… (or leak-…, timeout-…) for the test suite.
# With several jobs, as many fuzzers run side by side (libFuzzer's -jobs), each for its share of
# the time, sharing what they find through the corpus; each one's log is printed as it ends, and
# the run fails if any of them failed. Their logs are kept as build/fuzz/fuzz-N.log.
share="$(((seconds + workers - 1) / workers))"
cd "$out"
./tests/fuzz/saved-scan-reader-fuzzer -jobs="$workers" -workers="$workers" -max_total_time="$share" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=./ -print_final_stats=1 corpus
