#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace devbench::platform {

// Appends the whole content of `file` to `bytes`. A file that is not there (nor its folder) gives
// std::errc::no_such_file_or_directory, whatever the system calls it; any other failure the
// system's reason.
std::error_code ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace devbench::platform
