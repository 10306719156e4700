#include "platform/installed_file.h"

#include <windows.h>

#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {
namespace {

constexpr DWORD kBlockBytes = 256 * 1024;

}  // namespace

// Windows files carry no run bits: what may run is decided by the file's name and its access
// list, which the copy takes from the folder it lands in. Each copy is flushed through its own
// handle before it is closed: Windows has no flush of a whole volume that an ordinary user may
// call, and opening every file once more to flush it costs a name lookup and a scan by the
// virus scanner each.
std::error_code WriteInstalledCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& staged,
                                   const std::filesystem::path&, const WrittenBlock& written) {
  // Nobody may change the source while it is read.
  const UniqueHandle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) return LastError();
  // Nor open the copy while it is written: what the caller digests is what it holds.
  const UniqueHandle out(CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.valid()) return LastError();
  thread_local std::vector<char> block(kBlockBytes);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), block.data(), kBlockBytes, &got, nullptr)) return LastError();
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out.get(), block.data(), got, &put, nullptr)) return LastError();
    if (put != got) return std::make_error_code(std::errc::io_error);
    written(block.data(), got);
  }
  if (!FlushFileBuffers(out.get())) return LastError();
  return {};
}

// Within one folder: never copied across volumes, which would not be one step. A folder in the
// file's place is refused as "access denied"; only then is the name looked at, to say so.
std::error_code MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  const std::error_code error = LastError();
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return error;
}

std::error_code MarkRunnable(const std::filesystem::path&) { return {}; }

// WriteInstalledCopy wrote each copy through before it closed it.
std::error_code FlushFiles(const std::vector<std::filesystem::path>&) { return {}; }

// The installed files are flushed one by one here as they are written, never the download folder;
// the system's own lazy writing is all those need.
void StartWritingOut(std::FILE*) {}

}  // namespace devbench::platform
