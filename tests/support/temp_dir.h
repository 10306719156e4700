/*
 * Test file helpers. TempDir makes a uniquely named folder under the system's temporary folder,
 * open to its owner only, and deletes it with its contents when destroyed. ReadFileBytes and
 * WriteFileBytes move whole files in binary mode.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace devbench::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  // A random name that no other folder has: creating it fails when one does.
  TempDir() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("devbench-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    // replace leaves read, write and execute for the owner and no rights for group or others.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  ~TempDir() {
    std::error_code ignored;
    // Owner rights are added back first, so that remove_all can still delete a folder whose rights
    // a test took away; errors are ignored because a destructor cannot report them.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// A missing or unreadable file gives an empty string.
inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  // Creates any missing parent folders; trunc replaces earlier content.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace devbench::test
