#!/bin/sh
# Runs a Windows test program under Wine for ctest. A test that ends with an error before it
# wrote a word (Wine could not start it, or it died before its buffered output went out) would leave
# an empty log: the exit code, the time and the load are told then, so the next one says why.
wine "$@"
code=$?
if [ "$code" -ne 0 ]; then
  echo "wine-emulator: $1 ended with exit code $code at $(date -u +%T)," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
fi
exit "$code"
