#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devbench::platform {

// An INI file read and written with the rules of the Windows profile functions: section and key
// names match ignoring ASCII case, blanks around names and values are trimmed, one pair of
// surrounding quotes is stripped, there are no escapes and no inline comments, values read are
// cut to 259 characters. A write changes the first matching line in place and keeps every other
// line byte for byte; a missing key is appended to its section, a missing section at the end.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 259;

  // Reads the file; a missing or unreadable file gives an empty document.
  static IniFile Load(const std::filesystem::path& file);

  // nullopt when the key is absent; "" when it is present with an empty value.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the whole document to a temporary file in the same folder, flushes it and renames it
  // over `file`, so a crash never leaves a torn file. False when any step failed.
  bool Save(const std::filesystem::path& file) const;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;  // without line ends
  std::string line_end_ = "\r\n";   // kept from the file read, CR LF for a new file
};

// One-call forms of the profile functions.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace devbench::platform
