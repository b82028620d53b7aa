#!/bin/sh
# make harbour: builds the Harbour binding against the installed library. The release build
# (build/) is installed into build/harbour/stage; hbmk2 compiles the binding into
# build/harbour/lib/libxbnharbour.a; build/harbour/xbnative.hbc carries the paths and the link
# libraries, so that `hbmk2 app.prg build/harbour/xbnative.hbc` builds an application.
# Prints the path of the hbmk2 used on its last line. Exits 3 when there is no Harbour (the
# reason on standard output), 1 when a build fails.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/harbour"

status=0
hbmk2=$(sh "$root/bindings/harbour/harbour.sh") || status=$?
if [ "$status" -ne 0 ]; then
  [ -n "$hbmk2" ] && echo "$hbmk2"
  exit "$status"
fi

mkdir -p "$out"
cmake --install "$root/build" --prefix "$out/stage" >/dev/null
"$hbmk2" -hblib -q0 -inc -workdir="$out/obj" -o"$out/lib/xbnharbour" \
  -i"$out/stage/include" -cflag=-Wall -cflag=-Wextra -cflag=-Werror \
  "$root"/bindings/harbour/*.c >&2

# Paths relative to the .hbc itself, which hbmk2 resolves from the file's own folder.
cat >"$out/xbnative.hbc" <<'EOF'
# The xbnative routines for Harbour applications: hbmk2 app.prg xbnative.hbc
incpaths=stage/include
libpaths=lib stage/lib
libs=xbnharbour xbnative stdc++ m
ldflags=-pthread
EOF
echo "$hbmk2"
