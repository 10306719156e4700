#!/usr/bin/env bash
# summary: 8 developers update a 2,000-file SDK through one team mirror (nginx) against 8 updating straight from the vendor over a 20 MB/s link
# Run through scripts/bench (BUILD_DIR is a Release build). The simulator's link is capped at
# 20 MB/s, as a company's internet link would be; nginx serves the mirror folder on loopback
# without a cap. Build 2.0.0.1 of a synthetic 2,000-file / 450 MB SDK differs from 2.0.0.0 in
# 5 % of its files. Every developer has 2.0.0.0 installed; the mirror holds 2.0.0.0 already.
#
# Through the mirror: one `devbench-cli mirror sync`, then the 8 developers update at once with
# [DOWNLOAD] mirror_url pointing at nginx. The reference, in the same run: 8 other developers
# with the same installation update at once straight from the vendor. vendor_ratio is the file
# bytes the vendor sent for the mirror's way (sync and developers together, as its request log
# counts them) over one build's changed bytes: 1.0 means the team cost the vendor's link one
# download. mirror_s and direct_s are the wall time from the first start to the last developer's
# end (the sync included); peak_mb the largest resident memory of any of those programs.
set -euo pipefail
: "${BUILD_DIR:?set BUILD_DIR to a Release build directory}"
work=$(mktemp -d)
source "$(dirname "$0")/lib/sim_session.sh"
source "$(dirname "$0")/lib/two_builds.sh"

# The old build's uninstaller, which each update runs, goes to the tests' stand-in for Wine: the
# figures are the downloads' and the copies', not those of sixteen Wine starts.
PATH="$(cd "$(dirname "$0")/.." && pwd)/tools/test-recorder/wine-stand-in:$PATH"

clients=8
rate_kbps=160000  # 20 MB/s
cli="$BUILD_DIR/bin/devbench-cli"
bench="$BUILD_DIR/bench/devbench_update_bench"

catalog="$work/catalog"
make_two_builds "$catalog" 20

# Set up without a cap: one developer installs 2.0.0.0, the mirror gets 2.0.0.0.
start_sim --catalog "$catalog" --offer-version 2.0.0.0

# nginx as an ordinary process with a configuration of its own, serving the mirror folder.
mirror="$work/mirror"
mkdir -p "$mirror" "$work/nginx"
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  server { listen 127.0.0.1:$nginx_port; root $mirror; }
}
EOF
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
on_exit() { kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null; }
for _ in $(seq 500); do (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break; sleep 0.02; done
printf 'Passw0rd!\n' | "$cli" login dev1@example.com >/dev/null
"$cli" mirror sync "$mirror" >/dev/null
mkdir -p "$work/base"
cp "$config" "$work/base/config.ini"
"$bench" "$work/base/config.ini" "$work/base/install/" 2.0.0.0 silent >/dev/null

# Each developer: the installation as hard links (an update renames new files over the old ones,
# so no copy shares a changed file), a configuration of its own and its own download folder.
make_client() {  # make_client DIR [MIRROR_URL]
  mkdir -p "$1"
  cp -al "$work/base/install" "$1/install"
  cp "$work/base/config.ini" "$1/config.ini"
  if [ $# -ge 2 ]; then
    sed -i "s|^mirror_url=[^\r]*|mirror_url=$2|" "$1/config.ini"
    grep -q "^mirror_url=$2" "$1/config.ini" || { echo "team-update: mirror_url not set" >&2; exit 1; }
  fi
}
for i in $(seq "$clients"); do
  make_client "$work/mirrored/$i" "http://127.0.0.1:$nginx_port/"
  make_client "$work/direct/$i"
done
sync

curl -sf -o /dev/null -X POST --data "{\"offer_version\":\"2.0.0.1\",\"rate_kbps\":$rate_kbps}" \
  "http://127.0.0.1:$http_port/__sim/settings"
vendor_bytes() {  # the file bytes the vendor sent from log line FROM on
  python3 - "$sim_state/requests.jsonl" "$1" <<'PY'
import json, sys, time
for _ in range(500):
    lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()][int(sys.argv[2]):]
    if all(l["finished"] is not None for l in lines):
        break
    time.sleep(0.02)
print(sum(l["sent_bytes"] or 0 for l in lines if l["route"] == "files"))
PY
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

# The clients of one way, all at once; prints the largest peak_mb among them.
run_clients() {  # run_clients WAY
  local pids=() i
  for i in $(seq "$clients"); do
    "$bench" "$work/$1/$i/config.ini" "$work/$1/$i/install/" 2.0.0.0 silent >"$work/$1/$i/result" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  cat "$work/$1"/*/result | sed -n 's/.*peak_mb=\([0-9.]*\).*/\1/p' | sort -g | tail -1
}

from=$(wc -l <"$sim_state/requests.jsonl")
start=$(now_ns)
# The sync's peak resident memory, as the system counted it for the child (KiB).
python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[2:], stdout=open(sys.argv[1], "w"), check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
  "$work/sync.out" "$cli" mirror sync "$mirror" >"$work/sync.rss"
synced=$(now_ns)
mirror_peak=$(run_clients mirrored)
mirror_end=$(now_ns)
mirror_vendor=$(vendor_bytes "$from")
sync_peak=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/sync.rss")

from=$(wc -l <"$sim_state/requests.jsonl")
start_direct=$(now_ns)
direct_peak=$(run_clients direct)
direct_end=$(now_ns)
direct_vendor=$(vendor_bytes "$from")

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }
mirror_s=$(seconds "$start" "$mirror_end")
direct_s=$(seconds "$start_direct" "$direct_end")
peak_mb=$(printf '%s\n' "$sync_peak" "$mirror_peak" "$direct_peak" | sort -g | tail -1)
echo "SDK: 2000 files, 450 MB; 2.0.0.0 -> 2.0.0.1 changes $(grep -c . <<<"$changed") files, $changed_bytes bytes"
echo "link: the vendor at $((rate_kbps / 8000)) MB/s, nginx on loopback uncapped; $clients developers each way"
echo "through the mirror: sync $(seconds "$start" "$synced") s ($(sed -n 's/.*新取得\([0-9]*\)个.*/\1/p' "$work/sync.out") files fetched)," \
  "then $clients updates $(seconds "$synced" "$mirror_end") s; the vendor sent $mirror_vendor bytes; peak $sync_peak MB (sync), $mirror_peak MB (update)"
echo "reference, straight from the vendor: $clients updates $direct_s s; the vendor sent $direct_vendor bytes; peak $direct_peak MB"
awk -v v="$mirror_vendor" -v c="$changed_bytes" -v m="$mirror_s" -v d="$direct_s" -v p="$peak_mb" \
  'BEGIN { printf "team-update vendor_ratio=%.3f mirror_s=%s direct_s=%s peak_mb=%s\n", v / c, m, d, p }'
