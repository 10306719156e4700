#include "tests/support/links.h"

#include <filesystem>
#include <system_error>

#include "tests/support/child_process.h"
#include "tests/support/environment.h"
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

bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  // Under Wine ln runs natively and is handed the Linux paths of both; what it says goes to a
  // folder of its own, away from the tree the test looks at.
  if (LinuxPathOf(link)) {
    const TempDir output;
    return RunProgram({"/bin/ln", "-s", target.string(), link.string()}, output / "ln.out") == 0 &&
           std::filesystem::exists(link);
  }
#endif
  std::error_code error;
  std::filesystem::create_directory_symlink(target, link, error);
  return !error;
}

}  // namespace devbench::test
