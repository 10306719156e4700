/*
 * Turns the program's arguments into words and reads from them what kind of start is wanted.
 * ChooseStartMode decides by word count alone, and ReadStartSwitches looks for whole-word
 * switches. MayHandOver combines both to decide whether a running instance should take the start.
 */
#include "core/command_line.h"

#include <algorithm>

namespace devbench {

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
    // For the last word find returns npos; clamping it to size makes substr take the rest of the
    // text.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

StartMode ChooseStartMode(const std::vector<std::string>& words) {
  // Any three words count, so "-hide /update x" is a replace-and-launch start as well.
  return words.size() == 3 ? StartMode::ReplaceAndLaunch : StartMode::Normal;
}

StartSwitches ReadStartSwitches(const std::vector<std::string>& words) {
  const auto has = [&words](std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  StartSwitches switches;
  switches.hide = has("-hide");
  switches.help = has("--help") || has("-h");
  switches.version = has("--version");
  // "/update" is tested first, so a start with both switches shows the Updated notice.
  if (has("/update")) {
    switches.notice = StartNotice::Updated;
  } else if (has("/import")) {
    switches.notice = StartNotice::Imported;
  }
  return switches;
}

bool MayHandOver(const std::vector<std::string>& words) {
  // A three-word start never hands over, even when its words include "--help".
  if (ChooseStartMode(words) != StartMode::Normal) return false;
  const StartSwitches switches = ReadStartSwitches(words);
  return !switches.help && !switches.version;
}

}  // namespace devbench
