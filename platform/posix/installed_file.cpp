#include "platform/installed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/fd_io.h"

namespace devbench::platform {
namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

std::error_code LastError() { return {errno, std::generic_category()}; }

// Only a hint: a failure leaves the data to the next flush, which still writes it.
void BeginWritingOut(int fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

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

}  // namespace

std::error_code WriteInstalledCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& staged,
                                   const std::filesystem::path& replaced,
                                   const WrittenBlock& written) {
  const Descriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return LastError();
  struct stat info {};
  if (fstat(in.get(), &info) != 0) return LastError();
  // A new file is made with its final mode; the umask applies as the file is created.
  mode_t mode = 0644 | (info.st_mode & 0111);
  struct stat old {};
  const bool keepsMode =
      !replaced.empty() && stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (keepsMode) mode = old.st_mode & 0777;
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = open(staged.c_str(), kCreate, mode);
  // Left by a copy that was stopped: it holds nothing that is kept.
  if (fd < 0 && errno == EEXIST && unlink(staged.c_str()) == 0)
    fd = open(staged.c_str(), kCreate, mode);
  Descriptor out(fd);
  if (out.get() < 0) return LastError();
  // The replaced file's mode, which the umask must not narrow.
  if (keepsMode && fchmod(out.get(), mode) != 0) return LastError();
  thread_local std::vector<char> block(kBlockBytes);
  // Read up to the size the file had when it was opened: the bytes are digested by the caller,
  // so a file that grows meanwhile is caught there, and the read that would only find the end
  // is saved.
  for (off_t copied = 0; copied < info.st_size;) {
    const ssize_t got = read(in.get(), block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastError();
    if (got == 0) break;
    if (const int error = WriteAll(out.get(), {block.data(), static_cast<std::size_t>(got)})) {
      return {error, std::generic_category()};
    }
    written(block.data(), static_cast<std::size_t>(got));
    copied += got;
  }
  // The disk may start on this copy while the next ones are made; FlushFiles then finds it done.
  BeginWritingOut(out.get());
  return out.Close();
}

std::error_code MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : LastError();
}

std::error_code MarkRunnable(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return LastError();
  const mode_t mode = (info.st_mode | 0111) & 0777 & ~CurrentUmask();
  return chmod(file.c_str(), mode) == 0 ? std::error_code() : LastError();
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

void StartWritingOut(std::FILE* file) { BeginWritingOut(fileno(file)); }

}  // namespace devbench::platform
