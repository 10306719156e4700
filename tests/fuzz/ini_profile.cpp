// The INI profile functions on any file: after a write of key K = V, reading K gives V (as the
// value rules read it back), and every other line of the file is unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ini_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

using devbench::fuzz::Require;

struct Line {
  std::string text;
  std::string end;
  bool operator==(const Line&) const = default;
};

// The lines of the document text, each with its own end: CR LF, LF or a lone CR.
std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), ""});
      break;
    }
    const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(start, end - start), text.substr(end, endLength)});
    start = end + endLength;
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// What reading gives back of a written value before the length cut: its first line, trimmed,
// without one pair of surrounding quotes.
std::string ReadBack(std::string_view value) {
  value = Trimmed(value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3))));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// The write changed one line in place, or added the key's line (and its section's), and gave the
// old last line a line end when a line went after it. Nothing else moved.
void RequireOtherLinesKept(const std::vector<Line>& before, const std::vector<Line>& after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  std::size_t changedBefore = before.size() - prefix - suffix;
  std::size_t changedAfter = after.size() - prefix - suffix;
  if (changedBefore == 1 && before[prefix].end.empty() && changedAfter > 1 &&
      after[prefix].text == before[prefix].text) {
    --changedBefore;  // the old last line, now ended
    --changedAfter;
  }
  Require(changedBefore <= 1, "at most the key's own line is changed");
  Require(changedAfter <= (changedBefore == 1 ? 1u : 2u),
          "a write adds at most the key's line and its section's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench::platform;
  static const devbench::test::TempDir folder;
  const std::filesystem::path file = folder / "profile.ini";

  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(64);
  const std::string key = input.ConsumeRandomLengthString(64);
  const std::string value = input.ConsumeRandomLengthString(600);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  devbench::test::WriteFileBytes(file, bytes);

  const std::optional<IniFile> before = IniFile::TryLoad(file);
  if (!WriteProfileString(file, section, key, value)) {
    Require(devbench::test::ReadFileBytes(file) == bytes, "a refused write changes nothing");
    return 0;
  }
  Require(before.has_value(), "a file that cannot be read is never written");
  const std::optional<std::string> read = ReadProfileString(file, section, key);
  Require(read.has_value(), "a key just written is found");
  const std::string expected = ReadBack(value);
  Require(expected.compare(0, read->size(), *read) == 0, "the value reads back as written");
  if (expected.size() <= IniFile::kMaxValueLength) {
    Require(*read == expected, "a value within the length limit reads back whole");
  }
  RequireOtherLinesKept(Lines(before->Text()), Lines(IniFile::Load(file).Text()));
  return 0;
}
