#!/bin/sh
# The Harbour tests for Windows, as make test-windows runs them under Wine: builds the binding
# for Windows (make harbour-windows) and programs with it, then the program of the README, the
# differential test against the Windows shell, the host's own cases, threads, the customer
# display on COM1 and COM2 mapped to pseudo-terminals, the point-of-sale program under Wine on
# a terminal, and the point-of-sale and mouse programs in a Wine console window (and the
# point-of-sale in GTWVT's window) under Xvfb (tests/harbour/windows.py). WINEPREFIX is
# set, and a Wine server runs for the suite. Without a Harbour it says so in one line and
# passes, unless XBN_REQUIRE_HARBOUR=1 (CI).
# Usage: run-windows.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
src="$root/tests/harbour"
out="$build/harbour/tests"
xbn="$build/xbn.exe"

status=0
reason=$(sh "$root/bindings/harbour/harbour.sh" windows) || status=$?
if [ "$status" -eq 3 ] && [ ! -x "$build/harbour/hbmk2" ]; then
  echo "make test-windows: skipped the Harbour tests: $reason"
  [ "${XBN_REQUIRE_HARBOUR:-}" = 1 ] && { echo "make test-windows: the Harbour tests are required here" >&2; exit 1; }
  exit 0
fi
mkdir -p "$out"
if ! sh "$root/bindings/harbour/build.sh" windows "make test-windows" >"$out/binding.log" 2>&1; then
  echo "harbour-windows: building the binding failed:" >&2
  tail -n 30 "$out/binding.log" >&2
  exit 1
fi
hbmk2="$build/harbour/hbmk2"
hbc="$build/harbour/xbnative.hbc"
cd "$out" || exit 1
failed=0
passed=0
pass() { passed=$((passed + 1)); echo "harbour-windows: $1 ok"; }
fail() { failed=$((failed + 1)); echo "harbour-windows: $1 FAILED"; shift; for line in "$@"; do echo "  $line"; done; }
# A program's output with Harbour's CRLF line ends (hb_eol() on Windows) as LF.
run() { wine "$@" 2>&1 | sed 's/\r$//'; }

# A program built with the binding: build NAME [hbmk2 options] SOURCES...
build() {
  name=$1
  shift
  rm -f "$name.exe"
  if ! "$hbmk2" -q0 -w3 -es2 -o"$name" "$@" "$hbc" >"$name.build.log" 2>&1; then
    fail "building $name" "$(tail -n 20 "$name.build.log")"
    return 1
  fi
}

# ---- The README's program, built as a user does: in a folder of its own, the .hbc by its
# absolute path; a static program, with no DLL beside it ----
rm -rf readme && mkdir readme
printf '%s\n' 'OutStd(hb_ntos(COUNTSTR("aa", "aaaa")), PARSESTR(2, ",", "a,,b,c"))' >readme/t.prg
if (cd readme && "$hbmk2" -gtnul t.prg "$hbc") >readme/build.log 2>&1; then
  got=$(cd readme && run t.exe)
  dlls=$(find readme -iname '*.dll' | wc -l)
  [ "$got" = "2 b" ] && [ "$dlls" = 0 ] && pass "COUNTSTR and PARSESTR by name" ||
    fail "COUNTSTR and PARSESTR by name" "printed '$got', not '2 b' ($dlls DLLs beside it)"
else
  fail "building t.prg by the README" "$(tail -n 20 readme/build.log)"
fi

# ---- The differential test: the same cases through the binding and through the shell ----
differ() {
  label=$1 xbn_opts=$2
  shift 2
  # shellcheck disable=SC2086
  run "$xbn" $xbn_opts "$src/prelude_xbn.prg" "$src/cases.prg" >cases.xbn.out
  env "$@" wine ./cases.exe >cases.hb.out 2>&1
  lines=$(wc -l <cases.xbn.out)
  if [ "$lines" -gt 1000 ] && cmp -s cases.xbn.out cases.hb.out; then
    pass "differential, $label ($lines cases)"
  else
    fail "differential, $label" "the first differences (< shell, > Harbour):" \
      "$(diff cases.xbn.out cases.hb.out | head -n 20)"
  fi
}
if build cases -gtnul "$src/cases.prg" "$src/prelude_hb.prg"; then
  differ "simulated mouse, 2-byte cells" "" XBN_MOUSE=sim
  differ "no mouse, 4-byte cells" "--no-mouse" XBN_MOUSE=none XBN_TEST_CELLS=wide
fi

# ---- What only the Harbour host has ----
if build host -gtnul "$src/host.prg"; then
  XBN_COM1=/nonexistent/xbn-com1 run ./host.exe >host.actual
  # The one reason Windows words its own way: a file that is no serial port.
  sed 's|/dev/null: not a terminal, so no serial port|/dev/null: cannot set it up: not a serial port|' \
    "$src/host.out" >host.expected
  if cmp -s host.actual host.expected; then
    pass "host cases"
  else
    fail "host cases" "$(diff host.expected host.actual | head -n 20)"
  fi
fi

# ---- Threads ----
if build threads -gtnul -mt "$src/threads.prg"; then
  got=$(run ./threads.exe)
  expected="faults 0 
bytes sent 4000 4000 
row 1 20112011 
row 2 20222022 
row 3 20332033 
row 4 20442044 "
  [ "$got" = "$expected" ] && pass "routines on four threads" || fail "routines on four threads" "$got"
fi

# ---- The customer display on COM ports, and the programs in a Wine console window ----
cat >display.prg <<'EOF'
* The customer display on COM1 or COM2 by name: mapped by the environment (XBN_COM2=COM2), or
* by XBN_PORT; a port that cannot be opened raises the open error, shown here.
PROCEDURE Main(cHow)
  LOCAL oError
  BEGIN SEQUENCE WITH {|e| Break(e)}
    IF cHow == "port2"
      XBN_PORT(2, "COM2")
    ELSEIF cHow == "port1"
      XBN_PORT(1, "COM1", 19200)
    ELSEIF cHow == "missing"
      XBN_PORT(2, "COM7")
    ENDIF
    KIJELZO(1234, IIF(cHow == "port1", 1, 2))
    KIJELZO(999999, 0)
    KIJELZO(-5, 2)
    KIJELZO(77, 1)
    OutStd("done" + Chr(10))
  RECOVER USING oError
    OutStd("error " + oError:subSystem + "/" + hb_ntos(oError:subCode) + " (" + ;
           hb_ntos(oError:genCode) + ") " + oError:operation + ": " + oError:description + Chr(10))
  END SEQUENCE
RETURN
EOF
ok=1
build display -gtnul display.prg || ok=0
# wine_console.prg in the console window too, where it must change nothing; the mouse program
# shows that a console window needs none.
build pos -gtwin "$root/examples/pos.prg" "$root/bindings/harbour/clipper_screens.prg" \
  "$root/bindings/harbour/wine_console.prg" "$src/screen_watch.prg" || ok=0
build mouse -gtwin "$src/mouse.prg" "$src/screen_watch.prg" || ok=0
build poswvt -gtwvt "$root/examples/pos.prg" "$root/bindings/harbour/clipper_screens.prg" "$src/screen_watch.prg" || ok=0
build posterm -gtwin "$root/examples/pos.prg" "$root/bindings/harbour/clipper_screens.prg" \
  "$root/bindings/harbour/wine_console.prg" "$src/screen_watch.prg" || ok=0
if [ $ok = 1 ]; then
  python3 "$src/windows.py" "$xbn" "$out" >windows.log 2>&1
  cat windows.log
  passed=$((passed + $(grep -c '^harbour-windows: .* ok$' windows.log)))
  failed=$((failed + $(grep -c '^harbour-windows: .* FAILED$' windows.log)))
  grep -q '^harbour-windows: ' windows.log || fail "the COM ports and the console window" "$(tail -n 20 windows.log)"
fi

echo "harbour-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
