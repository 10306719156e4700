#pragma once

#include <filesystem>
#include <system_error>

namespace devbench::platform {

// Makes `file` private (mode 0600, whatever the umask) before a library writes a secret into it,
// such as libcurl its session cookies: created empty when missing, tightened when it exists.
// libcurl rewrites an existing cookie file with the mode it has, so it stays private.
std::error_code MakeFilePrivate(const std::filesystem::path& file);

}  // namespace devbench::platform
