/*
 * Turns the XML translation tables built into the program into lookup maps, and translates display
 * text through the one table installed for the process. XmlReader parses a document into an
 * Element tree, and TranslationTable::Parse keeps the source and translation pairs of its unnamed
 * context. BuiltInTranslationTable parses each built-in table once, on first use, and keeps it for
 * the life of the process. InstallTranslator publishes one of them through an atomic pointer that
 * Tr reads. FormatText then fills values into whatever text Tr returned, always left to right.
 */
#include "core/translator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace devbench {

// Defined in the sources generated from resources/lang/*.xml (core/translation_tables.cmake).
std::string_view LangEnXml();
std::string_view LangTchXml();

namespace {

// What the table reader keeps of an element: its name, the character data directly inside it and
// its child elements. Attributes are checked for well-formedness and dropped.
struct Element {
  std::string name;
  // All character data, CDATA and references directly inside the element, joined across any child
  // elements between them; whitespace is kept as it stands.
  std::string text;
  std::vector<Element> children;

  // Linear search for the first child of that name, so a repeated child such as a second source is
  // ignored; nullptr when there is none.
  const Element* Child(std::string_view childName) const {
    for (const Element& child : children) {
      if (child.name == childName) return &child;
    }
    return nullptr;
  }
};

// A reader for the small XML subset the tables are written in: declaration, comments, processing
// instructions and a DOCTYPE without internal subset are skipped; elements, attributes, character
// data, CDATA sections, the five predefined entities and numeric character references are read.
// Anything else makes the whole document fail.
class XmlReader {
 public:
  // Holds only a view, so `doc` must outlive the reader.
  explicit XmlReader(std::string_view doc) : doc_(doc) {}

  std::optional<Element> ReadDocument() {
    Skip("\xEF\xBB\xBF");
    // The root's "<" is consumed here because ReadElement starts just after it.
    if (!SkipMisc(true) || !Skip("<")) return std::nullopt;
    Element root;
    // Exactly one root element is allowed; any bytes left after it, other than whitespace,
    // comments and processing instructions, fail the whole read.
    if (!ReadElement(root, 0) || !SkipMisc(false) || pos_ != doc_.size()) return std::nullopt;
    return root;
  }

 private:
  // The tables nest four deep; the limit keeps a hostile document from exhausting the stack.
  static constexpr int kMaxDepth = 32;

  bool AtEnd() const { return pos_ >= doc_.size(); }
  bool LooksAt(std::string_view text) const { return doc_.substr(pos_).starts_with(text); }

  bool Skip(std::string_view text) {
    if (!LooksAt(text)) return false;
    pos_ += text.size();
    return true;
  }

  // Moves past `terminator`; false when the document ends first.
  bool SkipPast(std::string_view terminator) {
    const std::size_t at = doc_.find(terminator, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + terminator.size();
    return true;
  }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(doc_[pos_])) ++pos_;
  }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  // ReadName also stops at '<'; any other byte, non-ASCII bytes included, belongs to the name.
  static bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

  // Skips what may stand before or after the root element.
  bool SkipMisc(bool prolog) {
    // Loops because whitespace, comments and processing instructions may repeat in any order. It
    // returns true at the first thing that is none of them, with pos_ left there, and false only
    // for an unterminated construct. After the root (prolog false) a DOCTYPE is not skipped, so
    // ReadDocument's end check fails on it.
    for (;;) {
      SkipSpace();
      if (Skip("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (Skip("<!--")) {
        if (!SkipPast("-->")) return false;
      } else if (prolog && Skip("<!DOCTYPE")) {
        // The first '>' ends the DOCTYPE; a '[' found before it marks an internal subset, and an
        // absent '[' gives npos, which compares greater than end.
        const std::size_t end = doc_.find('>', pos_);
        // An internal subset could declare entities this reader does not know.
        if (end == std::string_view::npos || doc_.find('[', pos_) < end) return false;
        pos_ = end + 1;
      } else {
        return true;
      }
    }
  }

  std::string_view ReadName() {
    const std::size_t start = pos_;
    while (!AtEnd() && !EndsName(doc_[pos_]) && doc_[pos_] != '<') ++pos_;
    return doc_.substr(start, pos_ - start);
  }

  // Called just after "<".
  bool ReadElement(Element& element, int depth) {
    // The root has depth 0, so elements down to depth 32 are read, 33 levels in all; one level
    // deeper fails the document.
    if (depth > kMaxDepth) return false;
    element.name = ReadName();
    if (element.name.empty()) return false;
    // Attributes are read until "/>" (an empty element with no content) or ">" (content follows);
    // anything else must parse as name="value".
    for (;;) {
      SkipSpace();
      if (Skip("/>")) return true;
      if (Skip(">")) break;
      if (!ReadAttribute()) return false;
    }
    return ReadContent(element, depth);
  }

  // The value is scanned only to check it: each reference must be valid and a raw '<' fails it,
  // while the decoded text goes to a scratch string.
  bool ReadAttribute() {
    if (ReadName().empty()) return false;
    SkipSpace();
    if (!Skip("=")) return false;
    SkipSpace();
    if (AtEnd() || (doc_[pos_] != '"' && doc_[pos_] != '\'')) return false;
    const char quote = doc_[pos_++];
    std::string ignored;
    while (!AtEnd() && doc_[pos_] != quote) {
      if (doc_[pos_] == '<') return false;
      if (doc_[pos_] == '&') {
        if (!ReadReference(ignored)) return false;
      } else {
        ++pos_;
      }
    }
    // The value must close with the same kind of quote it opened with; the document ending first
    // fails here.
    return Skip(std::string_view(&quote, 1));
  }

  // Reads until the end tag, which must repeat the element's name exactly; reaching the end of the
  // document first returns false. Example: <a><b></a> fails, because b's content meets the name
  // "a".
  bool ReadContent(Element& element, int depth) {
    while (!AtEnd()) {
      if (Skip("</")) {
        if (ReadName() != element.name) return false;
        SkipSpace();
        return Skip(">");
      }
      if (Skip("<!--")) {
        if (!SkipPast("-->")) return false;
      } else if (Skip("<![CDATA[")) {
        const std::size_t end = doc_.find("]]>", pos_);
        if (end == std::string_view::npos) return false;
        // CDATA text is taken raw, so an '&' inside it is not a reference.
        AppendText(element.text, doc_.substr(pos_, end - pos_));
        pos_ = end + 3;
      } else if (Skip("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (Skip("<")) {
        // The child is added before it is parsed; if parsing fails, the whole document is
        // discarded anyway.
        if (!ReadElement(element.children.emplace_back(), depth + 1)) return false;
      } else if (doc_[pos_] == '&') {
        if (!ReadReference(element.text)) return false;
      } else {
        // A run of plain text ends at the next '<' or '&'; when neither follows, find_first_of
        // returns npos, which min clamps to the document's size.
        const std::size_t end = std::min(doc_.find_first_of("<&", pos_), doc_.size());
        AppendText(element.text, doc_.substr(pos_, end - pos_));
        pos_ = end;
      }
    }
    return false;
  }

  // Line ends reach the program as "\n" alone, whatever the file was saved with.
  static void AppendText(std::string& out, std::string_view text) {
    // Example: "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        out += text[i];
      }
    }
  }

  // Called at "&"; appends the character the reference stands for.
  bool ReadReference(std::string& out) {
    // Only these five named entities exist here; any other &name; fails, because the fallback
    // below requires "&#".
    static constexpr struct {
      std::string_view name;
      char value;
    } kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& entity : kEntities) {
      if (Skip(entity.name)) {
        out += entity.value;
        return true;
      }
    }
    if (!Skip("&#")) return false;
    // Only a lowercase 'x' selects hex: "&#X41;" is read as decimal and fails at the 'X'.
    const int base = Skip("x") ? 16 : 10;
    std::uint32_t code = 0;
    std::size_t digits = 0;
    for (; !AtEnd() && doc_[pos_] != ';'; ++pos_, ++digits) {
      const int digit = DigitValue(doc_[pos_], base);
      if (digit < 0) return false;
      code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
      // Checked after each digit, so the value never overflows 32 bits: 0x10FFFF times 16 plus 15
      // still fits.
      if (code > 0x10FFFF) return false;
    }
    // Rejects "&#;", a reference cut off by the end of the document, and code points XML forbids,
    // such as 0 or the surrogates 0xD800 to 0xDFFF. Example: "&#233;" and "&#xE9;" both append the
    // bytes C3 A9.
    if (digits == 0 || !Skip(";") || !IsXmlChar(code)) return false;
    AppendUtf8(out, code);
    return true;
  }

  static int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  }

  // Writes one byte below 0x80, otherwise two, three or four bytes, each continuation byte
  // carrying six bits; IsXmlChar has already kept surrogates out.
  static void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // pos_ is the read offset into this view and only ever moves forward.
  std::string_view doc_;
  std::size_t pos_ = 0;
};

// Never freed: a worker may still translate while the process runs its exit handlers.
const TranslationTable* ParseForGood(std::string_view xml) {
  std::optional<TranslationTable> table = TranslationTable::Parse(xml);
  // A document that fails to parse yields nullptr, which Tr treats like having no table, so
  // sources show unchanged.
  return table ? new TranslationTable(std::move(*table)) : nullptr;
}

// Points at a table of BuiltInTranslationTable, which lives as long as the process.
std::atomic<const TranslationTable*> g_installed{nullptr};

}  // namespace

// Looks only at direct children along language, context, message and then source or translation;
// elements of other names at any level are skipped, not rejected.
std::optional<TranslationTable> TranslationTable::Parse(std::string_view xml) {
  const std::optional<Element> root = XmlReader(xml).ReadDocument();
  if (!root || root->name != "language") return std::nullopt;
  TranslationTable table;
  for (const Element& context : root->children) {
    const Element* name = context.Child("name");
    // A context counts when it has no name child or an empty one; a named context is skipped
    // whole.
    if (context.name != "context" || (name && !name->text.empty())) continue;
    for (const Element& message : context.children) {
      const Element* source = message.Child("source");
      const Element* translation = message.Child("translation");
      if (message.name != "message" || !source || !translation || translation->text.empty()) {
        continue;
      }
      // entryCount_ counts every message kept, but emplace keeps only the first translation of a
      // repeated source. Example: three messages, two of them with the same source, give
      // EntryCount 3 and SourceCount 2.
      ++table.entryCount_;
      table.translations_.emplace(source->text, translation->text);
    }
  }
  return table;
}

// The map's transparent std::less<> lets a string_view be looked up without first building a
// std::string.
const std::string* TranslationTable::Find(std::string_view source) const {
  const auto it = translations_.find(source);
  return it == translations_.end() ? nullptr : &it->second;
}

// Function-local statics make each table parse at most once, even when several threads ask for it
// first at the same time; a failed parse stays nullptr for good.
const TranslationTable* BuiltInTranslationTable(int languageIndex) {
  switch (languageIndex) {
    case 1: {
      static const TranslationTable* const english = ParseForGood(LangEnXml());
      return english;
    }
    case 2: {
      static const TranslationTable* const traditional = ParseForGood(LangTchXml());
      return traditional;
    }
    default:
      return nullptr;
  }
}

void InstallTranslator(int languageIndex) {
  // The release store pairs with Tr's acquire load, so a thread that sees the new pointer also
  // sees the finished table; an index without a table stores nullptr.
  g_installed.store(BuiltInTranslationTable(languageIndex), std::memory_order_release);
}

std::string Tr(std::string_view source) {
  const TranslationTable* table = g_installed.load(std::memory_order_acquire);
  const std::string* translation = table ? table->Find(source) : nullptr;
  return translation ? *translation : std::string(source);
}

// Example: FormatText("%s of %d%", {"3"}) gives "3 of %d%": the first conversion takes "3", the
// second has no argument left and stays, and the lone trailing '%' is copied.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(pattern.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool conversion = pattern[i] == '%' && i + 1 < pattern.size() &&
                            (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
    if (conversion && next != args.end()) {
      out += *next++;
      // Also steps over the 's' or 'd', so "%%s" reads as a literal '%' followed by one
      // conversion.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace devbench
