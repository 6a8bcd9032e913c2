#!/usr/bin/env bash
# Builds the core and the saved-scan reader's fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, writes its first inputs with the saved-scan writer,
# and feeds it mutated saved-scan files for the given number of seconds (default 60).
# Usage: tests/fuzz/run-saved-scan-fuzzer.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
out=build/fuzz

cmake -S . -B "$out" -G Ninja -DORMIVALE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target saved-scan-reader-fuzzer saved-scan-fuzz-seeds
"$out/tests/fuzz/saved-scan-fuzz-seeds" "$out/corpus"

# A failing input is kept as build/fuzz/crash-… (or leak-…, timeout-…) for the test suite.
"$out/tests/fuzz/saved-scan-reader-fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus"
