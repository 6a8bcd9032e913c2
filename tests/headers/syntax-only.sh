#!/bin/sh
# Compiler launcher of the header check (target ormivale-headers): runs the compile command it is
# given for syntax only, which is all that checking a header needs, and leaves an empty object
# file where the build expects one.
output=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then output="$argument"; fi
  previous="$argument"
done
"$@" -fsyntax-only && : >"$output"
