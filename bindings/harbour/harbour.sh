#!/bin/sh
# Finds the Harbour to build the binding with and prints the path of its hbmk2, trying in turn:
# the hbmk2 on PATH; when HARBOUR_SRC names a Harbour source tarball, the one built from it into
# a cache outside the clone (built once, then reused); the one an earlier make harbour used,
# kept in build/harbour/hbmk2.path; the one built last into the cache, by any clone. With none
# it prints why on standard output and exits 3; a failed build exits 1.
# `harbour.sh windows` prints the folder of a 64-bit Windows Harbour instead (for mingw-w64),
# cross-built from HARBOUR_SRC into the same cache with the native Harbour's tools;
# `harbour.sh windows32` that of a 32-bit one (i686), `harbour.sh windows-dll` that of a 64-bit
# one built as DLLs (Harbour's shared build: harbour-*.dll and its import libraries beside the
# static ones). The last two stand for the Harbours a Windows shop has of its own.
#   HARBOUR_SRC    a Harbour source tarball (.tar.xz or .tar.gz, one top folder)
#   HARBOUR_CACHE  where built Harbours are kept (default: $XDG_CACHE_HOME/xbnative, or
#                  ~/.cache/xbnative)
#   JOBS           parallel jobs of the build (default: the machine's processors)
set -eu
target=${1:-native}
cache=${HARBOUR_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/xbnative}
case "$target" in
  native | windows | windows32 | windows-dll) ;;
  *) echo "harbour.sh: no such target '$target' (native, windows, windows32 or windows-dll)" >&2; exit 2 ;;
esac

if [ "$target" = native ] && command -v hbmk2 >/dev/null 2>&1; then
  command -v hbmk2
  exit 0
fi
if [ -z "${HARBOUR_SRC:-}" ]; then
  if [ "$target" != native ]; then
    echo "HARBOUR_SRC is not set (the Windows Harbour is built from a Harbour source tarball)"
    exit 3
  fi
  kept="$(cd "$(dirname "$0")/../.." && pwd)/build/harbour/hbmk2.path"
  gone=""
  if [ -f "$kept" ]; then
    hbmk2=$(cat "$kept")
    if [ -x "$hbmk2" ]; then
      echo "$hbmk2"
      exit 0
    fi
    gone=", the hbmk2 make harbour used ($hbmk2) is gone"
  fi
  # A Harbour built into the cache, by this clone or another, the newest first.
  hbmk2=$(ls -td "$cache"/harbour-*/built 2>/dev/null | while IFS= read -r built; do
    h="$(dirname "$built")/harbour-core/bin/linux/gcc/hbmk2"
    if [ -x "$h" ]; then
      echo "$h"
      break
    fi
  done)
  if [ -n "$hbmk2" ]; then
    echo "$hbmk2"
    exit 0
  fi
  echo "no hbmk2 on PATH, HARBOUR_SRC is not set$gone, and $cache holds no built Harbour"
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
host_bin=""
if [ "$target" != native ]; then
  # Only the libraries (no Windows tools): hbmk2 runs natively, its output linked with the
  # libraries; static ones, and for windows-dll the DLL too.
  case "$target" in
    windows) flags="$flags HB_BUILD_DYN=no HB_BUILD_PARTS=lib HB_PLATFORM=win HB_COMPILER=mingw64 HB_CCPREFIX=x86_64-w64-mingw32- HB_CCSUFFIX=-posix" ;;
    windows32) flags="$flags HB_BUILD_DYN=no HB_BUILD_PARTS=lib HB_PLATFORM=win HB_COMPILER=mingw HB_CPU=x86 HB_CCPREFIX=i686-w64-mingw32- HB_CCSUFFIX=-posix" ;;
    windows-dll) flags="$flags HB_BUILD_DYN=yes HB_BUILD_PARTS=lib HB_PLATFORM=win HB_COMPILER=mingw64 HB_CCPREFIX=x86_64-w64-mingw32- HB_CCSUFFIX=-posix" ;;
  esac
  sum=$({ sha256sum <"$HARBOUR_SRC"; echo "$flags"; } | sha256sum | cut -c1-16)
  dir="$cache/harbour-$target-$sum"
  result="$dir/harbour-core"
  case "$target" in
    windows32) built="$result/lib/win/mingw/libhbvm.a" ;;
    *) built="$result/lib/win/mingw64/libhbvm.a" ;;
  esac
else
  sum=$({ sha256sum <"$HARBOUR_SRC"; echo "$flags"; } | sha256sum | cut -c1-16)
  dir="$cache/harbour-$sum"
  result="$dir/harbour-core/bin/linux/gcc/hbmk2"
  built="$result"
fi
if [ -f "$dir/built" ] && [ -e "$built" ]; then
  echo "$result"
  exit 0
fi
if [ "$target" != native ]; then
  # The cross build runs the native Harbour's compiler on the sources of its own libraries.
  status=0
  native=$(sh "$0") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$native"
    exit "$status"
  fi
  host_bin=$(dirname "$native")
  sh "$(dirname "$0")/../../scripts/deps.sh" --check windows >&2 || exit 1
fi

sh "$(dirname "$0")/../../scripts/deps.sh" --check harbour >&2 || exit 1
processors=$(nproc 2>/dev/null || echo 2)
jobs=${JOBS:-$processors}
case "$jobs" in '' | *[!0-9]*) jobs=$processors ;; esac
[ "$jobs" -ge 1 ] || jobs=1

mkdir -p "$cache"
# One build at a time per cache; a second caller waits for it and reuses it.
exec 9>"$cache/harbour-$sum.lock"
flock 9
if [ ! -f "$dir/built" ]; then
  # Built where it stays: the tools find the headers and libraries beside themselves.
  rm -rf "$dir"
  mkdir -p "$dir"
  log="$dir/build.log"
  what="Harbour"
  case "$target" in
    windows) what="the Windows Harbour" ;;
    windows32) what="the 32-bit Windows Harbour" ;;
    windows-dll) what="the Windows Harbour built as DLLs" ;;
  esac
  # As measured on two cores: the native Harbour about 110 s, each Windows one 60 to 80 s.
  took="about 2 minutes"
  [ "$target" = native ] || took="about 80 seconds"
  echo "building $what from $HARBOUR_SRC into $dir ($took on two cores)" >&2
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
  [ -z "$host_bin" ] || flags="$flags HB_HOST_BIN=$host_bin"
  # shellcheck disable=SC2086
  if ! (cd "$dir/harbour-core" && nice make -j"$jobs" $flags) >>"$log" 2>&1; then
    echo "the build of $what failed; the end of its log ($log):" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  echo "$what built in $(($(date +%s) - start)) s" >&2
  touch "$dir/built"
fi
echo "$result"
