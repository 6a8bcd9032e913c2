#!/usr/bin/env bash
# The header check's launcher takes a source's compile in place of a header's own only while that
# source still includes the header first; in every other case it compiles the header alone.
# Usage: tests/headers/takes-first-includes.sh SOURCE_DIR COMPILER
set -euo pipefail
launcher="$1/tests/headers/syntax-only.sh"
compiler="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Alone, this header does not compile: it uses std::string without including <string>.
printf 'struct Named { std::string name; };\n' >Lonely.hpp
failures=0

# case NAME MARKER SOURCE_TEXT EXPECTED: the check of Lonely.hpp whose first line is MARKER (none
# when empty), with Source.cpp holding SOURCE_TEXT (absent when "-"); EXPECTED is "taken" (the
# source's compile stands for it: success, an empty object and a dependency on the source) or
# "compiled" (the header compiled alone, so the check fails).
case_() {
  local name="$1" marker="$2" text="$3" expected="$4"
  rm -f Source.cpp check.o check.o.d
  if [ "$text" != "-" ]; then printf '%b' "$text" >Source.cpp; fi
  { if [ -n "$marker" ]; then printf '%s\n' "$marker"; fi; printf '#include "%s/Lonely.hpp"\n' "$work"; } >check.cpp
  local status=0
  "$launcher" "$compiler" -std=c++20 -MD -MT check.o -MF check.o.d -o check.o -c check.cpp 2>/dev/null || status=$?
  local got="compiled"
  if [ "$status" -eq 0 ] && [ -f check.o ] && [ ! -s check.o ] && grep -q "$work/Source.cpp" check.o.d 2>/dev/null; then
    got="taken"
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAILED $name: the header was $got, expected $expected" >&2
    failures=$((failures + 1))
  fi
}

marker="// The first include of $work/Source.cpp: #include \"Lonely.hpp\""
case_ "no marker" "" '#include "Lonely.hpp"\n' compiled
case_ "source starts with the header" "$marker" '#include "Lonely.hpp"\n\nint x;\n' taken
case_ "comments and blank lines first" "$marker" '// Source.\n\n  // More.\n#include "Lonely.hpp"\n' taken
case_ "another include first" "$marker" '#include <string>\n#include "Lonely.hpp"\n' compiled
case_ "a definition first" "$marker" '#define name other\n#include "Lonely.hpp"\n' compiled
case_ "a block comment first" "$marker" '/* Source. */\n#include "Lonely.hpp"\n' compiled
case_ "source gone" "$marker" - compiled

# A header that compiles alone passes without a marker.
printf '#include <string>\nstruct Named { std::string name; };\n' >Lonely.hpp
rm -f check.o check.o.d
printf '#include "%s/Lonely.hpp"\n' "$work" >check.cpp
"$launcher" "$compiler" -std=c++20 -MD -MT check.o -MF check.o.d -o check.o -c check.cpp ||
  { echo "FAILED a sound header: its check failed" >&2; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "The header check takes a first include's compile only while the source starts with it"
