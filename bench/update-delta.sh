#!/usr/bin/env bash
# summary: an update in which 1 % of 2,000 files changed fetches exactly those files' bytes
# Run through scripts/bench (BUILD_DIR is a Release build). Build 2.0.0.0 of a synthetic SDK is
# installed first; 2.0.0.1 differs in 20 files. The simulator's request log shows which files the
# update fetched; extra_bytes is what it fetched beyond the changed files (0 is the target).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

catalog="$work/catalog"
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$catalog" >/dev/null
# An installed build must carry its uninstaller: a Windows program, as the vendor's is, which only
# ends; the demo catalog's is one. Where Wine is missing the update logs it as not run.
"$BUILD_DIR/bin/devbench-vendor-sim" demo --out "$work/demo" >/dev/null
cp "$work/demo/versions/2.0.0.0/common/uninstall.exe" "$catalog/versions/2.0.0.0/common/uninstall.exe"
cp -r "$catalog/versions/2.0.0.0" "$catalog/versions/2.0.0.1"
changed=$(cd "$catalog/versions/2.0.0.1/common" && find data -type f | sort | awk 'NR % 100 == 7')
while read -r rel; do
  head -c "$(stat -c %s "$catalog/versions/2.0.0.1/common/$rel")" /dev/urandom \
    >"$catalog/versions/2.0.0.1/common/$rel"
done <<<"$changed"
python3 - "$catalog/catalog.json" <<'PY'
import json, sys
path = sys.argv[1]
catalog = json.load(open(path))
catalog["versions"].append({"sdkVersion": "2.0.0.1", "changelog": "1 % of the files changed."})
json.dump(catalog, open(path, "w"), indent=1)
PY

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
changed_bytes=$(size_of <<<"$changed")
fetched_bytes=$(size_of <<<"$fetched")
missing=$(comm -23 <(echo "$changed") <(echo "$fetched") | grep -c . || true)
echo "update 2.0.0.0 -> 2.0.0.1: $(grep -c . <<<"$changed") of 2001 files changed, $changed_bytes bytes"
echo "fetched: $(grep -c . <<<"$fetched") files, $fetched_bytes bytes; changed files not fetched: $missing"
echo "devbench update: $result"
[ "$missing" -eq 0 ] || { echo "update-delta: changed files were not fetched" >&2; exit 1; }
echo "update-delta extra_bytes=$((fetched_bytes - changed_bytes))"
