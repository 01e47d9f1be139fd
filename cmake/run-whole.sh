#!/bin/sh
# run-whole.sh PROGRAM ARGS...: runs a test program whole and prints its failures ahead of its output, so that a
# log cut after its first lines still names the failing tests and what they reported. The program gets a time
# limit of its own below CTest's, so that a hung run still prints what it had.
limit=${ZORVEK_WHOLE_LIMIT:-1700}
log=$(mktemp "${TMPDIR:-/tmp}/whole-XXXXXX") || exit 1
timeout -k 20 "$limit" "$@" > "$log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "=== the whole run exited with $rc; its failures first, its whole output after them"
  awk '
    /^\[ RUN      \] / { n = 0 }
    { buf[n++] = $0 }
    /^\[  FAILED  \] .* \([0-9]+ ms\)$/ {
      failed++
      if (failed <= 3) {
        print "--- " substr($0, 14)
        from = n > 25 ? n - 25 : 0
        for (i = from; i < n; i++) print "  " buf[i]
      }
      n = 0
    }
    END {
      if (failed == 0) {
        print "--- no test reported a failure; the last lines:"
        from = n > 30 ? n - 30 : 0
        for (i = from; i < n; i++) print "  " buf[i]
      } else if (failed > 3) print "--- and " failed - 3 " more"
    }' "$log"
  echo "=== the whole output"
fi
cat "$log"
rm -f "$log"
exit "$rc"
