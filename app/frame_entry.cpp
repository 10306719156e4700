/*
 * Splits main's arguments into words and takes one path: replace-and-launch, a terminal switch
 * answered with result 0, or the normal start.
 */
#include "app/frame_entry.h"

#include "app/replace_and_launch.h"
#include "app/startup.h"
#include "app/terminal_switches.h"
#include "core/command_line.h"
#include "platform/command_line.h"

int DevbenchFrameMain(int argc, char** argv) {
  const std::vector<std::string> words = devbench::SplitCommandLine(
      devbench::CommandLineText(devbench::platform::CommandLineArguments(argc, argv)));
  if (devbench::ChooseStartMode(words) == devbench::StartMode::ReplaceAndLaunch) {
    return devbench::RunReplaceAndLaunch(words);
  }
  if (devbench::AnswerTerminalSwitches(devbench::ReadStartSwitches(words))) return 0;
  // With no argv[0], the normal start is given "devbench" in its place.
  return devbench::RunNormalStart(words, argc > 0 ? argv[0] : "devbench");
}
