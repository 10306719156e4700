/*
 * Provides the desktop implementation of ToolLauncher as one shared instance whose calls each pass
 * straight to a platform or file-manager helper, with only Open moved onto a detached thread.
 */
#include "ui/tool_launcher.h"

#include <thread>

#include "platform/process.h"
#include "ui/file_manager.h"

namespace devbench {

namespace {

class DesktopLauncher : public ToolLauncher {
 public:
  platform::ToolStart StartProgram(const std::filesystem::path& program,
                                   const std::string& params) override {
    return platform::StartTool(program, params);
  }

  void Open(const std::string& target) override {
    // OpenWithDesktop waits for xdg-open, which may wait for the program it starts.
    std::thread([target] { platform::OpenWithDesktop(target); }).detach();
  }

  void ShowFolder(const std::filesystem::path& folder) override { ShowFolderInFileManager(folder); }

  void ShowItem(const std::filesystem::path& file) override { ShowItemInFileManager(file); }
};

}  // namespace

ToolLauncher& DesktopToolLauncher() {
  // A function-local static: it is built on the first call, and every caller gets the same object.
  static DesktopLauncher launcher;
  return launcher;
}

}  // namespace devbench
