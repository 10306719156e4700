#pragma once

#include <filesystem>
#include <system_error>

namespace devbench::platform {

// Whether `path` itself is a link: something a removal takes away as it is and never enters, so
// that it stays inside its own tree. Linux: a symbolic link. Windows: any reparse point (a
// symbolic link, a junction, a mount point), which the C++ library cannot tell: mingw's
// symlink_status looks through it at what it points to.
bool IsLink(const std::filesystem::path& path);

// Removes the link `path` itself, never what it points to. The system's reason when it could not.
std::error_code RemoveLink(const std::filesystem::path& path);

}  // namespace devbench::platform
