#!/bin/sh
# Finds the Harbour to build the binding with and prints the path of its hbmk2, trying in turn:
# the hbmk2 on PATH; when HARBOUR_SRC names a Harbour source tarball, the one built from it into
# a cache outside the clone (built once, then reused); the one an earlier make harbour used,
# kept in build/harbour/hbmk2.path. With none it prints why on standard output and exits 3; a
# failed build exits 1.
#   HARBOUR_SRC    a Harbour source tarball (.tar.xz or .tar.gz, one top folder)
#   HARBOUR_CACHE  where built Harbours are kept (default: $XDG_CACHE_HOME/xbnative, or
#                  ~/.cache/xbnative)
#   JOBS           parallel jobs of the build (at most 6; default 2)
set -eu

if command -v hbmk2 >/dev/null 2>&1; then
  command -v hbmk2
  exit 0
fi
if [ -z "${HARBOUR_SRC:-}" ]; then
  kept="$(cd "$(dirname "$0")/../.." && pwd)/build/harbour/hbmk2.path"
  if [ -f "$kept" ]; then
    hbmk2=$(cat "$kept")
    if [ -x "$hbmk2" ]; then
      echo "$hbmk2"
      exit 0
    fi
    echo "no hbmk2 on PATH, HARBOUR_SRC is not set, and the hbmk2 make harbour used ($hbmk2) is gone"
    exit 3
  fi
  echo "no hbmk2 on PATH and HARBOUR_SRC is not set"
  exit 3
fi
if [ ! -f "$HARBOUR_SRC" ]; then
  echo "HARBOUR_SRC names $HARBOUR_SRC, which is not a file"
  exit 3
fi

# Core only, with its own zlib and PCRE and none of the optional system libraries, so the
# build and the programs linked with it do not depend on what else the machine has.
flags="HB_BUILD_CONTRIBS=no HB_WITH_ZLIB=local HB_WITH_PCRE=local HB_WITH_CURSES=no HB_WITH_X11=no HB_WITH_GPM=no HB_WITH_SLANG=no"
# One build per tarball content and flags, so a new tarball never reuses an old build.
sum=$({ sha256sum <"$HARBOUR_SRC"; echo "$flags"; } | sha256sum | cut -c1-16)
cache=${HARBOUR_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/xbnative}
dir="$cache/harbour-$sum"
hbmk2="$dir/harbour-core/bin/linux/gcc/hbmk2"
if [ -f "$dir/built" ] && [ -x "$hbmk2" ]; then
  echo "$hbmk2"
  exit 0
fi

sh "$(dirname "$0")/../../scripts/deps.sh" harbour >&2 || exit 1
jobs=${JOBS:-2}
case "$jobs" in '' | *[!0-9]*) jobs=2 ;; esac
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 6 ] || jobs=6

mkdir -p "$cache"
# One build at a time per cache; a second caller waits for it and reuses it.
exec 9>"$cache/harbour-$sum.lock"
flock 9
if [ ! -f "$dir/built" ]; then
  # Built where it stays: the tools find the headers and libraries beside themselves.
  rm -rf "$dir"
  mkdir -p "$dir"
  log="$dir/build.log"
  echo "building Harbour from $HARBOUR_SRC into $dir (about 2 minutes on two cores)" >&2
  start=$(date +%s)
  # The tarball's one top folder becomes harbour-core, whatever it is called (a tarball of
  # the repository from its host is named after the commit).
  if ! (cd "$dir" && mkdir src && tar -xf "$HARBOUR_SRC" -C src) >"$log" 2>&1; then
    echo "HARBOUR_SRC names $HARBOUR_SRC, which tar cannot unpack:" >&2
    tail -n 5 "$log" >&2
    exit 1
  fi
  top=$(ls "$dir/src")
  if [ "$(echo "$top" | wc -l)" -ne 1 ] || [ ! -f "$dir/src/$top/Makefile" ]; then
    echo "HARBOUR_SRC names $HARBOUR_SRC, which holds no Harbour source (one folder with its Makefile)" >&2
    exit 1
  fi
  mv "$dir/src/$top" "$dir/harbour-core" && rmdir "$dir/src"
  # shellcheck disable=SC2086
  if ! (cd "$dir/harbour-core" && nice make -j"$jobs" $flags) >>"$log" 2>&1; then
    echo "the Harbour build failed; the end of its log ($log):" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  echo "Harbour built in $(($(date +%s) - start)) s" >&2
  touch "$dir/built"
fi
echo "$hbmk2"
