#!/bin/sh
# The zip of make dist-windows as its user meets it: unpacked into an empty folder, every
# command of its README's quick start run there under Wine (cmd) as written; every path the
# README names is in the zip; with the Harbour binding in it, a program built with the zip's
# .hbc and start-up file prints what it should, with no DLL beside it.
# Usage: dist_test.sh ZIP HBMK2 (HBMK2: build-windows/harbour/hbmk2, or "" with no Harbour;
# WINEPREFIX set, a Wine server running).
set -u
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
hbmk2=${2:-}
[ -z "$hbmk2" ] || hbmk2=$(cd "$(dirname "$hbmk2")" && pwd)/$(basename "$hbmk2")
failed=0
passed=0
pass() { passed=$((passed + 1)); echo "dist-windows: $1 ok"; }
fail() { failed=$((failed + 1)); echo "dist-windows: $1 FAILED"; shift; for line in "$@"; do echo "  $line"; done; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip") || { echo "dist-windows: $zip does not unpack"; exit 1; }
top=$(ls "$work")
dir="$work/$top"
readme="$dir/README.md"

# ---- The quick start: the commands of the first bat block after its heading ----
awk '/^## / { in_section = ($0 == "## Quick start") }
     in_section && /^```/ { if (block) exit; block = 1; next }
     block { print }' "$readme" >"$work/quick-start"
n=$(wc -l <"$work/quick-start")
if [ "$n" -lt 3 ]; then
  fail "the README's quick start" "it has $n commands"
fi
i=0
while IFS= read -r command; do
  i=$((i + 1))
  # Each command as a line of a batch file beside the folder, so that cmd reads it exactly as
  # typed and the folder holds only what the zip does.
  printf '@echo off\r\n%s\r\n' "$command" >"$work/quick-start-$i.bat"
  (cd "$dir" && wine cmd /c "..\\quick-start-$i.bat" </dev/null) >"$work/out.$i" 2>&1
  rc=$?
  out=$(sed 's/\r$//' "$work/out.$i")
  want=""
  case $i in
    1) want=$(printf '\n%10s b' 2) ;;
  esac
  if [ $rc -ne 0 ] || [ -z "$out" ] || { [ -n "$want" ] && [ "$out" != "$want" ]; }; then
    fail "quick start: $command" "exit $rc, printed:" "$(echo "$out" | head -n 10)"
  else
    pass "quick start: $command"
  fi
done <"$work/quick-start"
grep -q "Closed. Thank you" "$work/out.$i" 2>/dev/null ||
  fail "quick start: the scripted till's last screen" "$(head -n 30 "$work/out.$i" 2>/dev/null)"

# ---- The README names what the zip holds, and nothing of the source tree ----
missing=""
for path in $(grep -o '`\(bin\|lib\|include\|examples\)\\[^` ]*`' "$readme" | tr -d '`' | tr '\\' '/' | sort -u); do
  [ -e "$dir/$path" ] || missing="$missing $path"
done
strays=$(grep -n -e 'build/' -e 'build-windows' -e 'make ' -e 'bindings/' "$readme")
if [ -z "$missing" ] && [ -z "$strays" ]; then
  pass "the README names only what the zip holds"
else
  fail "the README names only what the zip holds" "not in the zip:${missing:- none}" "$strays"
fi

# ---- A Harbour program built with the zip's binding ----
if [ -f "$dir/lib/libxbnharbour.a" ] && [ -n "$hbmk2" ]; then
  mkdir "$work/app"
  cat >"$work/app/t.prg" <<'EOF'
OutStd(hb_ntos(COUNTSTR("aa", "aaaa")), PARSESTR(2, ",", "a,,b,c"), ;
       hb_StrToHex(SCRDECOMP(SCRCOMP(SaveScreen(0, 0, 0, 1)))))
EOF
  if (cd "$work/app" && "$hbmk2" -q0 -gtnul t.prg "../$top/lib/harbour/clipper_screens.prg" \
    "../$top/lib/harbour/wine_console.prg" "$dir/lib/harbour/xbnative.hbc") >"$work/app.log" 2>&1; then
    got=$(cd "$work/app" && wine t.exe 2>&1 | sed 's/\r$//')
    dlls=$(find "$work/app" -iname '*.dll' | wc -l)
    [ "$got" = "2 b 20072007" ] && [ "$dlls" = 0 ] && pass "a Harbour program with the zip's binding" ||
      fail "a Harbour program with the zip's binding" "printed '$got', not '2 b 20072007' ($dlls DLLs beside it)"
  else
    fail "a Harbour program with the zip's binding" "$(tail -n 20 "$work/app.log")"
  fi
elif [ -n "$hbmk2" ]; then
  fail "the Harbour binding in the zip" "lib/libxbnharbour.a is missing"
fi

echo "dist-windows tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
