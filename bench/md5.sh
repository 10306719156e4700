#!/usr/bin/env bash
# summary: FileMd5Hex on a 1 GiB file against openssl dgst -md5
# Run through scripts/bench, which sets BUILD_DIR to a Release build. Both digest the same file,
# already in the page cache, three times each in turn; the best time of each counts.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
ours="$BUILD_DIR/bench/devbench_md5_bench"
[ -x "$ours" ] || { echo "md5: $ours is missing; build the devbench_md5_bench target" >&2; exit 1; }

bytes=$((1024 * 1024 * 1024))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c "$bytes" /dev/urandom >"$file"
cat "$file" >/dev/null

now_ns() { date +%s%N; }

# Runs "$@" with stdout to $work/out; prints the elapsed nanoseconds.
time_run() {
  local start end
  start=$(now_ns)
  "$@" >"$work/out"
  end=$(now_ns)
  echo $((end - start))
}

best_openssl=
best_ours=
for _ in 1 2 3; do
  ns=$(time_run openssl dgst -md5 -r "$file")
  digest_openssl=$(cut -d' ' -f1 "$work/out")
  if [ -z "$best_openssl" ] || [ "$ns" -lt "$best_openssl" ]; then best_openssl=$ns; fi
  ns=$(time_run "$ours" "$file")
  digest_ours=$(cat "$work/out")
  if [ -z "$best_ours" ] || [ "$ns" -lt "$best_ours" ]; then best_ours=$ns; fi
  if [ "$digest_openssl" != "$digest_ours" ]; then
    echo "md5: digests differ: openssl $digest_openssl, devbench $digest_ours" >&2
    exit 1
  fi
done

mb_per_s() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.1f", b / 1e6 / (ns / 1e9) }'; }
echo "digest $digest_ours (both agree)"
echo "openssl dgst -md5:   $(mb_per_s "$best_openssl") MB/s (best of 3)"
echo "devbench FileMd5Hex: $(mb_per_s "$best_ours") MB/s (best of 3)"
awk -v o="$best_openssl" -v d="$best_ours" 'BEGIN { printf "md5 ratio=%.2f\n", o / d }'
