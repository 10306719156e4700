#!/usr/bin/env bash
# summary: first installation of a 2,000-file / 450 MB SDK in the main window against devbench-cli update
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator serves a synthetic SDK
# on loopback. The reference is devbench-cli update on the same catalog, its lines written to a
# file, timed as a whole. The window run is the real main window with its frame and look on the
# offscreen platform, driven from the update page ("开始检测", then "立即更新"), timed from
# "立即更新" to the success line in its log. Five runs of each, in turn; the medians count.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"
cli="$BUILD_DIR/bin/devbench-cli"
gui="$BUILD_DIR/bench/devbench_update_gui_bench"
for program in "$cli" "$gui"; do
  [ -x "$program" ] || { echo "update-gui: $program is missing; build it" >&2; exit 1; }
done

"$BUILD_DIR/bin/devbench-vendor-sim" generate --files 2000 --bytes 450000000 --out "$work/catalog" >/dev/null
start_sim --catalog "$work/catalog"
total_bytes=$(du -sb "$work/catalog/versions/2.0.0.0/common" | cut -f1)

# One signed-in developer and one installation folder for both programs.
install="$work/install/"
"$cli" config set install_path "$install" >/dev/null
printf 'Passw0rd!\n' | "$cli" login dev1@example.com >/dev/null
cp "$config" "$work/config.keep"

# Every run is a first installation: nothing installed, nothing downloaded yet.
fresh() {
  rm -rf "$work/install" "$DEVBENCH_COMMON_APPDATA/temp"
  cp "$work/config.keep" "$config"
  sync
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
runs=5
mkdir -m 700 "$work/runtime"

# In turn, so that both see the same page cache and writeback.
cli_s=(); cli_cpu=(); cli_mb=(); gui_s=(); gui_cpu=(); gui_mb=()
for ((i = 0; i < runs; i++)); do
  fresh
  start=$(now_ns)
  /usr/bin/time -f '%M %U %S' -o "$work/cli.usage" "$cli" update --sdk-version 2.0.0.0 >"$work/cli.out"
  cli_s+=("$(awk -v ns=$(( $(now_ns) - start )) 'BEGIN { printf "%.3f", ns / 1e9 }')")
  read -r kb user sys <"$work/cli.usage"
  cli_mb+=("$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')")
  cli_cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")

  fresh
  run=$(XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$gui" "$config" "$install")
  gui_s+=("$(field seconds "$run")")
  gui_cpu+=("$(field cpu_s "$run")")
  gui_mb+=("$(field peak_mb "$run")")
done

c=$(median "${cli_s[@]}"); g=$(median "${gui_s[@]}"); gm=$(median "${gui_mb[@]}")
mb=$(awk -v b="$total_bytes" 'BEGIN { printf "%.0f", b / 1e6 }')
echo "SDK: 2000 files, $mb MB, HTTPS on 127.0.0.1; medians of $runs runs"
printf '%-34s %7s %7s %8s   %s\n' "" "wall s" "CPU s" "peak MB" "wall s of each run"
printf '%-34s %7s %7s %8s   %s\n' "devbench-cli update (whole run)" "$c" "$(median "${cli_cpu[@]}")" \
  "$(median "${cli_mb[@]}")" "${cli_s[*]}"
printf '%-34s %7s %7s %8s   %s\n' "main window, update now to success" "$g" "$(median "${gui_cpu[@]}")" \
  "$gm" "${gui_s[*]}"
echo "last window run: $run"
awk -v g="$g" -v c="$c" -v m="$gm" 'BEGIN { printf "update-gui ratio=%.2f peak_mb=%.1f\n", g / c, m }'
