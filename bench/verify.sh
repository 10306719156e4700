#!/usr/bin/env bash
# summary: devbench-cli verify of 2,000 installed files against md5sum -c, and a repair of 5
# Run through scripts/bench (BUILD_DIR is a Release build). A synthetic SDK of 2,000 files
# (~450 MB) is installed from the simulator; both verifiers read it from the page cache, three
# times each in turn, and the best time of each counts (ratio = devbench / md5sum, below 1 is
# faster). Then 3 files are changed and 2 removed, and devbench-cli repair must fetch exactly
# those 5 files: extra_bytes is what it fetched beyond them, from the simulator's request log.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
cli="$BUILD_DIR/bin/devbench-cli"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"

catalog="$work/catalog"
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$catalog" >/dev/null
start_sim --catalog "$catalog" --offer-version 2.0.0.0
install="$work/install"
"$BUILD_DIR/bench/devbench_update_bench" "$config" "$install/" 2.0.0.0 silent >/dev/null

# md5sum's list of the same files, from the installed manifest.
python3 - "$install/all_file_json.json" >"$work/md5sum.list" <<'PY'
import json, sys
manifest = json.load(open(sys.argv[1]))
for part in ("common", "private"):
    for f in manifest[part].get("files") or []:
        rel = f"{f['path']}/{f['name']}" if f["path"] else f["name"]
        print(f"{f['hash']}  {rel}")
PY
files=$(wc -l <"$work/md5sum.list")
find "$install" -type f -exec cat {} + >/dev/null

# Runs "$@" in the installation folder; prints the elapsed nanoseconds and the peak resident KiB.
time_run() {
  local start end
  start=$(now_ns)
  (cd "$install" && /usr/bin/time -f %M -o "$work/peak_kb" "$@" >"$work/out" 2>&1)
  end=$(now_ns)
  echo "$((end - start)) $(cat "$work/peak_kb")"
}

best_md5sum=
best_ours=
peak_kb=0
for _ in 1 2 3; do
  read -r ns _ < <(time_run md5sum -c --quiet "$work/md5sum.list")
  if [ -z "$best_md5sum" ] || [ "$ns" -lt "$best_md5sum" ]; then best_md5sum=$ns; fi
  read -r ns kb < <(time_run "$cli" verify)
  grep -q "，0个已损坏" "$work/out" || { echo "verify: the fresh installation is not intact" >&2; cat "$work/out" >&2; exit 1; }
  if [ -z "$best_ours" ] || [ "$ns" -lt "$best_ours" ]; then best_ours=$ns; fi
  if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
done

# The damage: 3 files changed in place, 2 removed.
damaged=$(awk '{ print $2 }' "$work/md5sum.list" | awk 'NR % 400 == 17')
changed=$(head -n 3 <<<"$damaged")
while read -r rel; do
  head -c "$(stat -c %s "$install/$rel")" /dev/urandom >"$install/$rel"
done <<<"$changed"
tail -n 2 <<<"$damaged" | while read -r rel; do rm "$install/$rel"; done
"$cli" verify >"$work/out" && { echo "verify: the damage went unnoticed" >&2; exit 1; }

lines_before=$(wc -l <"$sim_state/requests.jsonl")
repair_start=$(now_ns)
"$cli" repair --yes >"$work/repair.out" || { cat "$work/repair.out" >&2; exit 1; }
repair_ns=$(($(now_ns) - repair_start))
"$cli" verify >/dev/null || { echo "verify: the repair left damage" >&2; exit 1; }

fetched=$(tail -n +"$((lines_before + 1))" "$sim_state/requests.jsonl" |
  python3 -c 'import json,sys
for line in sys.stdin:
    r = json.loads(line)
    if r["route"] == "files" and r["status"] in (200, 206):
        print(r["path"].split("/common/", 1)[1])' | sort)
size_of() { while read -r rel; do [ -n "$rel" ] && stat -c %s "$catalog/versions/2.0.0.0/common/$rel"; done | awk '{ s += $1 } END { print s + 0 }'; }
damaged_bytes=$(size_of <<<"$damaged")
fetched_bytes=$(size_of <<<"$fetched")
missing=$(comm -23 <(sort <<<"$damaged") <(echo "$fetched") | grep -c . || true)

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
echo "$files files, $(du -sb "$install" | cut -f1) bytes, $(nproc) processors"
echo "md5sum -c:           $(seconds "$best_md5sum") s (best of 3)"
echo "devbench-cli verify: $(seconds "$best_ours") s (best of 3), peak $((peak_kb / 1024)) MB"
echo "repair of 3 changed + 2 removed: $(seconds "$repair_ns") s, fetched $(grep -c . <<<"$fetched") files, $fetched_bytes bytes"
[ "$missing" -eq 0 ] || { echo "verify: damaged files were not fetched" >&2; exit 1; }
awk -v o="$best_ours" -v m="$best_md5sum" -v kb="$peak_kb" -v extra="$((fetched_bytes - damaged_bytes))" \
  'BEGIN { printf "verify ratio=%.2f peak_mb=%.1f extra_bytes=%d\n", o / m, kb / 1024, extra }'
