#!/bin/sh
# A suite's line from ctest's JUnit report (ctest --output-junit FILE), in the one form of make
# test's suite lines: "NAME: N passed, N failed", then ", N skipped (TEST: why; ...)" when tests
# were skipped. A test skipped by GoogleTest gives its reason on the line after "...: Skipped".
#   junit.sh NAME REPORT
name=$1
report=$2
counts=$(awk '
  function unxml(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  function close_skip() {
    if (skipping != "") lines = lines "skip " skipping ": " (why != "" ? why : state) "\n"
    skipping = ""; why = ""; next_is_why = 0
  }
  /<testcase / {
    close_skip()
    test = $0; sub(/.*<testcase name="/, "", test); sub(/".*/, "", test); test = unxml(test)
    state = $0; sub(/.* status="/, "", state); sub(/".*/, "", state)
    if (state == "run") passed++
    else if (state == "fail") { failed++; lines = lines "fail " test "\n" }
    else { skipped++; skipping = test }
    next
  }
  skipping != "" && next_is_why { why = unxml($0); sub(/^[ \t]+/, "", why); next_is_why = 0; next }
  skipping != "" && /: Skipped$/ { next_is_why = 1; next }
  /<\/testcase>/ { close_skip() }
  END {
    close_skip()
    printf "passed %d\nfailed %d\nskipped %d\n%s", passed, failed, skipped, lines
  }' "$report" 2>/dev/null)
passed=$(echo "$counts" | sed -n 's/^passed //p')
failed=$(echo "$counts" | sed -n 's/^failed //p')
skipped=$(echo "$counts" | sed -n 's/^skipped //p')
line="$name: ${passed:-0} passed, ${failed:-0} failed"
if [ "${skipped:-0}" -gt 0 ]; then
  line="$line, $skipped skipped ($(echo "$counts" | sed -n 's/^skip //p' | paste -sd ';' | sed 's/;/; /g'))"
fi
echo "$line"
