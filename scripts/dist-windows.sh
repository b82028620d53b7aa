#!/bin/sh
# make dist-windows: the zip a Windows user unpacks, build-windows/NAME.zip holding NAME/ with
# the 64-bit tree (bin/xbn.exe, bin/xbnative.dll, the library's archive and import libraries
# in lib/ with its CMake and pkg-config files, include/), the 32-bit library in x86/ (the same
# layout), the prebuilt Harbour binding (lib/libxbnharbour.a and lib/harbour/, when a Harbour
# is found), the binding's source with an .hbc for any Harbour (harbour/), the examples, and
# LICENSE, README.txt and CHANGES.txt with CRLF line ends. Binaries stripped. Without a
# Harbour the prebuilt binding is left out, and the README's parts about it with it, as the
# line printed says. Prints the zip's path last.
# Usage: dist-windows.sh BUILD_DIR BUILD32_DIR
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
build32=$(cd "${2:-$root/build-windows32}" && pwd)
version=$(sed -n 's/^project(xbnative VERSION \([0-9.]*\).*)/\1/p' "$root/CMakeLists.txt")
name="xbnative-$version-windows"
dist="$build/dist/$name"

status=0
sh "$root/bindings/harbour/build.sh" windows "make dist-windows" >"$build/dist-binding.log" 2>&1 || status=$?
if [ "$status" -eq 3 ]; then
  echo "make dist-windows: the zip leaves the prebuilt Harbour binding out: $(head -n 1 "$build/dist-binding.log" | sed 's/^make dist-windows: //')"
  rm -f "$build/harbour/lib/libxbnharbour.a"
elif [ "$status" -ne 0 ]; then
  echo "make dist-windows: building the Harbour binding failed:" >&2
  tail -n 20 "$build/dist-binding.log" >&2
  exit 1
fi

rm -rf "$build/dist" "$build"/xbnative-*-windows*.zip
mkdir -p "$dist/examples/embed" "$dist/harbour"
cmake --install "$build" --prefix "$dist" --strip >/dev/null
cmake --install "$build32" --prefix "$dist/x86" --strip >/dev/null
# One licence, at the top.
rm -rf "$dist/share" "$dist/x86/share"
cp "$root"/examples/*.prg "$dist/examples/"
cp "$root/examples/embed/host.c" "$dist/examples/embed/"
# The binding's source, built by the Harbour at hand against the DLL (harbour/xbnative.hbc).
cp "$root"/bindings/harbour/xbnative_hb.c "$root"/bindings/harbour/xbnative_hb.h \
  "$root"/bindings/harbour/ports.c "$root"/bindings/harbour/mouse_gt.c \
  "$root"/bindings/harbour/clipper_screens.prg "$root"/bindings/harbour/wine_console.prg \
  "$root"/bindings/harbour/xbnative-source.hbc "$dist/harbour/"
mv "$dist/harbour/xbnative-source.hbc" "$dist/harbour/xbnative.hbc"
crlf() { sed 's/\r*$/\r/' "$@"; }
# The README's parts about the prebuilt binding stand between <!-- harbour --> and
# <!-- /harbour -->; @VERSION@ and @HARBOUR@ are the version and the Harbour it was built with.
harbour="no Harbour (the zip has no prebuilt binding)"
if [ -f "$dist/lib/libxbnharbour.a" ]; then
  hbmk2=$(sed -n "s/^hbmk2='\(.*\)'$/\1/p" "$build/harbour/hbmk2")
  harbour=$("$(dirname "$hbmk2")/harbour" -build 2>&1 | sed -n 's/^Version: //p' | head -n 1)
  printf 'The prebuilt binding (lib\\libxbnharbour.a) was built with %s, for -comp=mingw64.\n' \
    "$harbour" | crlf >"$dist/lib/harbour/built-with.txt"
  grep -v -e '^<!-- harbour -->$' -e '^<!-- /harbour -->$' "$root/packaging/windows/README.md"
else
  sed '/^<!-- harbour -->$/,/^<!-- \/harbour -->$/d' "$root/packaging/windows/README.md"
fi | sed -e "s/@VERSION@/$version/g" -e "s/@HARBOUR@/$harbour/g" | crlf >"$dist/README.txt"
crlf "$root/LICENSE" >"$dist/LICENSE"
crlf "$root/CHANGELOG.md" >"$dist/CHANGES.txt"
(cd "$build/dist" && zip -qr "../$name.zip" "$name")
echo "$build/$name.zip"
