#include "app/replace_and_launch.h"
#include "app/startup.h"
#include "core/command_line.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = devbench::SplitCommandLine(
      devbench::CommandLineText(devbench::platform::CommandLineArguments(argc, argv)));
  if (devbench::ChooseStartMode(words) == devbench::StartMode::ReplaceAndLaunch) {
    return devbench::RunReplaceAndLaunch(words);
  }
  return devbench::RunNormalStart(words, argc > 0 ? argv[0] : "devbench");
}
