// The command line: arguments joined and split again into the words the program acts on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/command_line.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The words of a text by the house rule, found another way: every maximal run of non-spaces.
std::vector<std::string> Runs(const std::string& text) {
  std::vector<std::string> runs;
  bool inWord = false;
  for (char c : text) {
    if (c == ' ') {
      inWord = false;
    } else {
      if (!inWord) runs.emplace_back();
      runs.back().push_back(c);
      inWord = true;
    }
  }
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = SplitCommandLine(text);
  fuzz::Require(words == Runs(text), "the words are the runs of non-spaces");
  ChooseStartMode(words);
  ReadStartSwitches(words);

  // The input as arguments, split at NUL bytes as the system hands them over.
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) joined += (i > 0 ? " " : "") + arguments[i];
  const std::string line = CommandLineText(arguments);
  fuzz::Require(line == joined, "the arguments joined by spaces");
  return 0;
}
