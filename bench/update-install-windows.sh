#!/usr/bin/env bash
# summary: first installation of a 2,000-file / 100 MB SDK by devbench-cli.exe under Wine against the native devbench-cli
# Run through scripts/bench (BUILD_DIR is a Linux Release build). This script cross-builds
# devbench-cli.exe in Release (build-windows-release, scripts/windows-build). The simulator serves
# a synthetic SDK of small files on loopback; each program signs in with a configuration folder of
# its own and runs `update` for the first installation, three times each in turn from the same
# starting state, and the best time of each counts. Wine is not Windows, so there is no target:
# the ratio (Wine / native) shows whether the Windows code path has a cliff per file. The Wine
# prefix is made (and timed) apart and a first program is started before the runs, so neither
# counts; the start of one Windows program, which each Wine run does include, is printed beside.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
# fail_with TEXT FILE: says what failed, with the output it left in FILE.
fail_with() { echo "$1" >&2; cat "$2" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
win_build="$root/build-windows-release"
mkdir -p "$win_build"
"$root/scripts/windows-build" "$win_build" "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
  -DDEVBENCH_BUILD_TESTS=OFF >"$win_build/windows-build.log" 2>&1 ||
  fail_with "the Windows build failed:" "$win_build/windows-build.log"
cli="$BUILD_DIR/bin/devbench-cli"
exe="$win_build/bin/devbench-cli.exe"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"
# The programs run in the scratch folder: what they leave in their working folder goes with it.
cd "$work"

files=2000
bytes=100000000
"$BUILD_DIR/bin/devbench-vendor-sim" generate --files "$files" --bytes "$bytes" --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog"
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# The Wine prefix and its server, kept running through all runs.
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
mkdir -p "$WINEPREFIX"
on_exit() { wineserver -k 2>/dev/null; }
wineserver -p
start=$(now_ns)
wineboot -i </dev/null >"$work/wine.out" 2>&1 || fail_with "wineboot -i failed:" "$work/wine.out"
prefix_ns=$(($(now_ns) - start))
wine "$exe" --help >"$work/wine.out" 2>&1 || fail_with "devbench-cli.exe did not start:" "$work/wine.out"
start=$(now_ns)
wine "$exe" --help >"$work/wine.out" 2>&1 || fail_with "devbench-cli.exe did not start:" "$work/wine.out"
program_start_ns=$(($(now_ns) - start))

# run_cli native|wine ARGS...: devbench-cli of that kind, with its own configuration folder. Under
# Wine the paths are Windows paths: Z: is the Linux root.
run_cli() {
  local kind=$1
  shift
  if [ "$kind" = native ]; then
    DEVBENCH_COMMON_APPDATA="$work/native/appdata" "$cli" "$@"
  else
    DEVBENCH_COMMON_APPDATA="Z:$work/wine/appdata" CURL_CA_BUNDLE="Z:$CURL_CA_BUNDLE" \
      wine "$exe" "$@"
  fi
}
win_path() { if [ "$1" = wine ]; then echo "Z:$2"; else echo "$2"; fi; }

# Each kind: the simulator's configuration, a sign-in and the installation folder, kept aside so
# that every run starts from the same state (nothing installed, nothing downloaded).
for kind in native wine; do
  mkdir -p "$work/$kind/appdata/tarnvale/sdk"
  cp "$config" "$work/$kind/appdata/tarnvale/sdk/config.ini"
  echo 'Passw0rd!' | run_cli "$kind" login dev1@example.com >"$work/$kind.out" 2>&1 ||
    fail_with "$kind: the sign-in failed:" "$work/$kind.out"
  run_cli "$kind" config set install_path "$(win_path "$kind" "$work/$kind/install/")" >"$work/$kind.out" 2>&1 ||
    fail_with "$kind: config set failed:" "$work/$kind.out"
  cp -a "$work/$kind/appdata" "$work/$kind/appdata.keep"
done

run_update() {  # run_update native|wine: prints the elapsed nanoseconds
  local kind=$1 start end
  rm -rf "$work/$kind/install" "$work/$kind/appdata"
  cp -a "$work/$kind/appdata.keep" "$work/$kind/appdata"
  sync
  start=$(now_ns)
  run_cli "$kind" update --sdk-version 2.0.0.0 --yes >"$work/$kind.out" 2>&1 ||
    fail_with "$kind: the update failed:" "$work/$kind.out"
  end=$(now_ns)
  echo $((end - start))
}
best_native=
best_wine=
for _ in 1 2 3; do
  ns=$(run_update native)
  if [ -z "$best_native" ] || [ "$ns" -lt "$best_native" ]; then best_native=$ns; fi
  ns=$(run_update wine)
  if [ -z "$best_wine" ] || [ "$ns" -lt "$best_wine" ]; then best_wine=$ns; fi
done

# Both installations hold every file of the SDK with its content, and the same files besides.
digests() { (cd "$1" && find . -type f -print0 | xargs -0 md5sum | LC_ALL=C sort); }
digests "$work/catalog/versions/2.0.0.0/common" >"$work/catalog.md5"
digests "$work/native/install" >"$work/native.md5"
digests "$work/wine/install" >"$work/wine.md5"
for kind in native wine; do
  missing=$(LC_ALL=C comm -23 "$work/catalog.md5" "$work/$kind.md5" | wc -l)
  [ "$missing" -eq 0 ] || { echo "$kind: $missing files of the SDK missing or different" >&2; exit 1; }
done
diff "$work/native.md5" "$work/wine.md5" >"$work/installs.diff" ||
  fail_with "the two installations differ:" "$work/installs.diff"

echo "SDK: $files files, $((bytes / 1000000)) MB, HTTPS on 127.0.0.1; $(wc -l <"$work/native.md5") files installed by each, the same digests"
echo "Wine prefix (wineboot -i, not counted): $(seconds "$prefix_ns") s; one Windows program's start under Wine (devbench-cli.exe --help, in each Wine run): $(seconds "$program_start_ns") s"
echo "native devbench-cli update:      $(seconds "$best_native") s (best of 3)"
echo "devbench-cli.exe update (Wine):  $(seconds "$best_wine") s (best of 3)"
awk -v w="$best_wine" -v n="$best_native" \
  'BEGIN { printf "update-install-windows ratio=%.2f native_s=%.3f wine_s=%.3f\n", w / n, n / 1e9, w / 1e9 }'
