// The devbench launcher on Linux. A second start only asks the running instance to show its
// window, and it does so before anything of the program is loaded: the module with the window
// toolkit, libcurl and OpenSSL costs more to load than the whole hand-over. Every other start
// loads that module from its one place beside the launcher and runs its entry.
#include <string>
#include <vector>

#include "app/frame_entry.h"
#include "app/hand_over.h"
#include "core/command_line.h"
#include "platform/command_line.h"
#include "platform/console_text.h"
#include "platform/folders.h"
#include "platform/program_module.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = devbench::SplitCommandLine(
      devbench::CommandLineText(devbench::platform::CommandLineArguments(argc, argv)));
  if (devbench::MayHandOver(words) && devbench::AskRunningInstanceToShow()) return 0;

  // Relative to the launcher's own file (symbolic links resolved), in a build folder as in an
  // installation: bin/devbench and lib/devbench/devbench-frame.so.
  const std::filesystem::path module =
      (devbench::platform::ExecutablePath().parent_path() / DEVBENCH_FRAME_MODULE)
          .lexically_normal();
  std::string failure;
  const devbench::platform::ModuleEntry entry =
      devbench::platform::LoadModuleEntry(module, devbench::kFrameEntryName, failure);
  if (entry == nullptr) {
    devbench::platform::WriteStandardText(devbench::platform::StandardStream::kError,
                                          "devbench: " + failure + "\n");
    return 1;
  }
  return entry(argc, argv);
}
