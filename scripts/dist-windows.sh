#!/bin/sh
# make dist-windows: the zip a Windows user unpacks, build-windows/NAME.zip holding NAME/ with
# bin/xbn.exe, the library with its headers and CMake and pkg-config files, the Harbour
# binding (lib/libxbnharbour.a and lib/harbour/: the .hbc and the optional start-up files),
# the examples, and the README for Windows. Without a Harbour the binding is left out, and the
# README's parts about it with it, as the line printed says. Prints the zip's path last.
# Usage: dist-windows.sh BUILD_DIR
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
version=$(sed -n 's/^project(xbnative VERSION \([0-9.]*\).*)/\1/p' "$root/CMakeLists.txt")
name="xbnative-$version-windows-x86_64"
dist="$build/dist/$name"

status=0
sh "$root/bindings/harbour/build.sh" windows "make dist-windows" >"$build/dist-binding.log" 2>&1 || status=$?
if [ "$status" -eq 3 ]; then
  echo "make dist-windows: the zip leaves the Harbour binding out: $(head -n 1 "$build/dist-binding.log" | sed 's/^make dist-windows: //')"
  rm -f "$build/harbour/lib/libxbnharbour.a"
elif [ "$status" -ne 0 ]; then
  echo "make dist-windows: building the Harbour binding failed:" >&2
  tail -n 20 "$build/dist-binding.log" >&2
  exit 1
fi

rm -rf "$build/dist" "$build"/xbnative-*-windows-x86_64.zip
mkdir -p "$dist/examples/embed"
cmake --install "$build" --prefix "$dist" >/dev/null
cp "$root"/examples/*.prg "$dist/examples/"
cp "$root/examples/embed/host.c" "$dist/examples/embed/"
# The README's parts about the binding stand between <!-- harbour --> and <!-- /harbour -->.
if [ -f "$dist/lib/libxbnharbour.a" ]; then
  grep -v -e '^<!-- harbour -->$' -e '^<!-- /harbour -->$' "$root/packaging/windows/README.md"
else
  sed '/^<!-- harbour -->$/,/^<!-- \/harbour -->$/d' "$root/packaging/windows/README.md"
fi >"$dist/README.md"
(cd "$build/dist" && zip -qr "../$name.zip" "$name")
echo "$build/$name.zip"
