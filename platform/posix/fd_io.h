#pragma once

#include <string>
#include <string_view>

namespace devbench::platform {

// Writes every byte, going on after interruptions and short writes. Returns 0 or the errno of the
// failed write. Only write(2) is called, so signal handlers may use it.
int WriteAll(int fd, std::string_view bytes);

// Appends everything up to the end of the file to `bytes`; false on a read error.
bool ReadAll(int fd, std::string& bytes);

}  // namespace devbench::platform
