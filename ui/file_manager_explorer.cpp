/*
 * Windows forms of the file manager calls: a file is selected in Explorer, and a folder is opened
 * by the desktop.
 */
#include "platform/explorer.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "ui/file_manager.h"

namespace devbench {

void ShowItemInFileManager(const std::filesystem::path& file) { platform::SelectInExplorer(file); }

void ShowFolderInFileManager(const std::filesystem::path& folder) {
  platform::OpenWithDesktop(platform::PathToUtf8(folder));
}

}  // namespace devbench
