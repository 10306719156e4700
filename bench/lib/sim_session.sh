# Sourced by benchmark scripts: starts devbench-vendor-sim on free ports and writes a devbench
# configuration that points at it. Needs BUILD_DIR and work (a scratch folder); sets sim_state,
# https_port, http_port and config (the config.ini path), and stops the simulator on exit.

start_sim() {  # start_sim ARGS... (for example --catalog DIR)
  sim_state="$work/sim"
  mkdir -p "$sim_state"
  "$BUILD_DIR/bin/devbench-vendor-sim" --state-dir "$sim_state" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  trap stop_sim EXIT
  for _ in $(seq 500); do [ -f "$sim_state/ports" ] && break; sleep 0.02; done
  [ -f "$sim_state/ports" ] || { echo "the simulator did not start:" >&2; cat "$work/sim.out" >&2; exit 1; }
  https_port=$(awk '$1 == "https" { print $2 }' "$sim_state/ports")
  http_port=$(awk '$1 == "http" { print $2 }' "$sim_state/ports")
  export CURL_CA_BUNDLE="$sim_state/ca.pem"
  export DEVBENCH_COMMON_APPDATA="$work/appdata"
  config="$DEVBENCH_COMMON_APPDATA/tarnvale/sdk/config.ini"
  mkdir -p "$(dirname "$config")"
  local base="https://127.0.0.1:$https_port"
  printf '[BASIC]\r\nlogin_url=%s\r\nquery_developer_info_url=%s\r\ncheck_sdk_update_url=%s\r\nupload_need_update_file_info_url=%s\r\ndownload_offline_package_url=%s\r\n' \
    "$base/oauth/token" "$base/developer/info.do" "$base/sdk/getUpdateJson.do" \
    "$base/sdk/getDownloadInfoList.do" "http://127.0.0.1:$http_port/sdk/getOfflineSetupInfo.do" \
    >"$config"
}

# Runs at exit: the script's own on_exit function first, when it has one (for what it started
# beside the simulator), then the simulator stops and the scratch folder goes. The script runs
# under set -e, and wait reports the simulator's end by SIGTERM as a failure, which would stop
# here and leave the folder behind.
stop_sim() {
  if declare -F on_exit >/dev/null; then on_exit || true; fi
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}

# An access token for dev1@example.com, for reference pipelines that use the curl tool.
sim_token() {
  curl -s --cacert "$sim_state/ca.pem" \
    -H "Authorization: Basic QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH==" \
    --data 'grant_type=password&username=dev1%40example.com&password=Passw0rd%21' \
    "https://127.0.0.1:$https_port/oauth/token" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])'
}

now_ns() { date +%s%N; }
