#pragma once

#include <filesystem>
#include <string>

namespace devbench {

// The product version stamped into an executable, such as "2.2.0.34966"; "x.x.x.x" for a missing
// file or one without a version.
std::string GetProductVersionText(const std::filesystem::path& executable);

}  // namespace devbench
