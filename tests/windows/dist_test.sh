#!/bin/sh
# The zip of make dist-windows as its user meets it: unpacked into an empty folder, every
# command of its README's quick start run there under Wine (cmd) as written; every path the
# README names is in the zip; with the Harbour binding in it, a program built with the zip's
# .hbc and start-up file prints what it should, with no DLL beside it; C programs built with
# the 32-bit and the 64-bit mingw compilers against xbnative.dll's import libraries print
# "2 b" with the DLL beside them, and the DLL imports nothing of mingw's runtimes.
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
# README.txt has CRLF line ends (checked below); read with LF.
sed 's/\r$//' "$dir/README.txt" >"$work/readme"
readme="$work/readme"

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
for path in $(grep -o '`\(bin\|lib\|include\|examples\|x86\|harbour\)\\[^` ]*`' "$readme" | tr -d '`' | tr '\\' '/' | sort -u); do
  [ -e "$dir/$path" ] || missing="$missing $path"
done
strays=$(grep -n -e 'build/' -e 'build-windows' -e 'make ' -e 'bindings/' "$readme")
if [ -z "$missing" ] && [ -z "$strays" ]; then
  pass "the README names only what the zip holds"
else
  fail "the README names only what the zip holds" "not in the zip:${missing:- none}" "$strays"
fi

# ---- Nothing in the zip names the machine it was built on ----
build_paths=$(grep -rl -e build-windows -e "$(cd "$(dirname "$0")/../.." && pwd)" "$dir" | sed "s|^$dir/||")
[ -z "$build_paths" ] && pass "no file names the build's folders" ||
  fail "no file names the build's folders" $build_paths

# ---- The package's own files ----
for file in LICENSE README.txt CHANGES.txt; do
  if [ ! -s "$dir/$file" ]; then
    fail "$file" "missing"
  elif grep -q "[^$(printf '\r')]\$" "$dir/$file" || ! head -n 1 "$dir/$file" | grep -q "$(printf '\r')\$"; then
    fail "$file" "a line ends without CRLF"
  else
    pass "$file with CRLF line ends"
  fi
done
grep -q '^MIT License' "$dir/LICENSE" || fail "the licence" "LICENSE is not the MIT licence"
for exe in bin/xbn.exe bin/xbnative.dll x86/bin/xbnative.dll; do
  sections=$(x86_64-w64-mingw32-objdump -h "$dir/$exe" | grep -c ' \.debug_')
  version=$(strings -el "$dir/$exe" | grep -A1 '^FileVersion$' | tail -n 1)
  want=$(echo "$top" | sed -n 's/^xbnative-\([0-9.]*\)-windows$/\1/p')
  if [ "$sections" = 0 ] && [ -n "$version" ] && [ "$version" = "$want" ]; then
    pass "$exe stripped, version $version"
  else
    fail "$exe stripped, with the version" "$sections debug sections, version '$version' (the zip's: $want)"
  fi
done

# ---- C programs against xbnative.dll, 32 and 64 bits ----
for bits in 64 32; do
  if [ $bits = 64 ]; then cc=x86_64-w64-mingw32-gcc prefix=""; else cc=i686-w64-mingw32-gcc prefix=x86/; fi
  dll="$dir/${prefix}bin/xbnative.dll"
  imports=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
  exports=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    grep -c '^[[:space:]]*\[ *[0-9]')
  case "$imports" in
    *stdc++* | *winpthread* | *libgcc*) fail "the $bits-bit DLL's imports" "$imports" ;;
    *) pass "the $bits-bit DLL imports only $imports" ;;
  esac
  names=$(grep -c '^    ' "$dir/${prefix}lib/xbnative.def")
  [ "$exports" -gt 40 ] && [ "$exports" = "$names" ] &&
    ! x86_64-w64-mingw32-objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -q '_Z' &&
    pass "the $bits-bit DLL exports the $exports functions of its .def, no C++ name" ||
    fail "the $bits-bit DLL's exports" "$exports exported, $names in xbnative.def"
  app="$work/c$bits"
  mkdir "$app"
  cp "$dll" "$app/"
  if (cd "$app" && $cc -std=c99 "../$top/examples/embed/host.c" "-I../$top/include" \
    "../$top/${prefix}lib/libxbnative.dll.a" -o host.exe) >"$app/build.log" 2>&1; then
    got=$(cd "$app" && wine host.exe 2>&1 | sed 's/\r$//')
    [ "$got" = "2 b" ] && pass "a $bits-bit C program with xbnative.dll" ||
      fail "a $bits-bit C program with xbnative.dll" "printed '$got', not '2 b'"
  else
    fail "building a $bits-bit C program against xbnative.dll" "$(tail -n 10 "$app/build.log")"
  fi
done

# ---- A static program through the zip's pkg-config file: no DLL beside it ----
app="$work/pc"
mkdir "$app"
if flags=$(PKG_CONFIG_LIBDIR="$dir/lib/pkgconfig" pkg-config --cflags --libs xbnative) &&
  # shellcheck disable=SC2086
  (cd "$app" && x86_64-w64-mingw32-gcc-posix -std=c99 "$dir/examples/embed/host.c" $flags -o host.exe) \
    >"$app/build.log" 2>&1; then
  got=$(cd "$app" && wine host.exe 2>&1 | sed 's/\r$//')
  [ "$got" = "2 b" ] && pass "a static program through pkg-config, no DLL beside it" ||
    fail "a static program through pkg-config" "printed '$got', not '2 b'"
else
  fail "building through the zip's pkg-config file" "$(tail -n 10 "$app/build.log")"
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
