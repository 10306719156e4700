#!/usr/bin/env bash
# summary: [DOWNLOAD] max_kbps=2000 over a 30 ms link: rate of an update's parallel files and of an offline package against the limit
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator serves a 60-file /
# 12 MB SDK with 30 ms per answer and no bandwidth cap of its own, so the limit is the only
# brake. devbench-cli sets the limit (2000 KB/s = 2,048,000 bytes a second); then an update
# fetches the files over its default 12 connections and devbench-cli downloads the offline
# package in one transfer. Each rate is the body bytes the simulator's log counts over the time
# from the first request's arrival to devbench's last write; ratio is that rate over the limit
# (target 0.9 to 1.1).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 60 --bytes 12000000 --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog" --latency-ms 30
limit_kbps=2000
limit_bytes=$((limit_kbps * 1024))
cli="$BUILD_DIR/bin/devbench-cli"
printf 'Passw0rd!\n' | "$cli" login dev1@example.com >/dev/null

# Body bytes of the answers on one route from log line FROM on, and the seconds from the first
# request's arrival to the last byte written on the client's side (the newest modification time
# below PATH). The simulator's own end of an answer is no measure: it is when the last bytes went
# into the socket's send buffer, which holds megabytes, long before devbench has read them.
measure() {  # measure ROUTE FROM PATH
  python3 - "$sim_state/requests.jsonl" "$1" "$2" "$3" <<'PY'
import json, os, sys, time
for _ in range(500):
    lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()][int(sys.argv[3]):]
    lines = [l for l in lines if l.get("route") == sys.argv[2]]
    if all(l.get("finished") is not None for l in lines):
        break
    time.sleep(0.02)
paths = [sys.argv[4]] if os.path.isfile(sys.argv[4]) else [
    os.path.join(d, f) for d, _, fs in os.walk(sys.argv[4]) for f in fs]
end_ms = max(os.stat(p).st_mtime_ns for p in paths) / 1e6
took = (end_ms - min(l["time"] for l in lines)) / 1000
print(sum(l.get("sent_bytes") or 0 for l in lines), "%.3f" % took)
PY
}
log_lines() { wc -l <"$sim_state/requests.jsonl"; }

# The package is built on its first request: built here once, unlimited, so that the measured
# download is the transfer alone.
"$cli" offline-download "$work/warm.zip" >/dev/null
"$cli" config set DOWNLOAD.max_kbps "$limit_kbps"

from=$(log_lines)
"$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent >"$work/update.out"
read -r update_bytes update_s < <(measure files "$from" "$work/appdata/tarnvale/sdk/download")

from=$(log_lines)
"$cli" offline-download "$work/package.zip" >/dev/null
read -r package_bytes package_s < <(measure package "$from" "$work/package.zip")

rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s }'; }
ratio() { awk -v b="$1" -v s="$2" -v l="$limit_bytes" 'BEGIN { printf "%.3f", b / s / l }'; }
echo "limit: $limit_kbps KB/s = $limit_bytes bytes/s; link: 30 ms per answer, no cap"
echo "update (12 connections): $update_bytes bytes in $update_s s = $(rate "$update_bytes" "$update_s") bytes/s"
echo "offline package (one transfer): $package_bytes bytes in $package_s s = $(rate "$package_bytes" "$package_s") bytes/s"
echo "download-limit update_ratio=$(ratio "$update_bytes" "$update_s") package_ratio=$(ratio "$package_bytes" "$package_s")"
