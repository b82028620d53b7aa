#!/bin/sh
# make harbour: builds the Harbour binding against the installed library. The release build
# (build/) is installed into build/harbour/stage; hbmk2 compiles the binding into
# build/harbour/lib/libxbnharbour.a; build/harbour/xbnative.hbc carries the paths and the link
# libraries, so that `hbmk2 app.prg build/harbour/xbnative.hbc` builds an application.
# Keeps the path of the hbmk2 it used in build/harbour/hbmk2.path, which later runs fall back
# on, and ends with the line that puts that hbmk2 on PATH. Exits 3 when there is no Harbour, 1
# when a build fails, each with the reason, named after TARGET (the make target that runs it).
# With `windows` first (make harbour-windows) it does the same for 64-bit Windows in
# build-windows/, with the Windows Harbour of `harbour.sh windows`, and writes
# build-windows/harbour/hbmk2, which runs hbmk2 for that target.
#   build.sh [windows] [TARGET]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
platform=native
if [ "${1:-}" = windows ]; then
  platform=windows
  shift
fi
if [ "$platform" = windows ]; then
  build="$root/build-windows"
  target=${1:-make harbour-windows}
else
  build="$root/build"
  target=${1:-make harbour}
fi
out="$build/harbour"

status=0
found=$(sh "$root/bindings/harbour/harbour.sh" "$platform") || status=$?
native=""
if [ "$status" -eq 3 ] && [ "$platform" = windows ] && [ -f "$out/hbmk2" ]; then
  # Without HARBOUR_SRC, the Harbours an earlier make harbour-windows used, while they last.
  prefix=$(sed -n "s/^export HB_INSTALL_PREFIX='\(.*\)'$/\1/p" "$out/hbmk2")
  native=$(sed -n "s/^hbmk2='\(.*\)'$/\1/p" "$out/hbmk2")
  if [ -n "$prefix" ] && [ -f "$prefix/lib/win/mingw64/libhbvm.a" ] && [ -x "$native" ]; then
    found=$prefix status=0
  else
    native=""
  fi
fi
if [ "$status" -ne 0 ]; then
  if [ "$status" -eq 3 ]; then
    echo "$target: $found" >&2
    builder="make harbour"
    [ "$platform" = windows ] && builder="make harbour-windows"
    echo "$target: Debian has no Harbour package; with HARBOUR_SRC naming a tarball of Harbour's" \
      "source (https://github.com/harbour/core), $builder builds one (README: \"Harbour applications\")" >&2
  else
    echo "$target: building Harbour failed" >&2
  fi
  exit "$status"
fi

mkdir -p "$out"
if [ "$platform" = windows ]; then
  # The native hbmk2 that built the Windows Harbour's libraries drives the compiler.
  [ -n "$native" ] || native=$(sh "$root/bindings/harbour/harbour.sh")
  hbmk2="$out/hbmk2"
  sed -e "s|@HBMK2@|$native|" -e "s|@HARBOUR@|$found|" -e "s|@CCPREFIX@|x86_64-w64-mingw32-|" \
    -e "s|@OPTIONS@|-comp=mingw64|" "$root/bindings/harbour/hbmk2-windows.in" \
    >"$hbmk2.new"
  chmod +x "$hbmk2.new"
  mv "$hbmk2.new" "$hbmk2"
else
  hbmk2=$found
fi
cmake --install "$build" --prefix "$out/stage" >/dev/null
libdir=$(cd "$out/stage" && dirname "$(ls lib*/libxbnative.a | head -n 1)")
"$hbmk2" -hblib -q0 -inc -workdir="$out/obj" -o"$out/lib/xbnharbour" \
  -i"$out/stage/include" -cflag=-Wall -cflag=-Wextra -cflag=-Werror \
  "$root"/bindings/harbour/*.c >&2

# Paths relative to the .hbc itself, which hbmk2 resolves from the file's own folder; the link
# libraries as the installed .hbc has them.
{
  echo "# The xbnative routines for Harbour applications: hbmk2 app.prg xbnative.hbc"
  echo "incpaths=stage/include"
  echo "libpaths=lib stage/$libdir"
  grep -E '^(libs|ldflags)=' "$build/harbour-install/xbnative.hbc"
} >"$out/xbnative.hbc"
if [ "$platform" = windows ]; then
  echo "$target: built $out/xbnative.hbc; Windows programs build with"
  echo "$hbmk2 app.prg $out/xbnative.hbc"
else
  echo "$hbmk2" >"$out/hbmk2.path"
  echo "$target: built $out/xbnative.hbc with $hbmk2"
  echo "$target: to run this hbmk2 by name in your shell:"
  echo "export PATH=\"$(dirname "$hbmk2"):\$PATH\""
fi
