#!/usr/bin/env bash
# The Windows window end to end: the real devbench-setup-<version>.exe and devbench.exe of a cross
# build (scripts/windows-build with the Qt of scripts/windows-qt) under Wine and Xvfb, against the
# Linux build's simulator on 127.0.0.1. The installer installs silently; every other case runs the
# devbench.exe it installed, played by DEVBENCH_TEST_SCRIPT steps and watched from outside: the
# files it stores, the programs it starts, how it ends, and its X11 windows.
# Usage: tests/e2e-windows/run.sh [--screenshots DIR] BUILD_DIR LINUX_BUILD_DIR
#   --screenshots DIR  also keeps the main window in the three languages as
#                      DIR/windows-main-{zh-cn,en,zh-tw}.png
# Exit status: 0 when every case passed; it prints one line per case.
set -uo pipefail
screenshots=
if [ "${1:-}" = --screenshots ]; then
  screenshots=$(realpath "$2")
  shift 2
fi
build=$(realpath "$1")
linux_build=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/devbench-e2e-windows-XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
mkdir -p "$WINEPREFIX"
pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "${failures:-1}" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# Polls for a file for up to $2 seconds.
wait_for_file() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; sets $status to its exit status, or "running".
wait_exit() {
  local i
  status=running
  for ((i = 0; i < $2 * 10; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      status=$?
      return
    fi
    sleep 0.1
  done
}

ini_value() { sed -n "s/^$2=//p" "$1" | tr -d '\r' | head -n 1; }
win() { winepath -w "$1" 2>/dev/null; }

# A visible top-level X11 window of a devbench.exe process.
devbench_window_shown() {
  xdotool search --onlyvisible --classname devbench.exe >/dev/null 2>&1
}

failures=0
pass() { echo "e2e-windows: ok    $1"; }
fail() {
  echo "e2e-windows: FAIL  $1: $2"
  failures=$((failures + 1))
}

# The display, the prefix and the fonts. Wine's own fallbacks for the Windows fonts are Latin-only:
# these names go to a font with Chinese glyphs.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$display_fd" display_number
exec {display_fd}>&-
export DISPLAY=:$display_number
wineserver -p
wineboot -i </dev/null >/dev/null 2>&1
for font in Tahoma "Segoe UI" "Microsoft YaHei" SimSun; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "WenQuanYi Micro Hei" /f \
    >/dev/null 2>&1
done

# The simulator plays both services; the SDK's programs are the test recorder.
sim_state=$work/simulator
mkdir -p "$sim_state"
"$linux_build/bin/devbench-vendor-sim" --demo --state-dir "$sim_state" \
  --recorder "$build/bin/devbench-test-recorder.exe" >"$work/simulator.log" 2>&1 &
pids+=($!)
wait_for_file "$sim_state/ports" 30 || {
  echo "e2e-windows: the simulator did not start" >&2
  exit 1
}

# The services' addresses of the simulator whose state folder is $1 (default: the demo's).
service_lines() {
  local ports=${1:-$sim_state}/ports secure plain
  secure=https://127.0.0.1:$(awk '$1 == "https" { print $2 }' "$ports")
  plain=http://127.0.0.1:$(awk '$1 == "http" { print $2 }' "$ports")
  cat <<INI
login_url=$secure/oauth/token
query_developer_info_url=$secure/developer/info.do
check_sdk_update_url=$secure/sdk/getUpdateJson.do
upload_need_update_file_info_url=$secure/sdk/getDownloadInfoList.do
download_offline_package_url=$plain/sdk/getOfflineSetupInfo.do
vq_download_url=$plain/checkUpgrade.do?type=1&version=0.0.0.0
INI
}

# A case's own folders and configuration; extra lines go into [BASIC]. Sets $case_dir, $config.
# $services names the simulator's state folder (default: the demo's).
new_case() {
  case_dir=$work/cases/$1
  mkdir -p "$case_dir/appdata/tarnvale/sdk" "$case_dir/programs" "$case_dir/autostart"
  config=$case_dir/appdata/tarnvale/sdk/config.ini
  {
    echo "[BASIC]"
    service_lines "${services:-}"
    printf '%s\n' "${@:2}"
  } >"$config"
}

# Starts the installed devbench.exe of the current case in the background: sets $devbench_pid.
# Extra NAME=value words go into its environment.
start_devbench() {
  local settings=()
  while [ $# -gt 0 ] && [[ $1 == *=* ]]; do
    settings+=("$1")
    shift
  done
  env DEVBENCH_COMMON_APPDATA="$(win "$case_dir/appdata")" \
    DEVBENCH_PROGRAM_FILES="$(win "$case_dir/programs")" \
    DEVBENCH_AUTOSTART_DIR="$(win "$case_dir/autostart")" \
    CURL_CA_BUNDLE="$(win "$sim_state/ca.pem")" \
    DEVBENCH_RECORD_FILE="$(win "$case_dir/calls.log")" \
    "${settings[@]}" wine "$installed_exe" "$@" >>"$case_dir/devbench.log" 2>&1 &
  devbench_pid=$!
  devbench_pids+=("$devbench_pid")
}

# Ends every Windows program of the prefix but the Wine services.
devbench_pids=()
end_programs() {
  wine taskkill /f /im devbench.exe >/dev/null 2>&1 || true
  local pid
  for pid in "${devbench_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  devbench_pids=()
}

# --- The installer, both ways. ---
setup=$(find "$build" -maxdepth 1 -name 'devbench-setup-*.exe' | head -n 1)
local_appdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
program_files=$(winepath -u "$(wine cmd /c echo %ProgramW6432% 2>/dev/null | tr -d '\r')" 2>/dev/null)
start_menu=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)/Microsoft/Windows/Start\ Menu/Programs

wine "$setup" /S /AllUsers >"$work/setup-all.log" 2>&1
machine_exe=$program_files/devbench/devbench.exe
if [ -f "$machine_exe" ] && [ -f "$program_files/devbench/devbench-cli.exe" ] &&
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\devbench' \
    /v QuietUninstallString >/dev/null 2>&1; then
  wine "$program_files/devbench/uninstall-devbench.exe" /S >/dev/null 2>&1
  # The uninstaller copies itself away and goes on from there.
  for ((i = 0; i < 100; i++)); do
    [ -e "$machine_exe" ] || break
    sleep 0.1
  done
  if [ -e "$machine_exe" ] ||
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\devbench' \
      >/dev/null 2>&1; then
    fail "InstallForAllUsersAndUninstall" "the uninstaller left the program or its key"
  else
    pass "InstallForAllUsersAndUninstall"
  fi
else
  fail "InstallForAllUsersAndUninstall" "nothing installed in $program_files/devbench"
fi

# A folder of one's own choice for all users (below C:, where every user may add folders): one
# that is there already is refused, whatever it may hold; a new one is made for the administrators
# alone, which Wine keeps as a mode that gives other users nothing.
drive_c=$(winepath -u 'C:\')
mkdir -p "$drive_c/taken-devbench"
wine "$setup" /S /AllUsers '/D=C:\taken-devbench' >"$work/setup-taken.log" 2>&1
taken_status=$?
wine "$setup" /S /AllUsers '/D=C:\devbench-all' >"$work/setup-custom.log" 2>&1
if [ "$taken_status" = 0 ] || [ -e "$drive_c/taken-devbench/devbench.exe" ]; then
  fail "AllUsersCustomFolder" "an existing folder was taken (status $taken_status)"
elif [ ! -f "$drive_c/devbench-all/devbench.exe" ] ||
  [ $((0$(stat -c %a "$drive_c/devbench-all") & 7)) != 0 ]; then
  fail "AllUsersCustomFolder" "not installed, or others may use $drive_c/devbench-all"
else
  pass "AllUsersCustomFolder"
fi
wine "$drive_c/devbench-all/uninstall-devbench.exe" /S >/dev/null 2>&1 || true

wine "$setup" /S /CurrentUser >"$work/setup-user.log" 2>&1
installed_exe=$local_appdata/Programs/devbench/devbench.exe
if [ -f "$installed_exe" ] && [ -f "$start_menu/devbench.lnk" ] &&
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\devbench' \
    /v UninstallString >/dev/null 2>&1; then
  pass "InstallForThisUserSilently"
else
  fail "InstallForThisUserSilently" "no program, Start-menu entry or Apps entry"
  exit 1
fi

# --- The main window in the three languages. ---
languages=(zh-cn en zh-tw)
for index in 0 1 2; do
  name=MainWindowIn-${languages[index]}
  new_case "$name" "language_index=$index" "developer_id=0000000100000002"
  shot=$case_dir/main-window.png
  start_devbench DEVBENCH_SCREENSHOT="$(win "$shot")"
  if wait_for_file "$shot" 60; then
    pass "$name"
    [ -n "$screenshots" ] && cp "$shot" "$screenshots/windows-main-${languages[index]}.png"
  else
    fail "$name" "no screenshot of the main window"
  fi
  end_programs
done

# --- Sign-in, then an update through the update pages that hands over to the updater. ---
# A user's steps: sign in through the first-run guide's login dialog, check, update, and take the
# proposed installation folder.
sign_in_and_update=(
  "click btn_developer_login"
  "type edit_user_name dev1@example.com"
  "type edit_password Passw0rd!"
  "click btn_ok"
  "click btn_left_check_update"
  "click btn_right_check_update"
  "click btn_update_now"
  "click btn_ok"
)
new_case SignInAndUpdate
printf '%s\n' "${sign_in_and_update[@]}" >"$case_dir/steps"
start_devbench DEVBENCH_TEST_SCRIPT="$(win "$case_dir/steps")"
wait_exit "$devbench_pid" 180
if [ "$status" != 0 ]; then
  fail SignInAndUpdate "devbench ended with $status (expected 0 after the hand-over)"
elif ! grep -q "tool/devbench/devbench_updater.exe" "$case_dir/calls.log" 2>/dev/null; then
  fail SignInAndUpdate "the updater was not started"
elif [ -z "$(ini_value "$config" refresh_token)" ] || [ -z "$(ini_value "$config" sdk_version)" ]; then
  fail SignInAndUpdate "no sign-in or no installed version in config.ini"
elif [ ! -f "$(winepath -u "$(ini_value "$config" install_path)")/lib/kavrin_core.dll" ]; then
  fail SignInAndUpdate "the SDK's files are not installed"
else
  pass SignInAndUpdate
fi
end_programs

# --- An update without a new devbench ends on the success page, and the program goes on. ---
generated=$work/generated
"$linux_build/bin/devbench-vendor-sim" generate --files 40 --bytes 400000 --out "$generated" \
  >"$work/generate.log" 2>&1
services=$work/simulator-generated
mkdir -p "$services"
"$linux_build/bin/devbench-vendor-sim" --catalog "$generated" --state-dir "$services" \
  >"$work/simulator-generated.log" 2>&1 &
pids+=($!)
wait_for_file "$services/ports" 30
new_case UpdateEndsOnTheSuccessPage
# The end page's button says "取消" while the update runs and "返回" once it has ended.
printf '%s\n' "${sign_in_and_update[@]}" "wait btn_return_update_first_page_update_end 返回" \
  "click btn_return_update_first_page_update_end" "click btn_settings" "click ck_background_check" \
  "click btn_ok" >"$case_dir/steps"
start_devbench CURL_CA_BUNDLE="$(win "$services/ca.pem")" \
  DEVBENCH_TEST_SCRIPT="$(win "$case_dir/steps")"
# The settings' change comes after the end page's button.
for ((i = 0; i < 1800; i++)); do
  [ "$(ini_value "$config" enabled)" = 0 ] && break
  sleep 0.1
done
install_folder=$(winepath -u "$(ini_value "$config" install_path)" 2>/dev/null)
if [ "$(ini_value "$config" enabled)" != 0 ]; then
  fail UpdateEndsOnTheSuccessPage "the success page did not show"
elif ! kill -0 "$devbench_pid" 2>/dev/null; then
  fail UpdateEndsOnTheSuccessPage "devbench ended"
elif [ "$(ini_value "$config" sdk_version)" != 2.0.0.0 ] ||
  [ "$(find "$install_folder/data" -type f | wc -l)" != 40 ]; then
  fail UpdateEndsOnTheSuccessPage "the build is not installed in '$install_folder'"
else
  pass UpdateEndsOnTheSuccessPage
fi
end_programs
services=

# --- The offline import dialog, with a package the Linux devbench-cli fetched. ---
new_case OfflineImport "developer_id=0000000100000002"
package=$case_dir/package.zip
mkdir -p "$case_dir/cli/tarnvale/sdk"
{
  echo "[BASIC]"
  service_lines
} >"$case_dir/cli/tarnvale/sdk/config.ini"
printf 'Passw0rd!\n' | DEVBENCH_COMMON_APPDATA=$case_dir/cli CURL_CA_BUNDLE=$sim_state/ca.pem \
  "$linux_build/bin/devbench-cli" login dev1@example.com >"$case_dir/cli.log" 2>&1
DEVBENCH_COMMON_APPDATA=$case_dir/cli CURL_CA_BUNDLE=$sim_state/ca.pem \
  "$linux_build/bin/devbench-cli" offline-download "$package" >>"$case_dir/cli.log" 2>&1
cat >"$case_dir/steps" <<STEPS
click btn_mainmenu
menu 导入离线包
type edit_file_path $(win "$package")
click btn_start_import
click btn_ok
STEPS
start_devbench DEVBENCH_TEST_SCRIPT="$(win "$case_dir/steps")"
wait_exit "$devbench_pid" 180
if [ ! -s "$package" ]; then
  fail OfflineImport "devbench-cli fetched no package (see $case_dir/cli.log)"
elif [ "$status" != 0 ]; then
  fail OfflineImport "devbench ended with $status (expected 0 after the hand-over)"
elif [ -z "$(ini_value "$config" sdk_version)" ] ||
  ! grep -q "tool/devbench/devbench_updater.exe" "$case_dir/calls.log" 2>/dev/null; then
  fail OfflineImport "nothing imported, or the updater was not started"
else
  pass OfflineImport
fi
end_programs

# --- The settings: the hot key is stored and works, a new language restarts the program. ---
new_case Settings "developer_id=0000000100000002"
ready=$case_dir/ready
cat >"$case_dir/steps" <<'STEPS'
click btn_settings
key lb_main Down
key ht_open_tool_hot_key Ctrl+F9
click btn_hot_key_set
key lb_main Up
key cbx_lang Down
click btn_ok
STEPS
start_devbench DEVBENCH_TEST_SCRIPT="$(win "$case_dir/steps")" DEVBENCH_READY_FILE="$(win "$ready")"
first=$devbench_pid
# The steps are read by now; the restarted program, which inherits the environment, finds none.
wait_for_file "$ready" 60
rm -f "$ready" "$case_dir/steps"
wait_exit "$first" 120
if [ "$(ini_value "$config" openToolHotKey)" != "Ctrl+F9" ]; then
  fail Settings "openToolHotKey is '$(ini_value "$config" openToolHotKey)'"
elif [ "$status" != 0 ] || [ "$(ini_value "$config" language_index)" != 1 ]; then
  fail Settings "no restart in the new language (exit $status)"
elif ! wait_for_file "$ready" 60; then
  fail Settings "the restarted program did not come up"
else
  pass Settings
fi
end_programs

# --- A second start hands over to the first. ---
new_case SecondStart "developer_id=0000000100000002"
ready=$case_dir/ready
start_devbench DEVBENCH_READY_FILE="$(win "$ready")" -hide
first=$devbench_pid
if ! wait_for_file "$ready" 60 || devbench_window_shown; then
  fail SecondStart "the first instance did not start hidden"
else
  start_devbench
  wait_exit "$devbench_pid" 30
  for ((i = 0; i < 100; i++)); do
    devbench_window_shown && break
    sleep 0.1
  done
  if [ "$status" != 0 ]; then
    fail SecondStart "the second start ended with $status"
  elif ! kill -0 "$first" 2>/dev/null || ! devbench_window_shown; then
    fail SecondStart "the first instance did not show its window"
  else
    pass SecondStart
  fi
fi
end_programs

echo "e2e-windows: $failures failed"
[ "$failures" -eq 0 ]
