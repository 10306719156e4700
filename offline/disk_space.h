#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace devbench {

// The bytes that may still be written on the file system holding `folder`, or nullopt when the
// system cannot tell (then nothing is refused for want of room).
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder);

// A size for the user, such as "12.5 MB".
std::string MegabytesText(std::uint64_t bytes);

// What the user is told when `needed` bytes do not fit into the `available` ones, translated.
std::string NoRoomText(std::uint64_t needed, std::uint64_t available);

}  // namespace devbench
