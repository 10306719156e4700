#pragma once

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace devbench {

// How the main window starts tools and opens documents, folders and web pages. Every start is
// fire-and-forget: a failure is silent, as the user sees nothing happen either way, except that a
// Windows program on a system without Wine is reported, as the user could mend that.
class ToolLauncher {
 public:
  virtual ~ToolLauncher() = default;
  virtual platform::ToolStart StartProgram(const std::filesystem::path& program,
                                           const std::string& params) = 0;
  // A document, folder or web address, opened by the desktop's handler.
  virtual void Open(const std::string& target) = 0;
  // A folder shown in the file manager.
  virtual void ShowFolder(const std::filesystem::path& folder) = 0;
  // A file shown, selected, in its folder in the file manager.
  virtual void ShowItem(const std::filesystem::path& file) = 0;
};

// The desktop's: platform::StartTool; xdg-open on a thread of its own, so a slow handler never
// stalls the window; the file manager of ShowItemInFileManager and ShowFolderInFileManager.
ToolLauncher& DesktopToolLauncher();

}  // namespace devbench
