#!/bin/sh
# Runs a Windows test program under Wine for ctest. Every test program writes a line first
# (gtest's "Running main()"), so one that ends with an error without a word was not started by
# Wine (seen about once in a thousand starts under load). Such a start is told, added to the file
# $DEVBENCH_WINE_RESTARTS that scripts/windows-test sums up at its end, and made once more. Any
# other failure is the test's own; its exit code, the time and the load are told with it.
out=$(mktemp) || exit 1
wine "$@" >"$out" 2>&1
code=$?
if [ "$code" -ne 0 ] && [ ! -s "$out" ]; then
  note="wine-emulator: $1 ended with exit code $code without a word at $(date -u +%T), load $(cut -d' ' -f1-3 /proc/loadavg); started again"
  echo "$note" >&2
  [ -n "${DEVBENCH_WINE_RESTARTS:-}" ] && echo "$note" >>"$DEVBENCH_WINE_RESTARTS"
  wine "$@" >"$out" 2>&1
  code=$?
fi
cat "$out"
rm -f "$out"
if [ "$code" -ne 0 ]; then
  echo "wine-emulator: $1 ended with exit code $code at $(date -u +%T)," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
fi
exit "$code"
