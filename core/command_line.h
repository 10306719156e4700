#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devbench {

// The command line as one text: the arguments (without the program name) joined by single spaces.
// Splitting that text again at spaces gives the words the program acts on, so an argument that
// holds a space (a quoted path) becomes several words, and quote characters that reached us stay
// ordinary characters.
std::string CommandLineText(const std::vector<std::string>& arguments);

// The only separator is the space character: runs of spaces count as one, leading and trailing
// ones are dropped, tabs and quotes are word characters. An empty or all-space text gives no
// words.
std::vector<std::string> SplitCommandLine(std::string_view text);

enum class StartMode {
  ReplaceAndLaunch,  // exactly three words, whatever they are
  Normal,
};
StartMode ChooseStartMode(const std::vector<std::string>& words);

// The message a start after an update or an offline import shows before anything else.
enum class StartNotice { None, Updated, Imported };

// What the switches of a normal start ask for. Each switch is a whole word, compared exactly and
// case-sensitively; other words are ignored. "/update" wins over "/import".
struct StartSwitches {
  bool hide = false;
  StartNotice notice = StartNotice::None;
  // "--help" or "-h", "--version": answered on standard output, and nothing starts.
  bool help = false;
  bool version = false;
};
StartSwitches ReadStartSwitches(const std::vector<std::string>& words);

// Whether a running instance can take this start over: a normal start that asks for neither
// "--help" nor "--version". Its other switches count only for a first instance.
bool MayHandOver(const std::vector<std::string>& words);

}  // namespace devbench
