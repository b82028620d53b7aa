#!/bin/sh
# make harbour: builds the Harbour binding. The release build (build/) is configured with
# XBN_HARBOUR on and the hbmk2 found, and its target xbn_harbour compiles the binding into
# build/harbour/lib/libxbnharbour.a; the build is installed into build/harbour/stage, and
# build/harbour/xbnative.hbc carries the paths, the link libraries and the start-up source, so
# that `hbmk2 app.prg build/harbour/xbnative.hbc` builds an application.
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
# The build's own target (XBN_HARBOUR) compiles the binding with this hbmk2.
cmake -S "$root" -B "$build" -DXBN_HARBOUR=ON "-DHBMK2=$hbmk2" >/dev/null
cmake --build "$build" --target xbn_harbour >&2
cmake --install "$build" --prefix "$out/stage" >/dev/null
libdir=$(cd "$out/stage" && dirname "$(ls lib*/libxbnative.a | head -n 1)")

# Paths relative to the .hbc itself, which hbmk2 resolves from the file's own folder; the link
# libraries and the start-up source as the installed .hbc has them.
cp "$root/bindings/harbour/clipper_screens.prg" "$out/clipper_screens.prg"
{
  echo "# The xbnative routines for Harbour applications: hbmk2 app.prg xbnative.hbc"
  echo "incpaths=stage/include"
  echo "libpaths=lib stage/$libdir"
  grep -E '^(libs|ldflags|sources)=' "$build/harbour-install/xbnative.hbc"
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
