#include "platform/file_system.h"

#include <windows.h>

#include "platform/path_equality.h"

namespace devbench::platform {
namespace {

// The root of the volume `path` lies on ("C:\", or the folder a volume is mounted on); empty
// when the system cannot say.
std::wstring VolumeRoot(const std::filesystem::path& path) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return {};
  return root;
}

}  // namespace

bool OnSameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (!std::filesystem::exists(a, ec) || !std::filesystem::exists(b, ec)) return false;
  const std::wstring first = VolumeRoot(a);
  return !first.empty() && SamePath(first, VolumeRoot(b));
}

}  // namespace devbench::platform
