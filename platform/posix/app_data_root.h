#pragma once

#include <filesystem>
#include <string>

namespace devbench::platform {

// The machine-wide data root is `system_root` when `system_root`/tarnvale exists and is writable
// or can be created; else `per_user_root`, and `note` (when given) says why in one line.
std::filesystem::path ChooseAppDataRoot(const std::filesystem::path& system_root,
                                        const std::filesystem::path& per_user_root,
                                        std::string* note);

}  // namespace devbench::platform
