#!/usr/bin/env bash
# summary: first installation of a 2,000-file / 430 MB SDK over HTTPS against curl + md5sum + cp
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator serves a synthetic SDK
# on loopback; the reference fetches the same files with the curl tool over one reused
# connection, digests them with md5sum and copies them with cp. devbench runs the whole update
# (sign-in, check, difference, download, verification, copy, stored manifest) twice: once with a
# window stand-in that keeps every progress line, once with one that ignores them.
# syscalls_per_file is what one first installation of a small build of as many files costs in
# system calls per file (when strace is installed).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"
source "$(dirname "$0")/lib/syscall_count.sh"

"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$work/catalog" >/dev/null
# The system calls are counted on a build of as many files with far fewer bytes (1.0.0.0), so
# that what each file costs shows rather than the reads and writes of its bytes.
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 20000000 --version 1.0.0.0 \
  --out "$work/small" >/dev/null
mv "$work/small/versions/1.0.0.0" "$work/catalog/versions/"
rm -rf "$work/small"
python3 - "$work/catalog/catalog.json" <<'PY'
import json, sys
catalog = json.load(open(sys.argv[1]))
catalog["versions"].append({"sdkVersion": "1.0.0.0", "changelog": "2,000 small files."})
json.dump(catalog, open(sys.argv[1], "w"), indent=1)
PY
start_sim --catalog "$work/catalog"
files=$(cd "$work/catalog/versions/2.0.0.0/common" && find . -type f | sed 's|^\./||' | sort)
total_bytes=$(du -sb "$work/catalog/versions/2.0.0.0/common" | cut -f1)

# Reference: curl over one connection, then md5sum, then cp; the best of three runs, as for
# devbench, so that a slow or lucky run of its own does not move the ratio.
token=$(sim_token)
mkdir -p "$work/ref"
while read -r rel; do
  printf 'url = "https://127.0.0.1:%s/files/2.0.0.0/common/%s?accessToken=%s"\noutput = "%s"\n' \
    "$https_port" "$rel" "$token" "$work/ref/dl/$rel"
done <<<"$files" >"$work/ref/list.cfg"
ref_ns=
for _ in 1 2 3; do
  rm -rf "$work/ref/dl" "$work/ref/install"
  mkdir -p "$work/ref/dl" "$work/ref/install"
  sync
  start=$(now_ns)
  curl -s --cacert "$sim_state/ca.pem" --create-dirs -K "$work/ref/list.cfg"
  (cd "$work/ref/dl" && find . -type f -print0 | xargs -0 md5sum >/dev/null)
  cp -r "$work/ref/dl/." "$work/ref/install/"
  ns=$(( $(now_ns) - start ))
  if [ -z "$ref_ns" ] || [ "$ns" -lt "$ref_ns" ]; then ref_ns=$ns; fi
done
rm -rf "$work/ref"

# devbench, twice: the real receiver and a receiver that does nothing.
run_devbench() {  # run_devbench progress|silent
  rm -rf "$work/install" "$work/appdata/tarnvale/sdk/download"
  cp "$config" "$work/config.keep"
  "$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" 2.0.0.0 "$1"
  cp "$work/config.keep" "$config"
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
# Three runs of each, in turn; the best of each counts, so page-cache noise does not pose as cost.
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
ours_s=; silent_s=
for _ in 1 2 3; do
  sync; run=$(run_devbench progress)
  [ -z "$ours_s" ] || [ "$(best "$ours_s" "$(field seconds "$run")")" != "$ours_s" ] && with=$run
  ours_s=$(best "$ours_s" "$(field seconds "$run")")
  sync; run=$(run_devbench silent)
  silent_s=$(best "$silent_s" "$(field seconds "$run")")
done
rm -rf "$work/install" "$work/appdata/tarnvale/sdk/download"
cp "$config" "$work/config.keep"
syscalls=$(syscalls_field 2000 "$BUILD_DIR/bench/devbench_update_bench" "$config" "$work/install/" \
  1.0.0.0 silent)
cp "$work/config.keep" "$config"
ref_s=$(awk -v ns="$ref_ns" 'BEGIN { printf "%.3f", ns / 1e9 }')
mb=$(awk -v b="$total_bytes" 'BEGIN { printf "%.0f", b / 1e6 }')
echo "SDK: 2000 files, $mb MB, HTTPS on 127.0.0.1"
echo "reference (curl -K one connection + md5sum + cp): ${ref_s} s (best of 3)"
echo "devbench update, progress kept:  ${ours_s} s (best of 3), peak $(field peak_mb "$with") MB, $(field progress_lines "$with") progress lines"
echo "devbench update, progress ignored: ${silent_s} s (best of 3)"
echo "  of which check $(field check_s "$with") s, download $(field download_s "$with") s, verify $(field verify_s "$with") s, copy $(field copy_s "$with") s (the best run with progress)"
awk -v o="$ours_s" -v r="$ref_s" -v s="$silent_s" -v p="$(field peak_mb "$with")" \
  -v k="$(field kept_bytes "$with")" -v c="$syscalls" \
  'BEGIN { printf "update-install ratio=%.2f peak_mb=%.1f progress_cost=%.3f kept_bytes=%d %s\n", o / r, p, (o - s) / s, k, c }'
