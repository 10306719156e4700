#include "offline/unique_path.h"

#include <string>
#include <system_error>

#include "platform/folders.h"

namespace devbench {
namespace {

// Past this many copies we stop looking and let the caller overwrite the plain name.
constexpr int kMaxCopies = 9999;

bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  // A dangling link still occupies the name.
  return std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::filesystem::path MakeUniquePath(const std::filesystem::path& file) {
  if (!Exists(file)) return file;
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  for (int copy = 2; copy <= kMaxCopies; ++copy) {
    std::filesystem::path candidate = file;
    candidate.replace_filename(stem + " (" + std::to_string(copy) + ")" + extension);
    if (!Exists(candidate)) return candidate;
  }
  return file;
}

std::filesystem::path DefaultPackagePath() {
  const std::filesystem::path desktop = platform::DesktopFolder();
  std::error_code ignored;
  std::filesystem::create_directories(desktop, ignored);
  return MakeUniquePath(desktop / kPackageFileName);
}

std::filesystem::path PackagePathInFolder(const std::filesystem::path& folder) {
  // "a/b/" and "a/b" name the same folder; the root keeps its one separator.
  std::filesystem::path named = folder;
  while (!named.has_filename() && named.has_relative_path()) named = named.parent_path();
  return MakeUniquePath(named / kPackageFileName).lexically_normal();
}

}  // namespace devbench
