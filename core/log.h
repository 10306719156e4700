#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace devbench {

// The support log: one file per local day, <base>_YYYY_MM_DD.txt in <app data>/tarnvale/sdk/log/,
// lines "[Y/MM/DD hh:mm:ss] " + message + CR LF in UTF-8. Any thread may write; failures are
// silent and lose the line.

// Sets the log folder and the base name (the executable's name without extension) and creates
// the folders. Called once, early, before any worker thread exists.
void InitLog();
// For tests and tools that keep their log elsewhere.
void InitLog(const std::filesystem::path& folder, const std::string& baseName);

// Appends one line. `message` is the text as it should appear, already formatted.
void WriteLog(const std::string& message);
// The same with the system's reason for a failure appended ("No space left on device"), when
// there is one: the user's text names the file, the log says why.
void WriteLog(const std::string& message, const std::error_code& reason);

// Closes the open file; the process-exit path calls it after the configuration was saved.
void CloseLog();

}  // namespace devbench
