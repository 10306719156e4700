#!/usr/bin/env bash
# summary: the simulator's emulated link: 16 parallel downloads share --rate-kbps and overlap --latency-ms
# Run through scripts/bench (BUILD_DIR is a Release build). One file of 4 MB is fetched 16 times
# in parallel with curl, first without a cap and then under a 50 MB/s cap (--rate-kbps 400000);
# rate_ratio is the measured rate over the cap (about 1, never much above). Then 16 parallel requests with a
# 300 ms round trip: latency_batch_ms is their wall time (about 300, far below 16 x 300).
# fairness is the shortest capped download's time over the longest (1: all shared alike).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

files=16
bytes=$((files * 4000000))
catalog="$work/catalog"
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 1 --bytes 4000000 --out "$catalog" >/dev/null

fetch_all() {  # fetch_all: the file 16 times at once, one connection each; prints the ms taken
  local token args=() start
  token=$(sim_token)
  for _ in $(seq "$files"); do
    args+=(-o /dev/null "https://127.0.0.1:$https_port/files/2.0.0.0/common/data/d0000/f000000.bin?accessToken=$token")
  done
  start=$(now_ns)
  curl -sS --no-progress-meter --parallel --parallel-immediate --parallel-max "$files" "${args[@]}"
  echo $((($(now_ns) - start) / 1000000))
}

sent_bytes() {  # the body bytes the request log counts for file downloads
  python3 -c 'import json,sys
lines = [json.loads(l) for l in open(sys.argv[1])]
print(sum(l["sent_bytes"] or 0 for l in lines if l["route"] == "files"))' "$sim_state/requests.jsonl"
}

start_sim --catalog "$catalog"
free_ms=$(fetch_all)
curl -sf -o /dev/null --data '{"rate_kbps":400000}' "http://127.0.0.1:$http_port/__sim/settings"
capped_ms=$(fetch_all)
logged=$(sent_bytes)
fairness=$(python3 -c 'import json,sys
lines = [json.loads(l) for l in open(sys.argv[1])]
took = [l["finished"] - l["time"] for l in lines if l["route"] == "files"][-int(sys.argv[2]):]
print("%.2f" % (min(took) / max(took)))' "$sim_state/requests.jsonl" "$files")
cap_bytes_per_s=$((400000 * 1000 / 8))
echo "uncapped: $bytes bytes in $free_ms ms; capped at $cap_bytes_per_s bytes/s: $capped_ms ms"
echo "request log: $logged body bytes sent for $((2 * bytes)) requested"
curl -sf -o /dev/null --data '{"rate_kbps":0,"latency_ms":300}' \
  "http://127.0.0.1:$http_port/__sim/settings"
token=$(sim_token)
args=()
for i in $(seq "$files"); do
  args+=(-o /dev/null "https://127.0.0.1:$https_port/developer/info.do")
done
start=$(now_ns)
curl -sS --no-progress-meter --parallel --parallel-immediate --parallel-max "$files" -H "Authorization: Bearer $token" "${args[@]}"
latency_ms=$((($(now_ns) - start) / 1000000))
python3 -c "import sys; print('sim-link rate_ratio=%.3f fairness=$fairness latency_batch_ms=%d' % ($bytes / ($capped_ms / 1000) / $cap_bytes_per_s, $latency_ms))"
