/*
 * Turns a manifest entry's folder and file name into a path under a base folder, refusing anything
 * that would land outside it. Both parts are screened for NUL bytes, drive letters and a leading
 * slash, then joined and resolved lexically; the result counts only when, taken relative to the
 * base, it neither climbs out nor is the base itself.
 */
#include "update/entry_path.h"

#include <algorithm>
#include <cctype>

#include "platform/path_text.h"

namespace devbench {
namespace {

bool HasDriveLetter(const std::string& part) {
  return part.size() >= 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':';
}

std::string WithForwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::optional<std::filesystem::path> ComposeEntryPath(const std::filesystem::path& base,
                                                      const std::string& path,
                                                      const std::string& name) {
  const std::string folder = WithForwardSlashes(path);
  const std::string file = WithForwardSlashes(name);
  // Backslashes are already forward slashes here, so "\x" is caught as a leading slash.
  for (const std::string* part : {&folder, &file}) {
    if (part->find('\0') != std::string::npos || HasDriveLetter(*part)) return std::nullopt;
    if (!part->empty() && part->front() == '/') return std::nullopt;
  }
  if (file.empty()) return std::nullopt;

  const std::filesystem::path root = base.lexically_normal();
  const std::filesystem::path composed =
      (root / platform::PathFromUtf8(folder) / platform::PathFromUtf8(file)).lexically_normal();
  const std::filesystem::path inside = composed.lexically_relative(root);
  // Base "/a", path "b/../..", name "c" composes "/c", which is "../c" relative to "/a" and is
  // refused; a result equal to the base gives ".".
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  if (!composed.has_filename()) return std::nullopt;  // "." or a trailing separator: no file
  return composed;
}

}  // namespace devbench
