#pragma once

#include <windows.h>

namespace devbench::platform {

// Whether a file with these attributes (GetFileAttributesW's) is a link to remove as it is and
// never to enter: any reparse point, whether it stands for a folder or a file. A name without
// attributes (INVALID_FILE_ATTRIBUTES) is none.
constexpr bool IsLinkAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace devbench::platform
