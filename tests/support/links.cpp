#include "tests/support/links.h"

#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace devbench::test {

bool CanCreateLinks() {
  static const bool can = [] {
    const TempDir temp;
    std::error_code error;
    std::filesystem::create_directory(temp / "folder", error);
    std::filesystem::create_directory_symlink(temp / "folder", temp / "folder-link", error);
    if (error) return false;
    std::filesystem::create_symlink(temp / "missing", temp / "file-link", error);
    return !error;
  }();
  return can;
}

}  // namespace devbench::test
