#!/bin/sh
# Runs the Windows build's suite under Wine: in the build's own prefix, with one Wine server
# kept for the whole run (a program then starts in milliseconds, not seconds), stopped at the
# end; then the zip of make dist-windows, and the Harbour tests for Windows (skipped in one line
# without a Harbour).
# Usage: test-windows.sh BUILD_DIR JOBS
set -e
build=$(cd "${1:-build-windows}" && pwd)
jobs=${2:-2}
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
# The zip of make dist-windows; with the binding in it, built on with the binding's hbmk2.
hbmk2=""
[ -f "$build/harbour/lib/libxbnharbour.a" ] && hbmk2="$build/harbour/hbmk2"
sh "$(dirname "$0")/../tests/windows/dist_test.sh" "$(ls "$build"/xbnative-*-windows-x86_64.zip)" \
  "$hbmk2" || status=1
sh "$(dirname "$0")/../tests/harbour/run-windows.sh" "$build" || status=1
exit $status
