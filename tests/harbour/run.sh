#!/bin/sh
# The Harbour tests, as make test runs them: builds the binding (make harbour) and programs
# with it, then checks each routine through the binding against the shell (the differential
# test), the shell's own answers on random expressions and whole random programs, the host's
# own cases, memory exhaustion, threads, the customer display on a pseudo-terminal, and the
# point-of-sale program under GTTRM in tmux. Then, as a second mode, the same programs but those in tmux, on
# a pseudo-terminal, under a memory limit or under ThreadSanitizer (and the shell's answers,
# which do not use the binding), with the binding compiled with AddressSanitizer and
# UndefinedBehaviorSanitizer (the library's own sanitizer build never compiles it).
# Without a Harbour it says so in one line and passes, unless XBN_REQUIRE_HARBOUR=1 (CI). It
# prints "harbour: N passed, N failed" and each failure; every case's outcome is in
# build/harbour/tests/make-test.log (the second mode's in build/harbour/tests-sanitized/).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
src="$root/tests/harbour"
out="$root/build/harbour/tests"
xbn="$root/build/xbn"

status=0
summary() { sh "$root/scripts/summary.sh" record harbour "$@"; }
reason=$(sh "$root/bindings/harbour/harbour.sh") || status=$?
if [ "$status" -eq 3 ]; then
  if [ "${XBN_REQUIRE_HARBOUR:-}" = 1 ]; then
    echo "harbour: FAILED: $reason, and XBN_REQUIRE_HARBOUR=1 requires the Harbour tests" >&2
    summary failed "$reason"
    exit 1
  fi
  echo "harbour: skipped ($reason)"
  summary skipped "$reason"
  exit 0
fi
mkdir -p "$out"
# (The second mode uses the binding the first has just built.)
if [ "$status" -ne 0 ] || { [ "${XBN_HB_SANITIZED:-}" != 1 ] &&
  ! sh "$root/bindings/harbour/build.sh" "make test-harbour" >"$out/binding.log" 2>&1; }; then
  echo "harbour: FAILED to build the binding; the last lines of $out/binding.log:" >&2
  tail -n 30 "$out/binding.log" >&2
  summary failed "the binding did not build"
  exit 1
fi
hbmk2=$(cat "$root/build/harbour/hbmk2.path")
hbc="$root/build/harbour/xbnative.hbc"
# The second mode (XBN_HB_SANITIZED=1, which the first starts at its end): AddressSanitizer and
# UndefinedBehaviorSanitizer with float-cast-overflow, in the binding and in the programs' link.
sanitized=""
mode=""
if [ "${XBN_HB_SANITIZED:-}" = 1 ]; then
  sanitized=1
  mode=" (sanitized)"
  out="$out-sanitized"
  mkdir -p "$out"
  san="-fsanitize=address,undefined,float-cast-overflow"
  if ! "$hbmk2" -hblib -q0 -inc -workdir="$out/obj" -o"$out/lib/xbnharbour" \
    -i"$root/build/harbour/stage/include" -cflag=-Wall -cflag=-Wextra -cflag=-Werror \
    -cflag="$san" -cflag=-fno-sanitize-recover=all -cflag=-fno-omit-frame-pointer \
    "$root"/bindings/harbour/*.c >"$out/binding.log" 2>&1; then
    echo "harbour: building the sanitized binding failed:" >&2
    tail -n 30 "$out/binding.log" >&2
    exit 1
  fi
  # The release build's .hbc with the sanitized binding first on the library path.
  sed -e "s|^incpaths=|incpaths=$root/build/harbour/|" \
    -e "s|^libpaths=lib stage/|libpaths=$out/lib $root/build/harbour/stage/|" \
    -e "s|^ldflags=|ldflags=$san |" -e "s|^sources=|sources=$root/build/harbour/|" "$hbc" \
    >"$out/xbnative.hbc"
  hbc="$out/xbnative.hbc"
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1"
fi
cd "$out" || exit 1
failed=0
passed=0
log="$out/make-test.log"
: >"$log"
pass() { passed=$((passed + 1)); echo "harbour: $1$mode ok" >>"$log"; }
fail() {
  failed=$((failed + 1))
  {
    echo "harbour: $1$mode FAILED"
    shift
    for line in "$@"; do echo "  $line"; done
  } | tee -a "$log"
}

# A program built with the binding: build NAME GT [hbmk2 options] SOURCES...
build() {
  name=$1
  shift
  if ! "$hbmk2" -q0 -w3 -es2 -o"$name" "$@" "$hbc" >"$name.build.log" 2>&1; then
    fail "building $name" "$(tail -n 20 "$name.build.log")"
    return 1
  fi
}

# ---- The done-when program ----
printf '%s\n' 'OutStd(hb_ntos(COUNTSTR("aa", "aaaa")), PARSESTR(2, ",", "a,,b,c"))' >t.prg
if build t -gtnul t.prg; then
  got=$(./t)
  [ "$got" = "2 b" ] && pass "COUNTSTR and PARSESTR by name" || fail "COUNTSTR and PARSESTR by name" "printed '$got', not '2 b'"
fi

# ---- The .hbc alone gives saved screens of 2-byte cells, on the default GT (GTTRM) ----
printf '%s\n' 'PROCEDURE Main()' '   CLS' \
  '   hb_MemoWrit("cells.txt", hb_ntos(Len(SCRCOMP(SAVESCREEN(0, 0, 0, 10)))))' 'RETURN' >cells.prg
rm -f cells.txt
if build cells cells.prg; then
  TERM=xterm ./cells </dev/null >/dev/null 2>&1
  got=$(cat cells.txt 2>/dev/null)
  [ "$got" = 4 ] && pass "SCRCOMP of a blank row with the .hbc alone" ||
    fail "SCRCOMP of a blank row with the .hbc alone" "packed to '$got' bytes, not 4 (2-byte cells)"
fi

# ---- The binding built against an installed prefix alone ----
if got=$(sh "$root/tests/embed_install.sh" "$root/build" harbour "$hbmk2" 2>&1); then
  pass "the binding and a program against an installed prefix alone"
else
  fail "the binding and a program against an installed prefix alone" "$got"
fi

# ---- The differential test: the same cases through the binding and through the shell ----
differ() {
  label=$1 xbn_opts=$2
  shift 2
  "$xbn" $xbn_opts "$src/prelude_xbn.prg" "$src/cases.prg" >"cases.xbn.out" 2>&1
  env "$@" ./cases >"cases.hb.out" 2>&1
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

# ---- The shell's own answers against the runtime: random expressions and statements over
# the built-ins and operators, from fixed seeds (gen_expressions.py), printed by both ----
[ -n "$sanitized" ] || for seed in 1 2 3; do
  name=expressions$seed
  python3 "$src/gen_expressions.py" $seed 3000 >"$name.prg" || { fail "generating $name"; continue; }
  # Generated code reassigns its variables case after case: the warnings are no faults.
  if build "$name" -gtnul -es0 "$name.prg" "$src/prelude_hb.prg"; then
    "$xbn" "$src/prelude_xbn.prg" "$name.prg" >"$name.xbn.out" 2>&1
    ./"$name" >"$name.hb.out" 2>&1
    lines=$(wc -l <"$name.hb.out")
    if [ "$lines" -ge 3000 ] && cmp -s "$name.xbn.out" "$name.hb.out"; then
      pass "the shell's answers against the runtime, seed $seed ($lines cases)"
    else
      fail "the shell's answers against the runtime, seed $seed" \
        "the first differences (< shell, > Harbour; the cases are in $out/$name.prg):" \
        "$(diff "$name.xbn.out" "$name.hb.out" | head -n 20)"
    fi
  fi
done

# ---- Whole random programs against the runtime (gen_programs.py), from fixed seeds: each
# file run by the shell as it is and by the runtime (a seed's programs linked into one binary
# that runs the one it is given), compared line by line, references included. A program the
# shell stops with an unknown function or a statement it does not support is counted as
# refused; any other difference fails. (The runtime's output gets the line break the shell
# adds at the end.) ----
[ -n "$sanitized" ] || for seed in 7 8 9; do
  dir="$out/programs$seed"
  rm -rf "$dir"
  python3 "$src/gen_programs.py" --refs $seed 300 "$dir" || { fail "generating programs, seed $seed"; continue; }
  if ! (cd "$dir" && "$hbmk2" -q0 -gtcgi -w0 -es0 -jobs="${JOBS:-2}" -oprograms driver.prg p*.prg \
    "$hbc" >build.log 2>&1); then
    fail "building programs, seed $seed" "$(tail -n 20 "$dir/build.log")"
    continue
  fi
  agree=0 refused=0 differ=0 first=""
  i=1
  while [ $i -le 300 ]; do
    (cd "$dir" && ./programs $i </dev/null >p$i.hb 2>&1)
    [ -z "$(tail -c 1 "$dir/p$i.hb")" ] || echo >>"$dir/p$i.hb"
    "$xbn" "$dir/p$i.prg" </dev/null >"$dir/p$i.xbn" 2>"$dir/p$i.err"
    rc=$?
    if [ $rc -ne 0 ] && grep -q "unknown function\|is not supported" "$dir/p$i.err"; then
      refused=$((refused + 1))
    elif [ $rc -eq 0 ] && cmp -s "$dir/p$i.xbn" "$dir/p$i.hb"; then
      agree=$((agree + 1))
    else
      differ=$((differ + 1))
      [ -n "$first" ] || first=$i
    fi
    i=$((i + 1))
  done
  counts="$agree agree, $refused refused, $differ differ"
  if [ $differ -eq 0 ]; then
    pass "whole programs against the runtime, seed $seed ($counts)"
  else
    fail "whole programs against the runtime, seed $seed ($counts)" \
      "the first that differs is $dir/p$first.prg (< shell, > Harbour):" \
      "$(cat "$dir/p$first.err"; diff "$dir/p$first.xbn" "$dir/p$first.hb" | head -n 20)"
  fi
done

# ---- Whole programs against the runtime: parameters passed with @ (a fixed program, one
# line per case); programs the runtime's compiler refuses, which the shell refuses at the same
# line with the same words; and run-time errors with the calls they came through ----
if [ -z "$sanitized" ] && build references -gtnul "$src/references.prg" "$src/prelude_hb.prg"; then
  "$xbn" "$src/references.prg" "$src/prelude_xbn.prg" >references.xbn.out 2>&1
  ./references >references.hb.out 2>&1
  if [ "$(wc -l <references.hb.out)" -ge 20 ] && cmp -s references.xbn.out references.hb.out; then
    pass "references against the runtime"
  else
    fail "references against the runtime" "(< shell, > Harbour)" \
      "$(diff references.xbn.out references.hb.out | head -n 20)"
  fi
fi
# Each case: a program, written to refused.prg or failed.prg; "LINE: words" of the first
# error, the shell's and the runtime compiler's (FILE(LINE) Error Ennnn  words).
refused() {
  printf "$1" >refused.prg
  want=$("$(dirname "$hbmk2")/harbour" -s -q0 refused.prg 2>&1 |
    tr -d '\r' | sed -n 's/^refused\.prg(\([0-9]*\)) Error E[0-9]*  /\1: /p' | head -n 1)
  got=$("$xbn" refused.prg 2>&1 | sed -n 's/^xbn: refused\.prg:\([0-9]*\): /\1: /p' | head -n 1)
  [ -n "$want" ] && [ "$got" = "$want" ] || faults="$faults; '$1': shell '$got', runtime '$want'"
}
# A run-time error: the runtime's message and its "Called from" lines against the shell's.
failed() {
  printf "$1" >failed.prg
  if build failed -gtnul -w0 failed.prg; then
    want=$(./failed 2>&1 >/dev/null | sed -e 's/ *$//' -e '/^$/d')
    got=$("$xbn" failed.prg 2>&1 >/dev/null | sed 's/^xbn: failed\.prg:[0-9]*: //')
    [ "$got" = "$want" ] || faults="$faults; '$1': shell '$got', runtime '$want'"
  fi
}
if [ -z "$sanitized" ]; then
  faults=""
  refused 'PROCEDURE Main()\nEXIT\nRETURN\n'
  refused 'PROCEDURE Main()\nLOCAL n := 1\nIF n == 1\nLOOP\nENDIF\nRETURN\n'
  refused 'FUNCTION f()\nDO CASE\nCASE .T.\nEXIT\nENDCASE\nRETURN 1\n'
  refused '? 1\nWHILE .T.\nEXIT\nENDDO\nLOOP\n'
  refused 'PROCEDURE Main()\n? f(1, 2)\nRETURN\nFUNCTION f(a, b, a)\nRETURN a\n'
  refused 'x := {|n, m, n| n}\n'
  refused 'PROCEDURE Main()\nRETURN\nFUNCTION f(a)\nLOCAL b\nSTATIC a\nRETURN a\n'
  failed 'PROCEDURE Main()\n? "start"\nF()\nRETURN\nFUNCTION F()\nG()\nRETURN NIL\nFUNCTION G()\n? y\nRETURN NIL\n'
  failed 'x := 1\nF()\nFUNCTION F()\nLOCAL b := {|| x + nosuch }\nRETURN EVAL(b)\n'
  failed 'PROCEDURE Main()\nn += 1\nRETURN\n'
  failed 'PROCEDURE Main()\nAEVAL({1}, {|n| G(n)})\nRETURN\nFUNCTION G(n)\nRETURN n + nosuch\n'
  [ -z "$faults" ] && pass "compiler and run-time errors as the runtime's" ||
    fail "compiler and run-time errors as the runtime's" "${faults#; }"
fi

# ---- What only the Harbour host has ----
if build host -gtnul "$src/host.prg"; then
  XBN_COM1=/nonexistent/xbn-com1 ./host >host.actual 2>&1
  if cmp -s host.actual "$src/host.out"; then
    pass "host cases"
  else
    fail "host cases" "$(diff "$src/host.out" host.actual | head -n 20)"
  fi
fi

# ---- The port functions by name, XBN_BAUD, a port error under the default handler ----
if build ports -gtnul "$src/ports.prg"; then
  got=$(./ports 2>&1)
  expected="FF123473
.T.
XBN/21 COM2: cannot open /nonexistent/xbn-tty: no such file"
  [ "$got" = "$expected" ] && pass "XBN_PORT and SIM_SENT by name" || fail "XBN_PORT and SIM_SENT by name" "$got"
  faults=""
  for speed in "9600" " 9600" "9600 " "  19200	" "4000000"; do
    got=$(XBN_BAUD=$speed ./ports baud 2>&1)
    [ "$got" = "taken" ] || faults="$faults; XBN_BAUD='$speed': $got"
  done
  for speed in " " "96 00" "+9600" "-9600" "0" "4000001" "9600x" "0x2580" "99999999999999999999"; do
    got=$(XBN_BAUD=$speed ./ports baud 2>&1)
    [ "$got" = "XBN_BAUD: '$speed' is not a speed" ] || faults="$faults; XBN_BAUD='$speed': $got"
  done
  [ -z "$faults" ] && pass "XBN_BAUD with blanks on either side" || fail "XBN_BAUD" "${faults#; }"
  XBN_COM2=/nonexistent/xbn-com2 ./ports default >ports.out 2>&1
  rc=$?
  if [ $rc -ne 0 ] && grep -q "^Error XBN/21  XBN_COM2: cannot open /nonexistent/xbn-com2: no such file" ports.out; then
    pass "a port error as the default handler shows it (XBN/21)"
  else
    fail "a port error as the default handler shows it" "exit $rc" "$(cat ports.out)"
  fi
fi

# ---- Memory exhaustion: a routine's host_alloc failing ends the program with 5304 ----
# (A memory limit and AddressSanitizer's shadow memory do not go together.)
cat >memory.prg <<'EOF'
LOCAL cCells
OutStd("before" + hb_eol())
cCells := SCRDECOMP(Replicate(hb_HexToStr("FFFF2007"), 2000000))  // 8 MB unpacks to 1 GB
OutStd("never printed", Len(cCells), hb_eol())
EOF
if [ -z "$sanitized" ] && build memory -gtnul memory.prg; then
  rm -f hb_out.log
  (ulimit -v 600000 && ./memory) >memory.out 2>memory.err
  rc=$?
  if [ $rc -ne 0 ] && [ "$(cat memory.out)" = "before" ] && grep -q "Unrecoverable error 5304" memory.err; then
    pass "memory exhaustion ends with error 5304"
  else
    fail "memory exhaustion ends with error 5304" "exit $rc, output: $(cat memory.out)" "$(cat memory.err)"
  fi
  rm -f hb_out.log
fi

# ---- Threads ----
if build threads -gtnul -mt "$src/threads.prg"; then
  got=$(./threads 2>&1)
  expected="faults 0 
bytes sent 4000 4000 
row 1 20112011 
row 2 20222022 
row 3 20332033 
row 4 20442044 "
  [ "$got" = "$expected" ] && pass "routines on four threads" || fail "routines on four threads" "$got"
fi
# Whole frames and a whole screen from several threads: four threads' frames on one port,
# XBN_PORT while a thread sends, SET_ATTRI on a row the main thread writes and reads back.
if build whole -gtnul -mt "$src/whole.prg"; then
  got=$(timeout 300 ./whole 2>&1)
  expected="frames 0 bad of 800 
port changes 0 bad 
writes 0 lost of 200000 "
  [ "$got" = "$expected" ] && pass "whole frames and screens from four threads" || fail "whole frames and screens from four threads" "$got"
fi
# The GT's mouse from two and three workers while the main thread collects garbage: a lock of
# the library's held across a call into the runtime hangs it. Then the same with the library
# and the binding built with ThreadSanitizer (fewer calls: it runs some ten times slower).
mouse_threads() { # mouse_threads LABEL PROGRAM CALLS
  for workers in 2 3; do
    got=$(timeout 120 "$2" $workers "$3" 2>&1)
    rc=$?
    if [ $rc -eq 0 ] && [ "$got" = "workers $workers done " ]; then
      pass "the GT's mouse on $workers threads with collections$1"
    else
      fail "the GT's mouse on $workers threads with collections$1" "exit $rc (124: still running after 120 s)" "$got"
    fi
  done
}
if build mouse_threads -gtnul -mt "$src/mouse_threads.prg"; then
  mouse_threads "" ./mouse_threads "$([ -n "$sanitized" ] && echo 1000 || echo 10000)"
fi
tsan="$out/tsan"
if [ -n "$sanitized" ]; then
  :
elif cmake --preset tsan -S "$root" >"$out/tsan.log" 2>&1 &&
  cmake --build "$root/build-tsan" --target xbnative -j "${JOBS:-2}" >>"$out/tsan.log" 2>&1 &&
  "$hbmk2" -hblib -q0 -inc -workdir="$tsan/obj" -o"$tsan/xbnharbour" -i"$root/include" \
    -cflag=-fsanitize=thread -cflag=-g "$root"/bindings/harbour/*.c >>"$out/tsan.log" 2>&1 &&
  "$hbmk2" -q0 -mt -gtnul -o"$tsan/mouse_threads" "$src/mouse_threads.prg" -L"$tsan" \
    -L"$root/build-tsan/src" -lxbnharbour -lxbnative -lstdc++ -lm -ldflag=-pthread \
    -cflag=-fsanitize=thread -ldflag=-fsanitize=thread >>"$out/tsan.log" 2>&1; then
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" mouse_threads " (ThreadSanitizer)" "$tsan/mouse_threads" 1000
else
  fail "building the binding with ThreadSanitizer" "$(tail -n 20 "$out/tsan.log")"
fi

# ---- KIJELZO on a pseudo-terminal: the other side gets exactly the frame bytes ----
frames() { # the frames the shell's simulated port gets for KIJELZO calls: frames PORT CALL...
  port=$1
  shift
  args=""
  for call in "$@"; do args="$args -e KIJELZO($call)"; done
  # shellcheck disable=SC2086
  "$xbn" $args -e "?? STRTOHEX(SIM_SENT($port))"
}
[ -n "$sanitized" ] || cc -Wall -Wextra -Werror -O2 -o pty_capture "$src/pty_capture.c" || fail "building pty_capture"
cat >display.prg <<'EOF'
* The customer display on the device in XBN_PTY: mapped by the environment, or by XBN_PORT.
PROCEDURE Main(cHow)
  IF cHow == "port2"
    XBN_PORT(2, GetEnv("XBN_PTY"))
  ELSEIF cHow == "port1"
    XBN_PORT(1, GetEnv("XBN_PTY"), 19200)
  ENDIF
  KIJELZO(1234, 2)
  KIJELZO(999999, 0)
  KIJELZO(-5, 2)
  KIJELZO(77, 1)
RETURN
EOF
if [ -z "$sanitized" ] && [ -x pty_capture ] && build display -gtnul display.prg; then
  com2=$(frames 2 1234,2 999999,0 -5,2 77,1)
  com1=$(frames 1 1234,2 999999,0 -5,2 77,1)
  for how in env port2 port1; do
    expected=$com2
    [ $how = port1 ] && expected=$com1
    if [ $how = env ]; then
      ./pty_capture pty.hex sh -c 'XBN_COM2=$XBN_PTY exec ./display env'
    else
      ./pty_capture pty.hex ./display $how
    fi
    got=$(cat pty.hex)
    [ "$got" = "$expected" ] && pass "KIJELZO on a pseudo-terminal ($how)" ||
      fail "KIJELZO on a pseudo-terminal ($how)" "received: $got" "expected: $expected"
  done
fi

# ---- The mouse routines on GTTRM's mouse in tmux: clicks as the terminal reports them ----
# Waits up to 10 s for a file to have n lines.
wait_lines() {
  i=0
  while [ "$(cat "$1" 2>/dev/null | wc -l)" -lt "$2" ] && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
}
mouse_session() {
  sock="xbn-harbour-mouse-$$"
  rm -f mouse.txt
  tmux -L "$sock" new-session -d -x 80 -y 25 "TERM=xterm ./mouse '$out/mouse.txt'; sleep 30" || return 1
  lines=1
  wait_lines mouse.txt $lines
  e=$(printf '\033[M')
  send() { tmux -L "$sock" send-keys -l "$1"; }
  # Each click is read back with an "n"; the next waits for its line.
  report() {
    send n
    lines=$((lines + 1))
    wait_lines mouse.txt $lines
  }
  report
  send "$e %("
  report
  send "$e#%("
  report
  send "$e\"d5"
  report
  send "$e#d5"
  send "$e !!"
  report
  send "$e#!!"
  report
  # A click whose press and release both come while INKEY(0) waits for the key: nobody read
  # the mouse then, so no status call sees it.
  send "$e $(printf '\047')*$e#$(printf '\047')*"
  report
  report
  send q
  tmux -L "$sock" kill-server
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"  # tmux leaves its socket behind
}
if [ -n "$sanitized" ]; then
  :
elif command -v tmux >/dev/null 2>&1 && build mouse -gttrm "$src/mouse.prg"; then
  mouse_session
  # A left press at row 7, column 4, held; its release; a right press far outside the limits
  # and a left press at 0, 0, neither taken, for the cursor is not where the pointer is; a
  # quick click at row 9, column 6 during the wait for a key, not seen: each position held
  # within rows 2 to 10, columns 3 to 20.
  expected="enable .T.
status 0 0 5 6 row 5 column 6 button 0
status 1 1 7 4 row 7 column 4 button 1
status 0 0 7 4 row 7 column 4 button 0
status 0 0 10 20 row 10 column 20 button 0
status 0 0 2 3 row 2 column 3 button 0
status 0 0 2 3 row 2 column 3 button 0
status 0 0 9 6 row 9 column 6 button 0
status 0 0 9 6 row 9 column 6 button 0"
  got=$(cat mouse.txt 2>/dev/null)
  [ "$got" = "$expected" ] && pass "the mouse routines on GTTRM's mouse" ||
    fail "the mouse routines on GTTRM's mouse" "got:" "$got"
fi

# ---- The point-of-sale program under GTTRM in tmux, COM2 on a pseudo-terminal ----
if [ -n "$sanitized" ]; then
  :
elif ! command -v tmux >/dev/null 2>&1; then
  fail "point of sale in tmux" "tmux is not installed"
elif [ -x pty_capture ] && build pos -gttrm "$root/examples/pos.prg" "$root/bindings/harbour/clipper_screens.prg"; then
  ./pty_capture pos.hex sh "$root/bindings/harbour/pos-tmux.sh" "$out/pos" "$out/pos-run"
  rc=$?
  faults=""
  [ $rc -eq 0 ] || faults="the session script failed"
  [ "$(cat pos-run/exit 2>/dev/null)" = 0 ] || faults="$faults; the program exited $(cat pos-run/exit 2>/dev/null)"
  for text in "1 x Bread (white)" "2 x Eggs x10" "1 x Coffee 250g"; do
    grep -q -- "$text" pos-run/behind.before 2>/dev/null || faults="$faults; the basket lacks '$text'"
  done
  # The help leaves the total it speaks of in sight.
  grep -q -- "Total: *4 620 Ft" pos-run/help 2>/dev/null || faults="$faults; the help covers the total"
  grep -q -- "Total: *0 Ft" pos-run/ended 2>/dev/null || faults="$faults; F2 left the total"
  for text in "Dropped the sale of 3 pieces, 3 570 Ft" "Total: *0 Ft" "Closed. Thank you"; do
    grep -q -- "$text" pos-run/screen 2>/dev/null || faults="$faults; the final screen lacks '$text'"
  done
  grep -q "Added Coffee 250g by a click" pos-run/help 2>/dev/null || faults="$faults; the click did not reach ADM_STATUS"
  grep -q "Any key or a click closes this help" pos-run/help 2>/dev/null || faults="$faults; the help pop-up did not show"
  # The screen behind the pop-up came back through SCRCOMP and SCRDECOMP of GTTRM's cells.
  if [ ! -s pos-run/behind.before ] || ! cmp -s pos-run/behind.before pos-run/behind.after; then
    faults="$faults; the screen behind the help pop-up did not come back as it was"
  fi
  [ "$(cat pos-run/terminal 2>/dev/null)" = "stty-same=yes mouse=0 alternate=0" ] ||
    faults="$faults; the terminal was not given back: $(cat pos-run/terminal 2>/dev/null)"
  expected=$(frames 2 -1,2 350,2 1540,2 2730,2 4620,2 3430,2 -1,2 3570,2 -1,2)
  [ "$(cat pos.hex)" = "$expected" ] || faults="$faults; COM2 received $(cat pos.hex), not $expected"
  if [ -z "$faults" ]; then
    pass "point of sale in tmux (keys, a click, the help, F2, a quantity, Ctrl-C, COM2)"
  else
    fail "point of sale in tmux" "${faults#; }" "$(cat pos-run/screen 2>/dev/null)"
  fi
fi

# ---- The mouse with no ADM_LIMIT on GTTRM's mouse, and the till's clicks (the table that
# every runtime runs) ----
events_session() {
  sock="xbn-harbour-events-$$"
  rm -f events.txt
  tmux -L "$sock" new-session -d -x 80 -y 25 "TERM=xterm ./mouse_events '$out/events.txt'; sleep 30" || return 1
  at() { printf "\\$(printf %o $(($2 + 33)))\\$(printf %o $(($1 + 33)))"; }
  send() { tmux -L "$sock" send-keys -l "$1"; }
  e=$(printf '\033[M')
  wait_lines events.txt 1
  send "$e $(at 12 30)$e#$(at 12 30)" # a quick click at 12, 30
  wait_lines events.txt 2
  send "$e $(at 15 40)" # a press at 15, 40, held
  wait_lines events.txt 3
  send "$e#$(at 15 40)"
  wait_lines events.txt 4
  send q
  tmux -L "$sock" kill-server
}
if [ -n "$sanitized" ]; then
  :
elif command -v tmux >/dev/null 2>&1 && build mouse_events -gttrm "$src/mouse_events.prg"; then
  events_session
  expected="move 5 10
inkey 1002 12 30
status 1 15 40
released 1003 then 0"
  got=$(cat events.txt 2>/dev/null)
  [ "$got" = "$expected" ] && pass "the mouse with no ADM_LIMIT, INKEY's own mask, on GTTRM" ||
    fail "the mouse with no ADM_LIMIT, INKEY's own mask, on GTTRM" "got:" "$got"
fi
if [ -z "$sanitized" ] && [ -x pos ] && command -v tmux >/dev/null 2>&1; then
  if got=$(sh "$root/tests/scenarios/pos_clicks.sh" gttrm ./pos 2>&1); then
    pass "the till's clicks on GTTRM in tmux ($(echo "$got" | grep -c '^ok') rows of the table)"
  else
    fail "the till's clicks on GTTRM in tmux" "$got"
  fi
  got=$(python3 "$root/tests/x11/pos_clicks_xterm.py" gttrm ./pos 2>&1)
  case $? in
    0) pass "the till's clicks on GTTRM in xterm ($(echo "$got" | grep -c '^ok') rows of the table)" ;;
    77) pass "the till's clicks on GTTRM in xterm (skipped: $got)" ;;
    *) fail "the till's clicks on GTTRM in xterm" "$got" ;;
  esac
fi

if [ -n "$sanitized" ]; then
  echo "$passed $failed" >counts
  exit 0
fi
# The second mode, its counts added to these.
rm -f "$out-sanitized/counts"
XBN_HB_SANITIZED=1 sh "$src/run.sh" || fail "the sanitized mode" "it stopped early"
if read -r more_passed more_failed <"$out-sanitized/counts" 2>/dev/null; then
  passed=$((passed + more_passed))
  failed=$((failed + more_failed))
fi

echo "harbour: $passed passed, $failed failed" | tee -a "$log"
if [ "$failed" -ne 0 ]; then
  summary failed "$failed tests failed"
  exit 1
fi
summary passed
