#!/usr/bin/env bash
# summary: an update in which 1 % of 2,000 files changed fetches exactly those files' bytes
# Run through scripts/bench (BUILD_DIR is a Release build). Build 2.0.0.0 of a synthetic SDK is
# installed first; 2.0.0.1 differs in 20 files. The simulator's request log shows which files the
# update fetched; extra_bytes is what it fetched beyond the changed files (0 is the target).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"
source "$(dirname "$0")/lib/two_builds.sh"

catalog="$work/catalog"
make_two_builds "$catalog" 100

start_sim --catalog "$catalog" --offer-version 2.0.0.0
"$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent >/dev/null
lines_before=$(wc -l <"$sim_state/requests.jsonl")
curl -sf -o /dev/null -X POST --data '{"offer_version":"2.0.0.1"}' \
  "http://127.0.0.1:$http_port/__sim/settings"
result=$("$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 silent)

fetched=$(tail -n +"$((lines_before + 1))" "$sim_state/requests.jsonl" |
  python3 -c 'import json,sys
for line in sys.stdin:
    r = json.loads(line)
    if r["route"] == "files" and r["status"] == 200:
        print(r["path"].split("/common/", 1)[1])' | sort)
size_of() { while read -r rel; do [ -n "$rel" ] && stat -c %s "$catalog/versions/2.0.0.1/common/$rel"; done | awk '{ s += $1 } END { print s + 0 }'; }
fetched_bytes=$(size_of <<<"$fetched")
missing=$(comm -23 <(echo "$changed") <(echo "$fetched") | grep -c . || true)
echo "update 2.0.0.0 -> 2.0.0.1: $(grep -c . <<<"$changed") of 2001 files changed, $changed_bytes bytes"
echo "fetched: $(grep -c . <<<"$fetched") files, $fetched_bytes bytes; changed files not fetched: $missing"
echo "devbench update: $result"
[ "$missing" -eq 0 ] || { echo "update-delta: changed files were not fetched" >&2; exit 1; }
echo "update-delta extra_bytes=$((fetched_bytes - changed_bytes))"
