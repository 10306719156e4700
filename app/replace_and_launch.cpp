#include "app/replace_and_launch.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/ansi_code_page.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "util/base64.h"
#include "util/folders.h"

namespace devbench {
namespace {

// The decoded bytes are the path in the ANSI code page, up to a zero byte, which cannot be part
// of one. On Linux that code page is UTF-8 and the bytes stay as they are, even where they are
// not valid UTF-8.
std::filesystem::path DecodePathWord(const std::string& word) {
  const std::optional<std::string> bytes = DecodeBase64(word);
  if (!bytes) return {};
  return platform::PathFromUtf8(platform::AnsiToUtf8(bytes->substr(0, bytes->find('\0'))));
}

}  // namespace

int RunReplaceAndLaunch(const std::vector<std::string>& words) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::filesystem::path source = DecodePathWord(words.at(2));
  const std::filesystem::path target = DecodePathWord(words.at(1));
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  CreateParentFolders(target);
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                             ignored);
  platform::StartProgram(target, words.at(0));
  return 0;
}

}  // namespace devbench
