#!/usr/bin/env bash
# Builds oneTBB with ThreadSanitizer for the ThreadSanitizer build, once per build folder.
#
# Debian's libtbb is not instrumented: the pool's hand-over of a task from the thread that makes
# it to the one that runs it happens in code the checker cannot see, so every task body appears
# to race with its creator, and the real races of the parallel code drown in those. This builds
# Debian's own oneTBB source (the version of the installed libtbb-dev) with -fsanitize=thread:
# only libtbb itself, not tbbmalloc (libtbb falls back to malloc, which the checker follows),
# tbbbind, the tests or the examples.
#
# Usage: tests/tsan/build-onetbb.sh FOLDER
#        tests/tsan/build-onetbb.sh --check FOLDER
# Installs into FOLDER/install (headers, lib/libtbb.so*, lib/cmake/TBB) and leaves nothing else
# in FOLDER; does nothing when that install is of the installed libtbb-dev's version already.
# Needs a deb-src entry for Debian's archive: one is added beside the existing entries (with sudo
# when not root) when apt has none. JOBS sets the build's parallelism (default: nproc).
# With --check it changes nothing and only exits 0 when the install is there and up to date, 1
# when not (the ThreadSanitizer build's configure asks so).
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
folder="$(realpath -m "$1")"
install="$folder/install"
jobs="${JOBS:-$(nproc)}"
version="$(dpkg-query -W -f='${source:Version}' libtbb-dev)"
if [ "$(cat "$install/.built" 2>/dev/null)" = "$version" ]; then exit 0; fi
if [ "$check" -eq 1 ]; then exit 1; fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Building oneTBB $version with ThreadSanitizer in $folder (once per build folder)" >&2

# A source entry for every binary entry of Debian's archive, when apt knows no source yet. (The
# listing is read whole before it is searched: under pipefail, `grep -q` leaving a pipe early
# makes the writer's SIGPIPE the pipeline's status.)
sources="$(apt-cache showsrc onetbb 2>/dev/null || true)"
if ! grep -q '^Package: onetbb' <<<"$sources"; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/ormivale-deb-src.sources >/dev/null
  else
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/ormivale-deb-src.list >/dev/null
  fi
  $sudo apt-get update -q >&2
fi

rm -rf "$folder"
mkdir -p "$folder/download"
(cd "$folder/download" && apt-get source -q "onetbb=$version" >&2)
source="$(find "$folder/download" -mindepth 1 -maxdepth 1 -type d -name 'onetbb-*' | head -n 1)"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S "$source" -B "$folder/build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$install" -DCMAKE_INSTALL_LIBDIR=lib \
  -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF -DTBB_ENABLE_IPO=OFF \
  -DTBBMALLOC_BUILD=OFF -DTBBMALLOC_PROXY_BUILD=OFF -DTBB4PY_BUILD=OFF \
  -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON >&2
cmake --build "$folder/build" -j "$jobs" >&2
cmake --install "$folder/build" >&2
rm -rf "$folder/download" "$folder/build"
echo "$version" >"$install/.built"
