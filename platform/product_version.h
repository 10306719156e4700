#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devbench::platform {

// The "version" member of an ELF file's package-metadata note (.note.package, JSON). nullopt for a
// missing file, a file that is not ELF, or one without such a note.
std::optional<std::string> ReadProductVersion(const std::filesystem::path& executable);

}  // namespace devbench::platform
