/*
 * Reports the free space of a folder's file system and writes byte counts as megabyte text for the
 * translated no-room message.
 */
#include "offline/disk_space.h"

#include <cstdio>

#include "core/translator.h"

namespace devbench {

std::string MegabytesText(std::uint64_t bytes) {
  char text[32];
  // Megabytes of 1024 × 1024 bytes with one decimal: 13107200 bytes give "12.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  if (ec) return std::nullopt;
  return space.available;
}

std::string NoRoomText(std::uint64_t needed, std::uint64_t available) {
  return FormatText(Tr("磁盘空间不足：需要%s，可用%s"),
                    {MegabytesText(needed), MegabytesText(available)});
}

}  // namespace devbench
