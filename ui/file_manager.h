#pragma once

#include <filesystem>

namespace devbench {

// Shows a file, selected in its folder, or a folder, in the desktop's file manager: Explorer on
// Windows ("explorer.exe /select, <file>"), the org.freedesktop.FileManager1 service on Linux,
// where the folder is opened instead when no file manager answers. Returns at once.
void ShowItemInFileManager(const std::filesystem::path& file);
void ShowFolderInFileManager(const std::filesystem::path& folder);

}  // namespace devbench
