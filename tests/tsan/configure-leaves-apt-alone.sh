#!/usr/bin/env bash
# Configuring the ThreadSanitizer build changes nothing on the machine: without the oneTBB it
# needs, it stops and names the step that builds it, and it never calls apt or writes anywhere
# but its build folder. apt-get, apt-cache, sudo and tee are replaced by stubs that only note
# their calls (and fail), so that a configure that would touch apt's sources cannot.
#
# Usage: tests/tsan/configure-leaves-apt-alone.sh SOURCE-FOLDER
set -euo pipefail
source_folder="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/stubs"
for tool in apt-get apt-cache sudo tee; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done
status=0
PATH="$work/stubs:$PATH" cmake -S "$source_folder" -B "$work/build" -G Ninja \
  -DORMIVALE_TSAN=ON -DORMIVALE_BENCHMARKS=OFF >"$work/output" 2>&1 || status=$?
failed=0
if [ "$status" -eq 0 ]; then
  echo "The configure passed without a oneTBB built for the checker" >&2; failed=1
fi
if ! tr '\n' ' ' <"$work/output" | grep -q 'make deps[[:space:]]*TSAN=1'; then
  echo "The configure's message does not name \`make deps TSAN=1\`:" >&2; cat "$work/output" >&2; failed=1
fi
if [ -s "$work/calls" ]; then
  echo "The configure called:" >&2; cat "$work/calls" >&2; failed=1
fi
exit "$failed"
