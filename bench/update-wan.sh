#!/usr/bin/env bash
# summary: first installation of a 2,000-file / 450 MB SDK over an emulated WAN (30 ms, 50 MB/s) against the link's bound
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator answers each request
# after one 30 ms round trip and shares 50 MB/s among all connections. The reference is what the
# link allows at best: the SDK's bytes at the full rate, with no round trip at all. devbench runs
# the whole update (check, difference, download, verification, copy) once with one connection,
# fetching file after file, and once with the default number of connections.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

latency_ms=30
rate_kbps=400000  # 50 MB/s
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog" --latency-ms "$latency_ms" --rate-kbps "$rate_kbps"
total_bytes=$(du -sb "$work/catalog/versions/2.0.0.0/common" | cut -f1)
bound_s=$(awk -v b="$total_bytes" -v r="$rate_kbps" 'BEGIN { printf "%.3f", b * 8 / (r * 1000) }')

run_devbench() {  # run_devbench CONNECTIONS|default
  rm -rf "$work/install" "$work/appdata/tarnvale/sdk/download"
  cp "$config" "$work/config.keep"
  [ "$1" = default ] || printf '[DOWNLOAD]\r\nconnections=%s\r\n' "$1" >>"$config"
  "$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent
  cp "$work/config.keep" "$config"
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
sync; sequential=$(run_devbench 1)
sync; parallel=$(run_devbench default)
seq_s=$(field seconds "$sequential")
par_s=$(field seconds "$parallel")
mb=$(awk -v b="$total_bytes" 'BEGIN { printf "%.0f", b / 1e6 }')
echo "SDK: 2000 files, $mb MB, HTTPS on 127.0.0.1 with ${latency_ms} ms per answer and 50 MB/s shared"
echo "reference (the link's bound, bytes / rate): ${bound_s} s"
echo "devbench update, one connection:           ${seq_s} s, peak $(field peak_mb "$sequential") MB"
echo "devbench update, default connections:      ${par_s} s, peak $(field peak_mb "$parallel") MB"
awk -v p="$par_s" -v s="$seq_s" -v b="$bound_s" \
  'BEGIN { printf "update-wan ratio=%.2f sequential_ratio=%.2f\n", p / b, s / b }'
