#!/bin/sh
# make test's summary of its suites. Each suite keeps its outcome in build/make-test/NAME, a
# line "passed", "failed" or "skipped", a tab, and a note (why it was skipped, what failed, the
# tests skipped inside it).
#   summary.sh reset                       forget the outcomes of an earlier run
#   summary.sh record NAME OUTCOME [NOTE]  keep one suite's outcome
#   summary.sh print NAME...               one line for the suites named, in that order, e.g.
#     make test: 4 passed, 0 failed, 1 skipped (harbour: no hbmk2 on PATH)
#                                          exits 1 when one failed or did not run
dir="$(cd "$(dirname "$0")/.." && pwd)/build/make-test"
case "$1" in
  reset)
    rm -rf "$dir"
    ;;
  record)
    mkdir -p "$dir"
    printf '%s\t%s\n' "$3" "${4:-}" >"$dir/$2"
    ;;
  print)
    shift
    passed=0 failed=0 skipped=0 unrun=0
    failed_list="" skipped_list="" unrun_list="" inside=""
    add() { eval "$1=\"\${$1:+\$$1; }\$2\""; }
    for name in "$@"; do
      if [ ! -f "$dir/$name" ]; then
        unrun=$((unrun + 1))
        unrun_list="${unrun_list:+$unrun_list, }$name"
        continue
      fi
      outcome=$(cut -f1 "$dir/$name")
      note=$(cut -f2- "$dir/$name")
      case "$outcome" in
        passed)
          passed=$((passed + 1))
          [ -n "$note" ] && add inside "$name: $note"
          ;;
        skipped)
          skipped=$((skipped + 1))
          add skipped_list "$name: ${note:-no reason given}"
          ;;
        *)
          failed=$((failed + 1))
          add failed_list "$name${note:+: $note}"
          ;;
      esac
    done
    line="make test: $passed passed, $failed failed"
    [ $failed -gt 0 ] && line="$line ($failed_list)"
    line="$line, $skipped skipped"
    [ $skipped -gt 0 ] && line="$line ($skipped_list)"
    [ $unrun -gt 0 ] && line="$line, $unrun not run ($unrun_list)"
    [ -n "$inside" ] && line="$line; inside the suites: $inside"
    echo "$line"
    [ $failed -eq 0 ] && [ $unrun -eq 0 ]
    ;;
  *)
    echo "summary.sh: reset, record NAME OUTCOME [NOTE] or print NAME..." >&2
    exit 2
    ;;
esac
