# shellcheck shell=bash
# Shared by the scripts that build Windows libraries from Debian's source packages into the
# dependency cache: installs the host packages they need, adds deb-src twins of the machine's apt
# sources, fetches a pinned source package, and keeps a build's work folder and log. Sourced, not
# run.

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# install_host_packages PACKAGE... : installs those missing, and makes source packages fetchable
# from the mirrors and suites the machine installs from (every Debian deb822 entry gets a deb-src
# twin).
install_host_packages() {
  local missing=() pkg update=false
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  local src_list=/etc/apt/sources.list.d/devbench-deb-src.sources
  if [ ! -f "$src_list" ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*\/debian(-security)?\/?(\n|$)/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/*.sources >"/tmp/devbench-deb-src.$$"
    "${as_root[@]}" install -m 644 "/tmp/devbench-deb-src.$$" "$src_list"
    rm -f "/tmp/devbench-deb-src.$$"
    update=true
  fi
  if $update || ((${#missing[@]})); then
    "${as_root[@]}" apt-get update -qq
  fi
  if ((${#missing[@]})); then
    echo "installing ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

# fetch_source VERSIONS_FILE NAME WORK LOG : unpacks NAME at its pinned version under WORK and
# prints the unpacked folder.
fetch_source() {
  local versions_file=$1 name=$2 work=$3 log=$4 version
  version=$(sed -n "s/^$name=//p" "$versions_file")
  mkdir "$work/$name"
  (cd "$work/$name" && apt-get source -qq --only-source "$name=$version" >>"$log" 2>&1)
  find "$work/$name" -mindepth 1 -maxdepth 1 -type d
}

# begin_cache_build TOOL CACHE PREFIX LOG : makes the cache folder CACHE and a work folder in it
# ($work) for a build installing into PREFIX, starts the log LOG ($log), and on exit removes the
# work folder and, after a failure, shows the end of the log.
begin_cache_build() {
  cache_tool=$1
  "${as_root[@]}" mkdir -p "$2"
  [ -w "$2" ] || "${as_root[@]}" chown "$(id -u):$(id -g)" "$2"
  work=$(mktemp -d "$2/build.XXXXXX")
  log=$4
  : >"$log"
  trap end_cache_build EXIT
  echo "$cache_tool: building into $3 (log: $log)" >&2
}

end_cache_build() {
  local status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "$cache_tool: failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
  fi
}
