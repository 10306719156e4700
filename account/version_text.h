#pragma once

#include <string>
#include <string_view>

namespace devbench {

// What --version prints: the program's version, the commit it was built from and the versions
// of the libraries that carry its requests (libcurl, OpenSSL), one to a line, each line ended.
std::string VersionText(std::string_view program);

}  // namespace devbench
