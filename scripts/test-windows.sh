#!/bin/sh
# Runs the Windows build's suite under Wine: in the build's own prefix, with one Wine server
# kept for the whole run (a program then starts in milliseconds, not seconds), stopped at the
# end; then the zip of make dist-windows, and the Harbour tests for Windows (skipped in one line
# without a Harbour).
# The 32-bit build's library tests run in the same prefix (Wine runs 32-bit programs beside
# 64-bit ones), and the zip is tried with the Harbours a shop has of its own.
# Usage: test-windows.sh BUILD_DIR BUILD32_DIR JOBS
set -e
build=$(cd "${1:-build-windows}" && pwd)
build32=$(cd "${2:-build-windows32}" && pwd)
jobs=${3:-2}
export WINEPREFIX="$build/wine" WINEDEBUG=-all
# The server and the services that wineboot starts keep no terminal or pipe of ours open; the
# server prints its object table on a hang-up of a port.
wineserver -p >/dev/null 2>&1 || true  # one may be running already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine wineboot -i >/dev/null 2>&1
status=0
rm -f "$build/make-test.xml"
# Standard input /dev/null and a time limit for every test, as in make test's suites.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
  --output-junit "$build/make-test.xml" </dev/null || status=1
# The suite's line in the form of make test's: "windows: N passed, N failed".
sh "$(dirname "$0")/junit.sh" windows "$build/make-test.xml"
rm -f "$build32/make-test.xml"
ctest --test-dir "$build32" --output-on-failure -j "$jobs" \
  --output-junit "$build32/make-test.xml" || status=1
sh "$(dirname "$0")/junit.sh" windows32 "$build32/make-test.xml"
# The zip of make dist-windows; with the binding in it, built on with the binding's hbmk2.
hbmk2=""
[ -f "$build/harbour/lib/libxbnharbour.a" ] && hbmk2="$build/harbour/hbmk2"
zip=$(ls "$build"/xbnative-*-windows.zip)
sh "$(dirname "$0")/../tests/windows/dist_test.sh" "$zip" "$hbmk2" || status=1
sh "$(dirname "$0")/../tests/windows/shop_harbour_test.sh" "$zip" || status=1
sh "$(dirname "$0")/../tests/harbour/run-windows.sh" "$build" || status=1
exit $status
