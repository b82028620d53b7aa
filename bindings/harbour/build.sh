#!/bin/sh
# make harbour: builds the Harbour binding against the installed library. The release build
# (build/) is installed into build/harbour/stage; hbmk2 compiles the binding into
# build/harbour/lib/libxbnharbour.a; build/harbour/xbnative.hbc carries the paths and the link
# libraries, so that `hbmk2 app.prg build/harbour/xbnative.hbc` builds an application.
# Keeps the path of the hbmk2 it used in build/harbour/hbmk2.path, which later runs fall back
# on, and ends with the line that puts that hbmk2 on PATH. Exits 3 when there is no Harbour, 1
# when a build fails, each with the reason, named after TARGET (the make target that runs it).
#   build.sh [TARGET]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/harbour"
target=${1:-make harbour}

status=0
hbmk2=$(sh "$root/bindings/harbour/harbour.sh") || status=$?
if [ "$status" -ne 0 ]; then
  if [ "$status" -eq 3 ]; then
    echo "$target: $hbmk2" >&2
    echo "$target: Debian has no Harbour package; with HARBOUR_SRC naming a tarball of Harbour's" \
      "source (https://github.com/harbour/core), make harbour builds one (README: \"Harbour applications\")" >&2
  else
    echo "$target: building Harbour failed" >&2
  fi
  exit "$status"
fi

mkdir -p "$out"
cmake --install "$root/build" --prefix "$out/stage" >/dev/null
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
  grep -E '^(libs|ldflags)=' "$root/build/harbour-install/xbnative.hbc"
} >"$out/xbnative.hbc"
echo "$hbmk2" >"$out/hbmk2.path"
echo "$target: built $out/xbnative.hbc with $hbmk2"
echo "$target: to run this hbmk2 by name in your shell:"
echo "export PATH=\"$(dirname "$hbmk2"):\$PATH\""
