#!/usr/bin/env bash
# Builds the saved-scan reader's fuzzer (clang's libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in the checked build by clang, build/sanitize-clang, whose core it
# shares with the checked tests there; writes its first inputs with the saved-scan writer, and
# feeds it mutated saved-scan files for the given number of processor seconds (default 60),
# shared among as many workers as there are jobs (JOBS, else the processors), so that a minute of
# fuzzing takes half a minute on two cores.
# Usage: tests/fuzz/run-saved-scan-fuzzer.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
workers="${JOBS:-$(nproc)}"
build=build/sanitize-clang
out="$build/fuzz"

make --no-print-directory build SANITIZE=1 CLANG=1 JOBS="$workers" TARGETS="saved-scan-reader-fuzzer saved-scan-fuzz-seeds"
mkdir -p "$out"
"$build/tests/fuzz/saved-scan-fuzz-seeds" "$out/corpus"

# A failing input is kept as build/sanitize-clang/fuzz/crash-… (or leak-…, timeout-…) for the test
# suite. With several jobs, as many fuzzers run side by side (libFuzzer's -jobs), each for its
# share of the time, sharing what they find through the corpus; each one's log is printed as it
# ends, and the run fails if any of them failed. Their logs are kept as
# build/sanitize-clang/fuzz/fuzz-N.log.
share="$(((seconds + workers - 1) / workers))"
cd "$out"
../tests/fuzz/saved-scan-reader-fuzzer -jobs="$workers" -workers="$workers" -max_total_time="$share" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=./ -print_final_stats=1 corpus
