#!/usr/bin/env bash
# summary: offline import of the 2,000-file, about 430 MB SDK zip against miniunzip -x, md5sum and cp
# Run through scripts/bench, which sets BUILD_DIR to a Release build. Both sides start from the
# same zip, with the page cache warm and nothing of an earlier run left to delete; each runs
# three times in turn and the best time of each counts. The import's peak resident memory is the
# largest of its runs; flush_s is what writing the installed files through to the disk took of
# the best run, and syscalls_per_file what one import of a small package of as many files costs
# in system calls per file (when strace is installed).
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
ours="$BUILD_DIR/bench/devbench_offline_import_bench"
sim="$BUILD_DIR/bin/devbench-vendor-sim"
for program in "$ours" "$sim"; do
  [ -x "$program" ] || { echo "offline-import: $program is missing; build it first" >&2; exit 1; }
done
for tool in miniunzip md5sum zip python3; do
  command -v "$tool" >/dev/null || { echo "offline-import: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/syscall_count.sh"

# make_package FILES BYTES ZIP: a synthetic SDK, its manifest at the root, zipped as a package
# without compression.
make_package() {
  rm -rf "$work/catalog"
  "$sim" generate --files "$1" --bytes "$2" --out "$work/catalog" >/dev/null
  local tree="$work/catalog/versions/2.0.0.0/common"
  python3 - "$tree" <<'PY'
import hashlib, json, os, sys

root = sys.argv[1]
files = []
for folder, _, names in os.walk(root):
    for name in sorted(names):
        full = os.path.join(folder, name)
        digest = hashlib.md5()
        with open(full, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        path = os.path.relpath(folder, root)
        files.append({"name": name, "path": "" if path == "." else path,
                      "hash": digest.hexdigest()})
files.sort(key=lambda f: (f["path"], f["name"]))
manifest = {"developerId": "0000000100000002", "sdkVersion": "2.0.0.0",
            "changelog": "synthetic SDK for the benchmark",
            "common": {"version": "2.0.0.0", "files": files},
            "private": {"version": "2.0.0.0", "files": []}}
with open(os.path.join(root, "all_file_json.json"), "w") as out:
    json.dump(manifest, out, indent=3, sort_keys=True)
PY
  (cd "$tree" && zip -q -r -0 "$3" .)
  rm -rf "$work/catalog"
}

make_package 2000 450000000 "$work/package.zip"
# The system calls are counted on a package of as many files with far fewer bytes, so that what
# each file costs shows rather than the reads and writes of its bytes.
make_package 2000 20000000 "$work/small.zip"
cat "$work/package.zip" >/dev/null
files=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$work/package.zip")
size_mb=$(du -m "$work/package.zip" | cut -f1)

now_ns() { date +%s%N; }

reference() {
  local dir="$work/reference"
  mkdir -p "$dir/unpack" "$dir/install"
  (cd "$dir/unpack" && miniunzip -x -o "$work/package.zip" >/dev/null)
  (cd "$dir/unpack" && find . -type f -print0 | xargs -0 md5sum >/dev/null)
  cp -r "$dir/unpack/." "$dir/install/"
}

devbench_import() {
  local dir="$work/import"
  mkdir -p "$dir"
  DEVBENCH_COMMON_APPDATA="$dir/appdata" "$ours" "$work/package.zip" "$dir" >"$work/import.out"
}

best_reference=
best_import=
peak_kb=0
for _ in 1 2 3; do
  rm -rf "$work/reference" "$work/import"
  sync
  start=$(now_ns)
  reference
  ns=$(($(now_ns) - start))
  if [ -z "$best_reference" ] || [ "$ns" -lt "$best_reference" ]; then best_reference=$ns; fi

  rm -rf "$work/reference" "$work/import"
  sync
  start=$(now_ns)
  devbench_import
  ns=$(($(now_ns) - start))
  if [ -z "$best_import" ] || [ "$ns" -lt "$best_import" ]; then
    best_import=$ns
    best_run=$(cat "$work/import.out")
  fi
  kb=$(sed -n 's/.*peak_kb=\([0-9]*\).*/\1/p' "$work/import.out")
  if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
done

rm -rf "$work/import"
mkdir -p "$work/import"
syscalls=$(syscalls_field 2000 env DEVBENCH_COMMON_APPDATA="$work/import/appdata" "$ours" \
  "$work/small.zip" "$work/import")
rm -rf "$work/import"

seconds() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e9 }'; }
echo "package: $files entries, $size_mb MB (stored)"
echo "miniunzip -x, md5sum, cp: $(seconds "$best_reference") s (best of 3)"
echo "devbench offline import:  $(seconds "$best_import") s (best of 3)"
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$best_run"; }
echo "  of which unpack $(field unpack_s) s, verify $(field verify_s) s, copy $(field copy_s) s," \
  "flush $(field flush_s) s, manifest and configuration $(field finish_s) s"
awk -v d="$best_import" -v r="$best_reference" -v kb="$peak_kb" -v f="$(field flush_s)" \
  -v c="$syscalls" \
  'BEGIN { printf "offline-import ratio=%.2f peak_mb=%.1f flush_s=%.3f %s\n", d / r, kb / 1024, f, c }'
