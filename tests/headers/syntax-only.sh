#!/bin/sh
# Compiler launcher of the header check (target ormivale-headers): runs the compile command it is
# given for syntax only, which is all that checking a header needs, and leaves an empty object
# file where the build expects one.
#
# A check source whose first line reads "// The first include of SOURCE: LINE" is of a header
# that SOURCE, a translation unit of the same build with the same options, includes first, with
# LINE: while SOURCE still starts so, its compile (which the build makes before this one) has
# compiled the header alone already, and the check only records that it depends on SOURCE.
output=""
source=""
depfile=""
previous=""
for argument in "$@"; do
  case "$previous" in
    -o) output="$argument" ;;
    -c) source="$argument" ;;
    -MF) depfile="$argument" ;;
  esac
  previous="$argument"
done

# The first line of a file that is neither blank nor a // comment.
first_line() {
  sed -n -e '/^[[:space:]]*$/d' -e '/^[[:space:]]*\/\//d' -e 'p' -e 'q' "$1"
}
# A path as a make rule's dependency list writes it.
escaped() {
  printf '%s' "$1" | sed -e 's/[ #]/\\&/g' -e 's/\$/$$/g'
}

marker="$(sed -n -e '1s|^// The first include of \(.*\): \(#include .*\)$|\1|p' "$source" 2>/dev/null)"
if [ -n "$marker" ] && [ -n "$depfile" ]; then
  expected="$(sed -n -e '1s|^// The first include of .*: \(#include .*\)$|\1|p' "$source")"
  if [ -f "$marker" ] && [ "$(first_line "$marker")" = "$expected" ]; then
    printf '%s: %s %s\n' "$(escaped "$output")" "$(escaped "$source")" "$(escaped "$marker")" >"$depfile"
    : >"$output"
    exit 0
  fi
fi
"$@" -fsyntax-only && : >"$output"
