# Sourced by benchmark scripts: counts the system calls of one run of a program, all its threads
# and children included (strace -f -c), per file it handles. Cheap name lookups and opens on Linux
# are round trips to the server under Wine and inspections by a scanner on Windows, so the count
# shows what the per-file work costs there.

# syscalls_field FILES COMMAND... prints "syscalls_per_file=N" for the benchmark's last line, or
# nothing when strace is not installed (a note on standard error says so). The command's own
# output goes to the file named by $syscall_out when set, else nowhere; strace's table is kept in
# the file named by $syscall_table when set.
syscalls_field() {
  local files=$1
  shift
  if ! command -v strace >/dev/null; then
    echo "syscalls_per_file: not counted, strace is not installed" >&2
    return 0
  fi
  local summary
  summary=$(mktemp)
  strace -f -c -o "$summary" "$@" >"${syscall_out:-/dev/null}"
  # The summary's last line: "100.00 seconds usecs/call calls errors total".
  awk -v files="$files" '$NF == "total" { printf "syscalls_per_file=%.1f", $4 / files }' "$summary"
  # The whole table, for a look at which calls they are.
  if [ -n "${syscall_table:-}" ]; then cp "$summary" "$syscall_table"; fi
  rm -f "$summary"
}
