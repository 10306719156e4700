#pragma once

#include <filesystem>
#include <system_error>

namespace devbench::platform {

// Makes `file` private before a library writes a secret into it, such as libcurl its session
// cookies: created empty when missing, tightened when it exists. Private is mode 0600 whatever
// the umask on Linux; on Windows an access list for the user, SYSTEM and the administrators
// alone. libcurl rewrites an existing cookie file keeping what it has, so it stays private.
std::error_code MakeFilePrivate(const std::filesystem::path& file);

}  // namespace devbench::platform
