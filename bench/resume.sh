#!/usr/bin/env bash
# summary: an offline package download and an update, each killed half way and run again: bytes fetched beyond the package's or the SDK's size
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator serves a 2,000-file /
# 450 MB SDK at 50 MB/s, so that half way is a moment the script can catch. Each transfer is
# killed with SIGKILL once half of it is on disk, then run again to its end. The simulator's log
# counts every body byte it sent; the reference is the size of what was fetched, the least any
# download could fetch.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog" --rate-kbps 400000
cli="$BUILD_DIR/bin/devbench-cli"
printf 'Passw0rd!\n' | "$cli" login dev1@example.com >/dev/null

# Body bytes the simulator sent on one route, once every answer on it is over.
sent_bytes() {  # sent_bytes ROUTE
  python3 - "$sim_state/requests.jsonl" "$1" <<'PY'
import json, sys, time
for _ in range(500):
    lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
    lines = [l for l in lines if l.get("route") == sys.argv[2]]
    if all(l.get("finished") is not None for l in lines):
        break
    time.sleep(0.02)
print(sum(l.get("sent_bytes") or 0 for l in lines))
PY
}
# Waits until the files matching the pattern hold `bytes` bytes, then kills the process.
kill_half_way() {  # kill_half_way PID BYTES PATH...
  local pid=$1 want=$2; shift 2
  while kill -0 "$pid" 2>/dev/null; do
    local have
    have=$(du -sbc "$@" 2>/dev/null | tail -1 | cut -f1) || have=0
    if [ "${have:-0}" -ge "$want" ]; then kill -9 "$pid"; break; fi
    sleep 0.05
  done
  wait "$pid" 2>/dev/null || true
}

# The offline package.
package="$work/package.zip"
"$cli" offline-download "$package" >"$work/first.out" 2>&1 &
first=$!
# The package is built before its first byte is sent.
until grep -q '"route":"package"' "$sim_state/requests.jsonl"; do sleep 0.05; done
package_size=$(find "$sim_state/packages" -name '*.zip' -exec stat -c %s {} + | head -1)
kill_half_way "$first" $((package_size / 2)) "$work"/package.zip.*.part
cut_at=$(du -sbc "$work"/package.zip.*.part | tail -1 | cut -f1)
"$cli" offline-download "$package" >"$work/second.out" 2>&1 || { cat "$work/second.out" >&2; exit 1; }
[ "$(stat -c %s "$package")" -eq "$package_size" ] || { echo "the package is incomplete" >&2; exit 1; }
package_sent=$(sent_bytes package)

# The update.
total_bytes=$(du -sb "$work/catalog/versions/2.0.0.0/common" | cut -f1)
download="$work/appdata/tarnvale/sdk/download"
"$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent >/dev/null 2>&1 &
kill_half_way $! $((total_bytes / 2)) "$download"
files_cut=$(find "$download" -type f ! -name '*.part' | wc -l)
"$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent >/dev/null
update_sent=$(sent_bytes files)

echo "offline package: $package_size bytes, killed with $cut_at on disk, then run again"
echo "  reference (the package's size):     $package_size bytes"
echo "  devbench, both runs:                $package_sent bytes"
echo "update: 2000 files, $total_bytes bytes, killed with $files_cut files done, then run again"
echo "  reference (the files' size):        $total_bytes bytes"
echo "  devbench, both runs:                $update_sent bytes"
awk -v p="$package_sent" -v ps="$package_size" -v u="$update_sent" -v us="$total_bytes" \
  'BEGIN { printf "resume extra_ratio=%.4f update_extra_ratio=%.4f\n", p / ps - 1, u / us - 1 }'
