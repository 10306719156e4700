#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devbench::platform {

// Windows: the product version of the file's version resource (GetFileVersionInfoW), as
// "major.minor.build.revision"; nullopt for a missing file or one without a version resource.
//
// Linux: the "version" member of an ELF file's package-metadata note (.note.package: owner "FDO",
// type 0xcafe1a7e, a NUL-padded JSON object), looked for in the note sections and then in the note
// segments of a 32- or 64-bit little-endian ELF file. nullopt for a missing file, a file that is
// not such an ELF file, or one without such a note or with a "version" that is not a string.
// Every offset in the file is checked, so a damaged or hostile file only gives nullopt.
std::optional<std::string> ReadProductVersion(const std::filesystem::path& executable);

}  // namespace devbench::platform
