#include "platform/atomic_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "platform/posix/replace_file.h"

namespace devbench::platform {
namespace {

// Temporary files are named ".<name>.<pid>.<n>.tmp", unique per process and write, so that two
// writers never share one.
std::string TempPrefix(const std::filesystem::path& file) {
  return "." + file.filename().string() + ".";
}

constexpr std::string_view kTempSuffix = ".tmp";

std::optional<unsigned long> Number(std::string_view text) {
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The writer's process id when `name` is one of `file`'s temporaries.
std::optional<pid_t> TempWriter(std::string_view name, const std::filesystem::path& file) {
  const std::string prefix = TempPrefix(file);
  if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTempSuffix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || !Number(name.substr(dot + 1))) return std::nullopt;
  const std::optional<unsigned long> pid = Number(name.substr(0, dot));
  if (!pid || *pid == 0 || *pid > static_cast<unsigned long>(INT32_MAX)) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// A writer killed between creating its temporary file and the rename leaves the file behind for
// good. Those of this file whose process no longer runs are removed; a live writer's stay.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::optional<pid_t> writer = TempWriter(item.path().filename().string(), file);
    if (!writer || *writer == getpid()) continue;
    if (kill(*writer, 0) != 0 && errno == ESRCH) unlink(item.path().c_str());
  }
}

}  // namespace

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access) {
  RemoveStaleTemporaries(file);
  static std::atomic<unsigned> counter{0};
  const std::string temp_name = TempPrefix(file) + std::to_string(getpid()) + "." +
                                std::to_string(counter++) + std::string(kTempSuffix);
  const bool secret = access == FileAccess::kPrivate;
  return {ReplaceFile(file, file.parent_path() / temp_name, bytes, secret ? 0600 : 0666, secret),
          std::generic_category()};
}

}  // namespace devbench::platform
