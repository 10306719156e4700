#include "platform/locked_file.h"

#include <windows.h>

#include "platform/win32/file_io.h"

namespace devbench::platform {
namespace {

HANDLE Handle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

LockedFile::~LockedFile() { Close(); }

bool LockedFile::Open(const std::filesystem::path& file) {
  Close();
  // Shared for reading only: a second open for writing, in this process or another, fails with a
  // sharing violation while we hold it. Appending needs no seek: every write goes to the end.
  const HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  file_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool LockedFile::Append(std::string_view bytes) {
  return IsOpen() && !WriteAll(Handle(file_), bytes);
}

void LockedFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(Handle(file_));
  file_ = kNoFile;
}

}  // namespace devbench::platform
