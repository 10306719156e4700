#include "platform/path_text.h"
#include "platform/process.h"
#include "ui/file_manager.h"

namespace devbench {

// Explorer splits its own command line: the path after "/select," is taken whole, unquoted.
void ShowItemInFileManager(const std::filesystem::path& file) {
  platform::StartProgram("explorer.exe", "/select, " + platform::PathToUtf8(file));
}

void ShowFolderInFileManager(const std::filesystem::path& folder) {
  platform::OpenWithDesktop(platform::PathToUtf8(folder));
}

}  // namespace devbench
