/*
 * Names temporary files beside a target file as ".<name>.<pid>.<n>.tmp", and removes such files
 * whose writing process has ended. NewTempFile joins this process's id with a counter shared by
 * all threads. RemoveStaleTemporaries parses each folder entry's name back through TempWriter and
 * deletes the file only when another process wrote it and ProcessHasEnded reports that process
 * gone.
 */
#include "platform/common/temp_files.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "platform/common/process_id.h"

namespace devbench::platform {
namespace {

// Names are built and taken apart in the system's own characters (UTF-16 on Windows), so that
// any file name survives.
using Native = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<Native::value_type>;

Native Prefix(const std::filesystem::path& file) {
  Native prefix(1, '.');
  prefix += file.filename().native();
  prefix += '.';
  return prefix;
}

Native Suffix() { return std::filesystem::path(".tmp").native(); }

Native Digits(std::uint64_t value) { return std::filesystem::path(std::to_string(value)).native(); }

std::optional<std::uint64_t> Number(NativeView text) {
  // Nineteen digits at most keeps the value from wrapping, since 9999999999999999999 is below
  // 2^64.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const auto c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The writer's process id when `name` is one of `file`'s temporaries.
std::optional<std::uint64_t> TempWriter(NativeView name, const std::filesystem::path& file) {
  const Native prefix = Prefix(file);
  const Native suffix = Suffix();
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(suffix.size());
  const std::size_t dot = name.find('.');
  // For file a.txt, the name ".a.txt.42.7.tmp" is cut to "42.7" and split at its first dot into
  // pid 42 and counter 7; both parts must be numbers.
  if (dot == NativeView::npos || !Number(name.substr(dot + 1))) return std::nullopt;
  const std::optional<std::uint64_t> pid = Number(name.substr(0, dot));
  // Pid 0 and ids beyond the int32 range are not taken as writers, so such files are never
  // removed.
  if (!pid || *pid == 0 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return pid;
}

}  // namespace

std::filesystem::path NewTempFile(const std::filesystem::path& file) {
  // The post-increment on the atomic gives each call its own n, even when threads call at once.
  static std::atomic<std::uint64_t> counter{0};
  Native name = Prefix(file);
  name += Digits(OwnProcessId());
  name += '.';
  name += Digits(counter++);
  name += Suffix();
  return file.parent_path() / name;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent, so the working folder is scanned instead.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::optional<std::uint64_t> writer = TempWriter(item.path().filename().native(), file);
    // This process's own temporaries may still be in use, so they are kept.
    if (!writer || *writer == OwnProcessId()) continue;
    if (ProcessHasEnded(*writer)) std::filesystem::remove(item.path(), ec);
  }
}

}  // namespace devbench::platform
