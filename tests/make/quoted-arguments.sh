#!/usr/bin/env bash
# `make install PREFIX=…` and `make run ARGS=…` take a folder whose name has spaces (a home
# folder such as "/home/Ada Lovelace") as one argument, and `~/` at its start as the home folder
# even when it was quoted. cmake, dpkg-query and the built program are replaced by stubs that
# note the arguments they were given, one a line, so nothing is built or installed.
#
# Usage: tests/make/quoted-arguments.sh SOURCE-FOLDER
set -euo pipefail
source_folder="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stubs" "$work/build/bin" "$work/Home of Ada"
recorder='#!/bin/sh
{ echo "$0"; for argument in "$@"; do echo "[$argument]"; done; } >>"%s/calls"\n'
printf "$recorder" "$work" >"$work/stubs/cmake"
# An install leaves its record, which make keeps a copy of.
printf '[ "$1" != --install ] || { mkdir -p "$4/share/ormivale" && : >"$4/share/ormivale/install-record"; }\n' \
  >>"$work/stubs/cmake"
printf "$recorder" "$work" >"$work/build/bin/ormivale"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/stubs/dpkg-query"
chmod +x "$work/stubs/cmake" "$work/stubs/dpkg-query" "$work/build/bin/ormivale"

failed=0
# Runs make with the arguments and checks the lines the last stub noted.
expect() {
  local what="$1" expected="$2"
  shift 2
  : >"$work/calls"
  if ! HOME="$work/Home of Ada" PATH="$work/stubs:$PATH" \
      make -s -C "$source_folder" BUILD_DIR="$work/build" "$@" >"$work/output" 2>&1; then
    echo "$what: make failed:" >&2; cat "$work/output" >&2; failed=1; return
  fi
  local last
  last="$(awk '/^\// { call = "" } { call = call $0 "\n" } END { printf "%s", call }' "$work/calls")"
  if [ "$last" != "$(printf '%b' "$expected")" ]; then
    printf '%s: expected\n%b\nbut the last call was\n%s\n' "$what" "$expected" "$last" >&2; failed=1
  fi
}

home="$work/Home of Ada"
expect "install, PREFIX as the shell expands ~/.local" \
  "$work/stubs/cmake\n[--install]\n[$work/build]\n[--prefix]\n[$home/.local]\n" install PREFIX="$home/.local"
expect "install, PREFIX quoted with ~/" \
  "$work/stubs/cmake\n[--install]\n[$work/build]\n[--prefix]\n[$home/My Programs]\n" install PREFIX="~/My Programs"
expect "install, PREFIX with quotes and \$" \
  "$work/stubs/cmake\n[--install]\n[$work/build]\n[--prefix]\n[$work/it's \$HOME]\n" install PREFIX="$work/it's \$HOME"
expect "run, ARGS quoted with ~/" "$work/build/bin/ormivale\n[$home/My Folder]\n" run ARGS="~/My Folder"
expect "run, ARGS as the shell expands it" "$work/build/bin/ormivale\n[$home/My Folder]\n" run ARGS="$home/My Folder"
expect "run without ARGS" "$work/build/bin/ormivale\n" run
exit "$failed"
