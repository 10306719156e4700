#!/usr/bin/env bash
# summary: first installation of a 2,000-file / 450 MB SDK over an emulated WAN (30 ms, 50 MB/s) against the link's bound
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator answers each request
# after one 30 ms round trip and shares 50 MB/s among all connections. The reference is what the
# link allows at best: the SDK's bytes at the full rate, with no round trip at all. devbench runs
# the whole update (check, difference, download, verification, copy) once with one connection,
# fetching file after file, and three times with the default number of connections; the ratio
# is the median of those three.
#
# Each parallel run is taken apart: its phases as the update announces them, and its download
# as the simulator's request log shows it. There a file's body is on the link from its request's
# arrival plus the round trip until its last byte went out, so the download splits into
#   link bound   the bytes at the full rate;
#   below rate   the time bodies were on the link beyond that: the link gave less than its rate
#                (a few ms below zero is the simulator's senders running ahead of the link);
#   ramp-up      from the first file request to its first byte;
#   link idle    moments after that with no body on the link at all;
#   ends         the download step before the first request and after the last byte.
# "waits" is how long a connection sits between a body's end and its next request, on average:
# the connections' idle time while files were still being started, over the files.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

latency_ms=30
rate_kbps=400000  # 50 MB/s
runs=3
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog" --latency-ms "$latency_ms" --rate-kbps "$rate_kbps"
total_bytes=$(du -sb "$work/catalog/versions/2.0.0.0/common" | cut -f1)
bound_s=$(awk -v b="$total_bytes" -v r="$rate_kbps" 'BEGIN { printf "%.3f", b * 8 / (r * 1000) }')

run_devbench() {  # run_devbench CONNECTIONS|default
  rm -rf "$work/install" "$work/appdata/tarnvale/sdk/download"
  cp "$config" "$work/config.keep"
  [ "$1" = default ] || printf '[DOWNLOAD]\r\nconnections=%s\r\n' "$1" >>"$config"
  sync
  "$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent
  cp "$work/config.keep" "$config"
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

# The download of the file answers from log line FROM on: "bound below ramp idle ends waits_ms".
download_parts() {  # download_parts FROM DOWNLOAD_SECONDS
  python3 - "$sim_state/requests.jsonl" "$1" "$2" "$bound_s" "$latency_ms" <<'PY'
import json, sys
log, start, download_s, bound_s, latency = sys.argv[1], int(sys.argv[2]), *map(float, sys.argv[3:])
files = [json.loads(l) for l in open(log) if l.strip()][start:]
files = [(f["time"] / 1e3, f["finished"] / 1e3) for f in files if f["route"] == "files"]
first, last = min(t for t, _ in files), max(e for _, e in files)
# The union of the bodies' times on the link.
on_link, until = 0.0, None
for begin, end in sorted((t + latency / 1e3, e) for t, e in files):
    if until is None or begin > until:
        on_link += end - begin
    elif end > until:
        on_link += end - until
    until = end if until is None else max(until, end)
ramp = min(t for t, _ in files) + latency / 1e3 - first
idle = (last - first) - on_link - ramp
# The connections' idle time while requests were still to come: every moment holds as many
# connections as the most that were ever busy at once.
last_start = max(t for t, _ in files)
busy = sum(min(e, last_start) - t for t, e in files if t < last_start)
changes = sorted([(t, 1) for t, _ in files] + [(e, -1) for _, e in files])
most = running = 0
for _, step in changes:
    running += step
    most = max(most, running)
waits_ms = (most * (last_start - first) - busy) / len(files) * 1e3
print("%.3f %.3f %.3f %.3f %.3f %.2f" % (bound_s, on_link - bound_s, ramp, idle,
                                         download_s - (last - first), waits_ms))
PY
}

mb=$(awk -v b="$total_bytes" 'BEGIN { printf "%.0f", b / 1e6 }')
echo "SDK: 2000 files, $mb MB, HTTPS on 127.0.0.1 with ${latency_ms} ms per answer and 50 MB/s shared"
echo "reference (the link's bound, bytes / rate): ${bound_s} s"
sequential=$(run_devbench 1)
seq_s=$(field seconds "$sequential")
echo "devbench update, one connection: ${seq_s} s, peak $(field peak_mb "$sequential") MB"
totals=()
downloads=()
for run in $(seq "$runs"); do
  from=$(wc -l <"$sim_state/requests.jsonl")
  parallel=$(run_devbench default)
  totals+=("$(field seconds "$parallel")")
  downloads+=("$(field download_s "$parallel")")
  read -r bound below ramp idle ends waits < <(download_parts "$from" "$(field download_s "$parallel")")
  echo "devbench update, default connections, run $run: $(field seconds "$parallel") s, peak $(field peak_mb "$parallel") MB"
  echo "  check $(field check_s "$parallel") s, download $(field download_s "$parallel") s," \
    "verify $(field verify_s "$parallel") s, copy $(field copy_s "$parallel") s"
  echo "  download: link bound $bound s + below rate $below s + ramp-up $ramp s + link idle $idle s" \
    "+ ends $ends s; a connection waits $waits ms between a body and its next request"
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
awk -v p="$(median "${totals[@]}")" -v d="$(median "${downloads[@]}")" -v s="$seq_s" -v b="$bound_s" \
  -v all="${totals[*]}" 'BEGIN {
    n = split(all, t, " "); runs = ""
    for (i = 1; i <= n; i++) runs = runs (i > 1 ? "," : "") sprintf("%.2f", t[i] / b)
    printf "update-wan ratio=%.2f download_ratio=%.2f sequential_ratio=%.2f runs=%s\n",
      p / b, d / b, s / b, runs
  }'
