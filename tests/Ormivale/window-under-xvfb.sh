#!/usr/bin/env bash
# The real program on a virtual X server: a window appears with the application's icon and draws
# the map of a folder, a second start hands its folder to the first and ends, and closing the
# window ends the program with status 0. Screenshots go to the folder given as the second argument.
set -euo pipefail
program=$1
images=$2

if [ "${ORMIVALE_UNDER_XVFB:-}" != 1 ]; then
  exec env ORMIVALE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

mkdir -p "$images"
work=$(mktemp -d)
first_pid=
finish() {
  if [ -n "$first_pid" ] && kill -0 "$first_pid" 2>/dev/null; then kill "$first_pid"; fi
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "--- log of the first start" >&2
  cat "$work/first.log" >&2 || true
  exit 1
}

mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb ORMIVALE_LOG=info
unset WAYLAND_DISPLAY

mkdir -p "$work/First/Pictures" "$work/First/Music" "$work/Second/Videos"
head -c 3000000 /dev/zero >"$work/First/Pictures/beach.jpg"
head -c 1200000 /dev/zero >"$work/First/Pictures/city.png"
head -c 2000000 /dev/zero >"$work/First/Music/song.flac"
head -c 700000 /dev/zero >"$work/First/notes.txt"
head -c 4000000 /dev/zero >"$work/Second/Videos/film.mp4"
head -c 900000 /dev/zero >"$work/Second/archive.zip"

# Waits until the log shows the map drawn `count` times.
wait_for_drawings() {
  for _ in $(seq 200); do
    [ "$(grep -c 'Map drawn' "$work/first.log" || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the map was not drawn $1 time(s)"
}

"$program" "$work/First" 2>"$work/first.log" &
first_pid=$!

window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$first_pid" --name '^First( |$)' | head -n 1) ||
  fail "no window titled First"
wait_for_drawings 1
geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "1040x680" ] || fail "the window is $geometry, not 1040x680"
# The application's icon reaches the window (the bundled one: the test has no icon theme). The
# property is read whole first: it runs to tens of kilobytes, and `xprop | grep -q` under pipefail
# fails whenever grep has found the line and left before xprop has written the rest.
icon=$(xprop -id "$window" _NET_WM_ICON) || fail "xprop could not read the window's icon"
[[ $icon == '_NET_WM_ICON(CARDINAL) = '* ]] || fail "the window has no icon"
import -window root "$images/ormivale-window-first.png"

timeout 20 "$program" "$work/Second" || fail "the second start did not hand over (status $?)"
kill -0 "$first_pid" || fail "the first start ended"
window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$first_pid" --name '^Second( |$)' | head -n 1) ||
  fail "the first start does not show Second"
for id in $(xdotool search --all --onlyvisible --name '^(First|Second)( |$)'); do
  [ "$(xdotool getwindowpid "$id")" = "$first_pid" ] || fail "a window of another process"
done
wait_for_drawings 2
import -window root "$images/ormivale-window-second.png"

# The Scan Folder command goes to the running window too, and takes only folders.
timeout 20 "$program" --scan-folder "$work/First/Music" || fail "--scan-folder did not hand over"
window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$first_pid" --name '^Music( |$)' | head -n 1) ||
  fail "the first start does not show Music"
wait_for_drawings 3
status=0
"$program" --scan-folder "$work/First/notes.txt" 2>/dev/null || status=$?
[ "$status" = 3 ] || fail "--scan-folder of a file ended with $status, not 3"

# Help opens beside the main window (F1) and does not keep the application running.
xdotool windowfocus --sync "$window"
xdotool key F1
timeout 20 xdotool search --all --sync --onlyvisible --pid "$first_pid" --name '^Ormivale Help$' >/dev/null ||
  fail "F1 did not open the Help window"
sleep 0.5
import -window root "$images/ormivale-window-help.png"

xdotool windowfocus --sync "$window"
xdotool key ctrl+w
status=0
for _ in $(seq 100); do
  kill -0 "$first_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$first_pid" 2>/dev/null && fail "closing the window did not end the program"
wait "$first_pid" || status=$?
first_pid=
[ "$status" = 0 ] || fail "the program ended with status $status"

# A start without items scans the folder stored under "ScanFolder" in the settings file.
mkdir -p "$XDG_CONFIG_HOME/ormivale"
printf '{"ScanFolder": "%s"}\n' "$work/Second" >"$XDG_CONFIG_HOME/ormivale/settings.json"
"$program" 2>"$work/first.log" &
first_pid=$!
window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$first_pid" --name '^Second( |$)' | head -n 1) ||
  fail "a start without items does not show the stored folder"
wait_for_drawings 1
xdotool windowfocus --sync "$window"
xdotool key ctrl+w
status=0
wait "$first_pid" || status=$?
first_pid=
[ "$status" = 0 ] || fail "the second run ended with status $status"
echo "window test passed; screenshots in $images"
