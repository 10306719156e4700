#pragma once

#include <windows.h>

#include <string_view>

#include "platform/console_text.h"

namespace devbench::platform {

// Writes UTF-8 `text` to `handle`: a console in UTF-16 through WriteConsoleW, anything else (a
// pipe, a file) as bytes in `encoding`. False when it could not be written.
bool WriteTextToHandle(HANDLE handle, std::string_view text, PipeEncoding encoding);

}  // namespace devbench::platform
