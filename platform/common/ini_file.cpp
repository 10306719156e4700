#include "platform/ini_file.h"

#include <utility>

#include "platform/atomic_file.h"
#include "platform/common/read_file.h"

namespace devbench::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreaks{"\r\n\0", 3};

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// What the Windows functions would see of a C string: everything before the first line break or
// NUL. A value with a line break in it would otherwise write lines of its own into the file.
std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find_first_of(kLineBreaks));
}

std::string_view CleanName(std::string_view name) { return Trim(FirstLine(name)); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

struct ParsedLine {
  enum class Kind { kOther, kSection, kKey };
  Kind kind = Kind::kOther;
  std::string_view name;
  std::string_view value;  // trimmed, quotes still on; key lines only
};

ParsedLine ParseLine(std::string_view text, bool first_line) {
  text = text.substr(0, text.find('\0'));
  // Editors that save "UTF-8 with BOM" put it before the first section; it is no part of it.
  if (first_line && text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  const std::string_view content = Trim(text);
  if (content.empty() || content.front() == ';') return {};
  if (content.front() == '[') {
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      return {ParsedLine::Kind::kSection, Trim(content.substr(1, close - 1)), {}};
    }
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return {};
  return {ParsedLine::Kind::kKey, Trim(content.substr(0, equals)),
          Trim(content.substr(equals + 1))};
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Length in UTF-16 units of the UTF-8 sequence at the start of `text`, and its byte count; a
// byte that starts no valid sequence counts as one unit, as the code-page conversion makes it.
std::pair<std::size_t, std::size_t> NextCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t bytes = 1;
  if (lead >= 0xC2 && lead <= 0xDF) bytes = 2;
  if (lead >= 0xE0 && lead <= 0xEF) bytes = 3;
  if (lead >= 0xF0 && lead <= 0xF4) bytes = 4;
  if (bytes > text.size()) return {1, 1};
  for (std::size_t i = 1; i < bytes; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return {1, 1};
  }
  return {bytes == 4 ? 2 : 1, bytes};
}

std::string_view CutToUtf16Units(std::string_view text, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t length = 0;
  while (length < text.size()) {
    const auto [char_units, char_bytes] = NextCharacter(text.substr(length));
    if (units + char_units > max_units) break;
    units += char_units;
    length += char_bytes;
  }
  return text.substr(0, length);
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& file) {
  std::optional<IniFile> loaded = TryLoad(file);
  return loaded ? *std::move(loaded) : IniFile();
}

std::optional<IniFile> IniFile::TryLoad(const std::filesystem::path& file, std::error_code* error) {
  IniFile ini;
  const auto failed = [error](std::error_code reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  std::string bytes;
  if (const std::error_code read = ReadWholeFile(file, bytes)) {
    if (read == std::errc::no_such_file_or_directory) return ini;
    return failed(read);
  }
  ini.encoding_ = EncodingOf(bytes);
  std::optional<std::string> text = DecodeText(bytes, ini.encoding_);
  if (!text) return failed(std::make_error_code(std::errc::illegal_byte_sequence));

  bool first_end = true;
  std::size_t start = 0;
  while (start < text->size()) {
    Line line;
    const std::size_t end = text->find_first_of("\r\n", start);
    if (end == std::string::npos) {
      line.text = text->substr(start);
      start = text->size();
    } else {
      const bool crlf = (*text)[end] == '\r' && end + 1 < text->size() && (*text)[end + 1] == '\n';
      line.text = text->substr(start, end - start);
      line.end = crlf ? "\r\n" : text->substr(end, 1);
      start = end + line.end.size();
      if (first_end) ini.line_end_ = line.end;
      first_end = false;
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine header = ParseLine(lines_[i].text, i == 0);
    if (header.kind != ParsedLine::Kind::kSection || !SameName(header.name, name)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() &&
           ParseLine(lines_[end].text, false).kind != ParsedLine::Kind::kSection) {
      ++end;
    }
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const std::string_view key_name = CleanName(key);
  const std::string_view section_name = CleanName(section);
  if (key_name.empty() || section_name.empty()) return std::nullopt;
  const std::optional<SectionRange> range = FindSection(section_name);
  if (!range) return std::nullopt;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const ParsedLine line = ParseLine(lines_[i].text, false);
    if (line.kind == ParsedLine::Kind::kKey && SameName(line.name, key_name)) {
      return std::string(CutToUtf16Units(StripQuotes(line.value), kMaxValueLength));
    }
  }
  return std::nullopt;
}

// A key line written with this name would be read as another key (the name holds "="), as a
// comment (";") or, with a "]" in the value, as a section header ("["): the key could never be
// read back, and the line would change what the lines after it mean.
bool UnreadableKeyName(std::string_view name) {
  return name.find('=') != std::string_view::npos || name.front() == ';' || name.front() == '[';
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view key_name = CleanName(key);
  const std::string_view section_name = CleanName(section);
  if (key_name.empty() || section_name.empty() || UnreadableKeyName(key_name)) return false;
  const std::string new_line = std::string(key_name) + "=" + std::string(FirstLine(value));

  const auto insert = [this](std::size_t at, std::string text) {
    // The line before gets a line end if it was the file's last line without one.
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = line_end_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::move(text), line_end_});
  };

  const std::optional<SectionRange> range = FindSection(section_name);
  if (!range) {
    insert(lines_.size(), "[" + std::string(section_name) + "]");
    insert(lines_.size(), new_line);
    return true;
  }
  std::size_t after_last_key = range->header + 1;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const ParsedLine line = ParseLine(lines_[i].text, false);
    if (line.kind != ParsedLine::Kind::kKey) continue;
    if (SameName(line.name, key_name)) {
      lines_[i].text = std::string(line.name) + "=" + std::string(FirstLine(value));
      return true;
    }
    after_last_key = i + 1;
  }
  insert(after_last_key, new_line);
  return true;
}

std::string IniFile::Text() const {
  std::string text;
  for (const Line& line : lines_) text.append(line.text).append(line.end);
  return text;
}

std::error_code IniFile::Save(const std::filesystem::path& file, FileAccess access) const {
  const std::optional<std::string> bytes = EncodeText(Text(), encoding_);
  if (!bytes) return std::make_error_code(std::errc::illegal_byte_sequence);
  return WriteFileAtomically(file, *bytes, access);
}

std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key) {
  return IniFile::Load(file).Get(section, key);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  std::optional<IniFile> ini = IniFile::TryLoad(file);
  return ini && ini->Set(section, key, value) && !ini->Save(file);
}

}  // namespace devbench::platform
