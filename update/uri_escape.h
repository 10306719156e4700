#pragma once

#include <string>

namespace devbench {

// Percent-escapes every path segment after "scheme://host/" (every byte other than A-Z, a-z,
// 0-9, "-", ".", "_" and "~"), so names with blanks, "?" or non-ASCII letters fetch the right
// file. An address without a path gives the empty text.
std::string EscapeUriPath(const std::string& uri);

}  // namespace devbench
