#!/usr/bin/env bash
# A demo script plays the real program on a virtual X server: it scans a folder, waits for the
# map, clicks a cell, presses a shortcut, opens a menu and chooses in it, saves the scan and quits
# with status 0; a picture of the window after each line goes to the folder given as the second
# argument. A script that stops at a line names it and ends at once with status 1.
set -euo pipefail
program=$1
images=$2

if [ "${ORMIVALE_UNDER_XVFB:-}" != 1 ]; then
  exec env ORMIVALE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- standard output" >&2
  cat "$work/out.log" >&2 || true
  echo "--- standard error" >&2
  cat "$work/err.log" >&2 || true
  exit 1
}

mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

mkdir -p "$work/Photos/Music"
head -c 3000000 /dev/zero >"$work/Photos/beach.jpg"
head -c 2000000 /dev/zero >"$work/Photos/Music/song.flac"
head -c 700000 /dev/zero >"$work/Photos/notes.txt"

# Ten lines, written with Windows line ends: they still read line by line.
printf '%s\r\n' \
  "# A folder scanned, looked at, saved and captured" \
  "scan Photos" \
  "wait-for-scan" \
  "click Music" \
  "key ctrl-opt-[" \
  "open-menu View > Zoom" \
  "menu-item Zoom In" \
  "save-scan \$DEMO_SAVED" \
  "pause 0.3" \
  "quit" >"$work/intro.demo"

rm -rf "$images"
status=0
DEMO_SAVED=$work/Photos.ormivale timeout 90 "$program" --demo "$work/intro.demo" --demo-frames "$images" \
  >"$work/out.log" 2>"$work/err.log" || status=$?
[ "$status" = 0 ] || fail "the demo ended with status $status"
grep -qx 'Demo finished at line 10.' "$work/out.log" || fail "the demo did not reach its quit line"
[ -s "$work/Photos.ormivale" ] || fail "the scan was not saved"
frames=$(find "$images" -name 'frame-*.png' | wc -l)
[ "$frames" = 8 ] || fail "$frames frames instead of one per line before quit (8)"

# The map's shortcut menu opens at an item and acts on it.
printf '%s\n' "scan Photos" "wait-for-scan" "right-click Music" "menu-item Zoom In" "pause 0.3" "quit" >"$work/context.demo"
status=0
timeout 60 "$program" --demo "$work/context.demo" --demo-frames "$images/shortcut-menu" \
  >"$work/out.log" 2>"$work/err.log" || status=$?
[ "$status" = 0 ] || fail "the shortcut-menu demo ended with status $status"
grep -qx 'Demo finished at line 6.' "$work/out.log" || fail "the shortcut-menu demo did not reach its quit line"

# Frames that cannot be written (the frames folder is a file) fail the recording: it plays to its
# quit line, tells each failure and ends with status 1.
printf '%s\n' "pause 0.1" "quit" >"$work/unwritable.demo"
status=0
timeout 60 "$program" --demo "$work/unwritable.demo" --demo-frames "$work/intro.demo" \
  >"$work/out.log" 2>"$work/err.log" || status=$?
[ "$status" = 1 ] || fail "a demo whose frames could not be written ended with status $status, not 1"
grep -q 'Couldn’t make the folder' "$work/err.log" || fail "the frame that could not be written was not told"

# A line that cannot be played names itself, and the program ends at once with status 1: no
# window is left open for someone to close.
printf '%s\n' "scan Photos" "wait-for-scan" "click Videos" "pause 0.3" "quit" >"$work/broken.demo"
status=0
timeout 60 "$program" --demo "$work/broken.demo" >"$work/out.log" 2>"$work/err.log" || status=$?
[ "$status" = 1 ] || fail "a stopped demo ended with status $status, not 1"
grep -q 'Line 3: Videos isn’t in' "$work/err.log" || fail "the stopped line was not named"
grep -q 'Demo line 4' "$work/out.log" && fail "the demo played on after its stopped line"

# A script that does not parse stops before any window opens.
printf '%s\n' "scan Photos" "zoom in" >"$work/bad.demo"
status=0
"$program" --demo "$work/bad.demo" >"$work/out.log" 2>"$work/err.log" || status=$?
[ "$status" = 2 ] || fail "a script that does not parse ended with status $status, not 2"
grep -q 'Line 2: zoom isn’t a step.' "$work/err.log" || fail "the parse error does not name line 2"
echo "demo test passed; frames in $images"
