#!/usr/bin/env bash
# summary: devbench -hide from launch to the tray icon shown, a second start's hand-over, memory, loading alone
# Run through scripts/bench, which sets BUILD_DIR to a Release build. One X server (Xvfb) with
# trayer as tray host. The very first start, with a data folder that does not exist yet, is timed
# once (first_ms); the timed starts after it find the settings it left, as a start at log-in does,
# each with a fresh runtime folder. Start time: CLOCK_MONOTONIC taken right before exec of devbench, against the CLOCK_MONOTONIC
# devbench writes to DEVBENCH_READY_FILE when its event loop starts with the tray icon shown and
# the single-instance listener up. Hand-over: a second devbench started while the first runs, from
# its launch to its end, once it has asked the first to show its window. Memory: VmRSS from
# /proc/<pid>/status once it has settled. Reference, in the same run: `devbench --version` from
# launch to its end, which is exec and library loading and nothing else, the floor of every start.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
exe="$BUILD_DIR/bin/devbench"
[ -x "$exe" ] || { echo "startup: $exe is missing; build the devbench target" >&2; exit 1; }

runs=7
settle_s=1
target_ms=40
target_handover_ms=25
target_mb=60
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 -u "$display_fd" display_number
exec {display_fd}>&-
export DISPLAY=:$display_number
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
trayer --edge top --align right --widthtype pixel --width 120 --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 0.3

# Prints CLOCK_MONOTONIC in nanoseconds, then becomes devbench (same pid).
launch='import os, sys, time
print(time.monotonic_ns(), flush=True)
os.execv(sys.argv[1], sys.argv[1:])'
# Runs a program to its end and prints how long it lived, in milliseconds.
lifetime='import subprocess, sys, time
start = time.monotonic_ns()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print((time.monotonic_ns() - start) // 1000000)'

wait_for_file() {
  local i
  for ((i = 0; i < 4000; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.005
  done
  echo "startup: $1 did not appear within 20 s" >&2
  return 1
}

start_list=()
handover_list=()
load_list=()
rss_list=()
# Starts devbench -hide with the runtime folder $1/runtime and waits for it to be ready; sets pid.
start_hidden() {
  mkdir -p -m 700 "$1/runtime"
  XDG_RUNTIME_DIR=$1/runtime DEVBENCH_COMMON_APPDATA=$work/data DEVBENCH_READY_FILE=$1/ready \
    python3 -c "$launch" "$exe" -hide >"$1/launched" 2>"$1/stderr" &
  pid=$!
  wait_for_file "$1/ready"
}
# Milliseconds from the launch to the ready file of the start in folder $1.
ready_ms() { echo $((($(head -n1 "$1/ready") - $(head -n1 "$1/launched")) / 1000000)); }

start_hidden "$work/first"
kill "$pid"
wait "$pid" 2>/dev/null || true
first_ms=$(ready_ms "$work/first")

for ((run = 1; run <= runs; run++)); do
  dir=$work/run$run
  start_hidden "$dir"
  load_list+=($(python3 -c "$lifetime" "$exe" --version))
  handover_list+=($(XDG_RUNTIME_DIR=$dir/runtime DEVBENCH_COMMON_APPDATA=$work/data \
    python3 -c "$lifetime" "$exe"))
  sleep "$settle_s"
  rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  start_list+=($(ready_ms "$dir"))
  rss_list+=($((rss_kb / 1024)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
start_ms=$(median "${start_list[@]}")
handover_ms=$(median "${handover_list[@]}")
load_ms=$(median "${load_list[@]}")
rss_mb=$(median "${rss_list[@]}")
verdict() { if [ "$1" -le "$2" ]; then echo "met"; else echo "NOT met"; fi; }

echo "devbench -hide, $runs starts with the settings of an earlier one, under Xvfb with trayer"
echo "(median, all runs in brackets); the very first start, which makes the data folder: $first_ms ms"
echo "start: $start_ms ms [${start_list[*]}]  (target <= $target_ms ms: $(verdict "$start_ms" "$target_ms"))"
echo "  measured by: python3 -c 'print(time.monotonic_ns()); os.execv(devbench, ...)' to"
echo "  DEVBENCH_READY_FILE (CLOCK_MONOTONIC when the event loop starts, tray icon shown)"
echo "  includes: exec and library loading, the single-instance lock (taken at once on a first"
echo "  start), Qt and X11 set-up, configuration load and save, hot-key grab, tray icon"
echo "hand-over: $handover_ms ms [${handover_list[*]}]  (target <= $target_handover_ms ms: $(verdict "$handover_ms" "$target_handover_ms"))"
echo "  measured by: a second devbench started while the first runs, from launch to its end; it"
echo "  asks the running one to show its window and ends"
echo "reference, loading alone: $load_ms ms [${load_list[*]}]"
echo "  measured by: devbench --version from launch to its end (exec, libraries, one line out)"
echo "memory: $rss_mb MB resident [${rss_list[*]}]  (target <= $target_mb MB: $(verdict "$rss_mb" "$target_mb"))"
echo "  measured by: awk '/^VmRSS:/' /proc/<pid>/status, $settle_s s after the ready file appeared"
echo "startup start_ms=$start_ms first_ms=$first_ms handover_ms=$handover_ms load_ms=$load_ms handover_ratio=$(awk "BEGIN { printf \"%.2f\", $handover_ms / $start_ms }") rss_mb=$rss_mb load=$(cut -d' ' -f1 /proc/loadavg)"
