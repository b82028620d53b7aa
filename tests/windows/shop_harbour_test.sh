#!/bin/sh
# The zip of make dist-windows with the Harbours a shop has of its own, neither of them the
# one the prebuilt binding was built with: a 32-bit one, and a 64-bit one built as DLLs
# (hbmk2 -shared). Each, in an empty folder beside the unpacked zip, builds from the zip alone
# (harbour\xbnative.hbc and the binding's source) the program that prints "2 b" and the till
# (examples\pos.prg), and runs them under Wine with the zip's xbnative.dll beside them (and,
# for the second, Harbour's DLL). The till runs on keys put at start-up: two items into the
# basket, Esc, Y; its last screen must show the basket and the closing line.
# Skipped in one line without HARBOUR_SRC, unless XBN_REQUIRE_HARBOUR=1.
# Usage: shop_harbour_test.sh ZIP (WINEPREFIX set, a Wine server running)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
failed=0
passed=0
pass() { passed=$((passed + 1)); echo "shop-harbour: $1 ok"; }
fail() { failed=$((failed + 1)); echo "shop-harbour: $1 FAILED"; shift; for line in "$@"; do echo "  $line"; done; }

if [ -z "${HARBOUR_SRC:-}" ]; then
  echo "make test-windows: skipped the shop's Harbours: HARBOUR_SRC is not set"
  [ "${XBN_REQUIRE_HARBOUR:-}" = 1 ] && { echo "make test-windows: the Harbour tests are required here" >&2; exit 1; }
  exit 0
fi
native=$(sh "$root/bindings/harbour/harbour.sh") || { echo "shop-harbour: no native Harbour: $native"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip") || { echo "shop-harbour: $zip does not unpack"; exit 1; }
top=$(ls "$work")

# Keys for the till, put before it reads any: Enter, Down, Enter, Esc, Y.
cat >"$work/keys.prg" <<'PRG'
INIT PROCEDURE xbn_TestKeys()
  hb_keyPut({13, 24, 13, 27, 89})
RETURN
PRG

# shop NAME TARGET CCPREFIX "HBMK2 OPTIONS" DLLDIR
shop() {
  name=$1 target=$2 ccprefix=$3 options=$4 dlldir=$5
  harbour=$(sh "$root/bindings/harbour/harbour.sh" "$target" 2>"$work/$name.harbour.log") || {
    fail "$name: building the Harbour" "$(tail -n 10 "$work/$name.harbour.log")"
    return
  }
  app="$work/$name"
  mkdir "$app"
  sed -e "s|@HBMK2@|$native|" -e "s|@HARBOUR@|$harbour|" -e "s|@CCPREFIX@|$ccprefix|" \
    -e "s|@OPTIONS@|$options|" "$root/bindings/harbour/hbmk2-windows.in" >"$work/$name.hbmk2"
  chmod +x "$work/$name.hbmk2"
  cp "$work/$top/$dlldir/xbnative.dll" "$app/"
  [ "$target" = windows-dll ] && cp "$harbour"/bin/win/mingw64/harbour-*.dll "$app/"
  printf '%s\n' 'OutStd(hb_ntos(COUNTSTR("aa", "aaaa")), PARSESTR(2, ",", "a,,b,c"))' >"$app/t.prg"
  if (cd "$app" && "$work/$name.hbmk2" -q0 -gtnul t.prg "../$top/harbour/xbnative.hbc") >"$app/t.log" 2>&1; then
    got=$(cd "$app" && wine t.exe 2>&1 | sed 's/\r$//')
    [ "$got" = "2 b" ] && pass "$name: COUNTSTR and PARSESTR" ||
      fail "$name: COUNTSTR and PARSESTR" "printed '$got', not '2 b'"
  else
    fail "$name: building t.prg" "$(tail -n 20 "$app/t.log")"
  fi
  if (cd "$app" && "$work/$name.hbmk2" -q0 -gtnul -opos "../$top/examples/pos.prg" \
    "../$top/harbour/clipper_screens.prg" ../keys.prg "$root/tests/harbour/screen_watch.prg" \
    "../$top/harbour/xbnative.hbc") >"$app/pos.log" 2>&1; then
    (cd "$app" && XBN_SCREEN=screen.txt wine pos.exe </dev/null >/dev/null 2>&1)
    screen=$(cat "$app/screen.txt" 2>/dev/null)
    if echo "$screen" | grep -q '^exit 0' && echo "$screen" | grep -q 'Closed. Thank you!' &&
      echo "$screen" | grep -q 'Milk 2.8%' && echo "$screen" | grep -q '639'; then
      pass "$name: the till"
    else
      fail "$name: the till" "its last screen:" "$(echo "$screen" | head -n 27)"
    fi
  else
    fail "$name: building the till" "$(tail -n 20 "$app/pos.log")"
  fi
}
shop "32-bit Harbour" windows32 i686-w64-mingw32- "-comp=mingw -cpu=x86" x86/bin
shop "Harbour built as DLLs" windows-dll x86_64-w64-mingw32- "-comp=mingw64 -shared" bin

echo "shop-harbour: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
