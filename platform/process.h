#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devbench::platform {

// The parameter text is split at blanks into arguments, as the programs we start expect. A
// program without its run bit is run with /bin/sh. The child inherits no lock of ours.

// Starts a program and does not wait for it. False when it could not be started.
bool StartProgram(const std::filesystem::path& program, const std::string& params);

// Starts a program and waits for its end. Its exit status, or nullopt when it could not be
// started or did not end normally.
std::optional<int> RunProgramAndWait(const std::filesystem::path& program,
                                     const std::string& params);

// Opens a document, folder or web address with the desktop's handler (xdg-open). True only when
// the handler reported success.
bool OpenWithDesktop(const std::string& target);

}  // namespace devbench::platform
