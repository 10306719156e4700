#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devbench {

// One translation table: Simplified Chinese source texts and their display texts.
class TranslationTable {
 public:
  // Reads a table document:
  //   <language name="ch" guid="{...}"><context><name></name>
  //     <message><source>...</source><translation>...</translation></message> ...
  //   </context></language>
  // Only messages of the unnamed context count; a message without a source or with an empty
  // translation is left out, so its source shows unchanged. Returns nothing when the document is
  // not well-formed XML or its root is not "language".
  static std::optional<TranslationTable> Parse(std::string_view xml);

  // The translation of exactly `source`, or nullptr. Of a repeated source the first one counts.
  const std::string* Find(std::string_view source) const;

  // Messages read, repeats included, and different sources among them.
  std::size_t EntryCount() const { return entryCount_; }
  std::size_t SourceCount() const { return translations_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> translations_;
  std::size_t entryCount_ = 0;
};

// The table compiled into the program for a language_index: 1 English, 2 Traditional Chinese.
// Parsed on first use; nullptr for any other index.
const TranslationTable* BuiltInTranslationTable(int languageIndex);

// Chooses the table Tr uses from the configured language_index; any index without a table makes
// Tr return every source unchanged. Called once at start, before workers exist, but safe to call
// while other threads translate.
void InstallTranslator(int languageIndex);

// The installed table's translation of `source` (exact, whole-string, case-sensitive), or
// `source` itself. Safe from any thread.
std::string Tr(std::string_view source);

// Replaces the "%s" and "%d" conversions of `pattern`, left to right, with `args`, which the
// caller has already formatted: FormatText(Tr("%s/%s下载失败"), {path, name}). Inserted text is
// not scanned again; conversions beyond the last argument stay as written, surplus arguments are
// ignored (some translations drop a value their source shows), and any other "%" is kept.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args);

}  // namespace devbench
