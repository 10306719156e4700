#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text_encoding.h"

namespace devbench::platform {

// An INI file read and written with the rules of the Windows profile functions:
// - section and key names match ignoring ASCII case; blanks around names and values are trimmed;
// - a section line is "[name]" (the name runs to the last "]" of the line); a key line is
//   "name=value", split at the first "="; a line whose first non-blank is ";" is a comment; any
//   other line is kept and ignored; lines before the first section belong to no section;
// - one pair of matching surrounding quotes (" or ') is stripped from a value; there are no
//   escapes and no inline comments (";" inside a value is part of it);
// - values read are cut to 259 characters (UTF-16 units, as the Windows functions count them);
// - the first matching key wins, and only the first section of a name is looked at: a key that
//   sits only in a later duplicate of the section is not found, and writes go to the first one.
// - lines end with CR LF, LF or a lone CR (old Mac files);
// - a NUL ends a line's text, as it ends the C strings the Windows functions work on;
// - a file starting with a UTF-16 byte-order mark is read as UTF-16, as the Windows functions
//   read the files that editors save as "Unicode", and written back so.
// A write changes the first matching line in place to "name=value", keeping the key's spelling
// from the file (Windows only replaces the value of the key it found); every other line stays
// byte for byte with its own line end. A missing key goes after the last key line of its
// section, a missing section at the end of the file.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 259;

  // Reads the file; a missing or unreadable file gives an empty document.
  static IniFile Load(const std::filesystem::path& file);
  // Like Load, but nullopt when the file exists and cannot be read (or is no valid UTF-16 after a
  // UTF-16 mark): a caller that would save it afterwards must not, or it would replace content it
  // never saw. `error`, when given, receives the system's reason.
  static std::optional<IniFile> TryLoad(const std::filesystem::path& file,
                                        std::error_code* error = nullptr);

  // nullopt when the key is absent; "" when it is present with an empty value.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Names and value end at their first CR, LF or NUL (the Windows functions take C strings, and a
  // line break would inject lines); the value is written as given, blanks and quotes included.
  // False, changing nothing, when a name is empty, or when the key name holds "=" or starts with
  // ";" or "[": its line could not be read back as that key.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the whole document, in the encoding it was read in, to a temporary file in the same
  // folder, flushes it and renames it over `file`, keeping the old file's mode, so a crash never
  // leaves a torn file and a failure leaves the old file untouched. The error of the step that
  // failed, or no error. A private file is written with mode 0600 (see WriteFileAtomically).
  std::error_code Save(const std::filesystem::path& file,
                       FileAccess access = FileAccess::kShared) const;

  // The document as UTF-8 text; Save encodes it as the file was.
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
  };
  struct SectionRange {
    std::size_t header;  // index of the "[name]" line
    std::size_t end;     // index of the next section line, or the line count
  };

  std::optional<SectionRange> FindSection(std::string_view name) const;

  std::vector<Line> lines_;
  std::string line_end_ = "\r\n";  // for added lines: the file's first line end, CR LF when new
  TextEncoding encoding_ = TextEncoding::kUtf8;
};

// One-call forms of the profile functions. The write fails, changing nothing, when the file
// exists but cannot be read.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace devbench::platform
