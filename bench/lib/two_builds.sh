# Sourced by benchmark scripts: the synthetic 2,000-file / 450 MB SDK in two builds. Needs
# BUILD_DIR. make_two_builds CATALOG EVERY writes the catalog: 2.0.0.0, and 2.0.0.1 in which every
# EVERY-th data file has new content of the same size; sets `changed` (those files' paths below
# common/, one a line) and `changed_bytes`.
make_two_builds() {
  local catalog=$1 every=$2 rel file size
  "$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$catalog" >/dev/null
  # An installed build must carry its uninstaller: a Windows program, as the vendor's is, which
  # only ends; the demo catalog's is one. Where Wine is missing the update logs it as not run.
  "$BUILD_DIR/bin/devbench-vendor-sim" demo --out "$catalog.demo" >/dev/null
  cp "$catalog.demo/versions/2.0.0.0/common/uninstall.exe" "$catalog/versions/2.0.0.0/common/uninstall.exe"
  rm -rf "$catalog.demo"
  # The unchanged files share their bytes with 2.0.0.0; a changed one is written anew.
  cp -al "$catalog/versions/2.0.0.0" "$catalog/versions/2.0.0.1"
  changed=$(cd "$catalog/versions/2.0.0.1/common" && find data -type f | sort | awk -v n="$every" 'NR % n == 7')
  changed_bytes=0
  while read -r rel; do
    file="$catalog/versions/2.0.0.1/common/$rel"
    size=$(stat -c %s "$file")
    rm "$file"
    head -c "$size" /dev/urandom >"$file"
    changed_bytes=$((changed_bytes + size))
  done <<<"$changed"
  python3 - "$catalog/catalog.json" "$(grep -c . <<<"$changed")" <<'PY'
import json, sys
path, count = sys.argv[1], sys.argv[2]
catalog = json.load(open(path))
catalog["versions"].append({"sdkVersion": "2.0.0.1", "changelog": count + " files changed."})
json.dump(catalog, open(path, "w"), indent=1)
PY
}
