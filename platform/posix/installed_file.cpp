#include "platform/installed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace devbench::platform {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Read from /proc: umask() itself would change the mask for every thread while it is asked.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0)
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

std::error_code ChangeMode(const std::filesystem::path& file, mode_t mode) {
  return chmod(file.c_str(), mode) == 0 ? std::error_code() : LastError();
}

}  // namespace

std::error_code SetInstalledFileMode(const std::filesystem::path& staged,
                                     const std::filesystem::path& source,
                                     const std::filesystem::path& replaced) {
  struct stat info {};
  if (stat(replaced.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return ChangeMode(staged, info.st_mode & 0777);
  }
  if (stat(source.c_str(), &info) != 0) return LastError();
  return ChangeMode(staged, (0644 | (info.st_mode & 0111)) & ~CurrentUmask());
}

std::error_code MarkRunnable(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return LastError();
  return ChangeMode(file, (info.st_mode | 0111) & 0777 & ~CurrentUmask());
}

std::error_code FlushFiles(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return {};
  // One syncfs writes out the whole file system the installation lives on, which costs far less
  // than an fsync per file over thousands of them.
  const int fd = open(files.front().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const std::error_code error = syncfs(fd) == 0 ? std::error_code() : LastError();
  close(fd);
  return error;
}

// Only a hint: a failure leaves the data to the next flush, which still writes it.
void StartWritingOut(std::FILE* file) {
  sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace devbench::platform
