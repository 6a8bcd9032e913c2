#!/usr/bin/env bash
# The real program on a virtual X server, as the desktop starts it: without a folder its menu
# bar answers F1, Ctrl+, and Ctrl+Q from the first showing; what the window changes in its
# settings is in the settings file after it quits; a link to a folder scans the folder.
set -euo pipefail
program=$1

if [ "${ORMIVALE_UNDER_XVFB:-}" != 1 ]; then
  exec env ORMIVALE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

work=$(mktemp -d)
pid=
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "--- log of the program" >&2
  cat "$work/log" >&2 || true
  exit 1
}

mkdir -m 0700 "$work/runtime"
mkdir -p "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
  XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb ORMIVALE_LOG=info
unset WAYLAND_DISPLAY
settings=$XDG_CONFIG_HOME/ormivale/settings.json

mkdir -p "$work/Projects/src" "$work/Projects/assets"
head -c 2000000 /dev/zero >"$work/Projects/assets/logo.png"
head -c 900000 /dev/zero >"$work/Projects/src/main.cpp"
ln -s "$work/Projects" "$work/Shortcut"

start() {
  "$program" "$@" 2>"$work/log" &
  pid=$!
}

# The visible window of the program with this title, and the map's subtitle after it when it
# shows one (every condition must hold, not any one of them).
window_titled() {
  timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name "^$1(  ·  .*)?\$" | head -n 1
}

press() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$2"
}

wait_for_map() {
  for _ in $(seq 200); do
    grep -q 'Map drawn' "$work/log" && return 0
    sleep 0.1
  done
  fail "the map of $1 was not drawn"
}

# Ctrl+Q ends the program at once, with status 0.
quit_with_keys() {
  press "$1" ctrl+q
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "the program ended with status $status"
}

# Started without a folder: the shortcuts of the menu bar work from the first showing.
start
main=$(window_titled Ormivale) || fail "no window titled Ormivale"
[ -n "$main" ] || fail "no window titled Ormivale"
sleep 0.5
press "$main" F1
window_titled 'Ormivale Help' >/dev/null || fail "F1 did not open the Help window"
press "$main" ctrl+comma
window_titled Settings >/dev/null || fail "Ctrl+, did not open Settings"
quit_with_keys "$main"

# What the window changes is kept in the settings file.
start "$work/Projects"
main=$(window_titled Projects) || fail "no window titled Projects"
[ -n "$main" ] || fail "no window titled Projects"
wait_for_map Projects
press "$main" ctrl+alt+i
sleep 0.5
quit_with_keys "$main"
python3 - "$settings" <<'EOF' || fail "Show Largest Files is not kept in the settings file"
import json, sys
with open(sys.argv[1]) as file:
    sys.exit(0 if json.load(file).get("isShowingLargestItems") is True else 1)
EOF

# A link to a folder opens the folder.
start "$work/Shortcut"
main=$(window_titled Shortcut) || fail "the link to a folder does not show its folder"
[ -n "$main" ] || fail "the link to a folder does not show its folder"
wait_for_map Shortcut
quit_with_keys "$main"
echo "shell test passed"
