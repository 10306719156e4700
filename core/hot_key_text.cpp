#include "core/hot_key_text.h"

#include <array>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "util/ascii_case.h"
#include "util/text_convert.h"

namespace devbench {

namespace {

constexpr std::size_t kMaxTextLength = 99;

struct NamedKey {
  std::uint16_t virtualKey;
  std::string_view name;
  std::uint32_t keysym;
};

// Names as the settings dialog writes them; parsing compares them ignoring case.
constexpr std::array<NamedKey, 11> kNamedKeys = {{
    {13, "Enter", 0xff0d},     // XK_Return
    {27, "ESC", 0xff1b},       // XK_Escape
    {33, "PageUp", 0xff55},    // XK_Prior
    {34, "PageDown", 0xff56},  // XK_Next
    {35, "End", 0xff57},       // XK_End
    {36, "Home", 0xff50},      // XK_Home
    {37, "Left", 0xff51},      // XK_Left
    {38, "Up", 0xff52},        // XK_Up
    {39, "Right", 0xff53},     // XK_Right
    {40, "Down", 0xff54},      // XK_Down
    {45, "Insert", 0xff63},    // XK_Insert
}};

// The OEM punctuation keys of a US layout; their X11 keysyms equal the character codes.
struct PunctuationKey {
  char character;
  std::uint16_t virtualKey;
};

constexpr std::array<PunctuationKey, 11> kPunctuationKeys = {{
    {'\'', 222},
    {',', 188},
    {'-', 189},
    {'.', 190},
    {'/', 191},
    {';', 186},
    {'=', 187},
    {'[', 219},
    {'\\', 220},
    {']', 221},
    {'`', 192},
}};

constexpr std::uint16_t kVkNumpad0 = 96;
constexpr std::uint16_t kVkNumpad9 = 105;
constexpr std::uint16_t kVkMultiply = 106;
constexpr std::uint16_t kVkAdd = 107;
constexpr std::uint16_t kVkDecimal = 110;
constexpr std::uint16_t kVkDivide = 111;
constexpr std::uint16_t kVkF1 = 112;
constexpr std::uint16_t kVkF12 = 123;
constexpr std::uint16_t kVkF24 = 135;

constexpr std::uint32_t kKeysymKp0 = 0xffb0;         // XK_KP_0, followed by KP_1..KP_9
constexpr std::uint32_t kKeysymKpMultiply = 0xffaa;  // XK_KP_Multiply, then Add, Separator,
                                                     // Subtract, Decimal, Divide: the same order
                                                     // as the virtual keys 106 to 111
constexpr std::uint32_t kKeysymF1 = 0xffbe;          // XK_F1, followed by F2..F35

// The prefix for each modifier set, indexed by the set's bits.
constexpr std::array<std::string_view, 8> kModifierPrefixes = {
    "", "Alt+", "Ctrl+", "Ctrl+Alt+", "Shift+", "Shift+Alt+", "Ctrl+Shift+", "Ctrl+Shift+Alt+"};

// Reads a number as atoi does (leading blanks, a sign, digits up to the first other character;
// 0 when there are none), saturating instead of overflowing.
long ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value < INT_MAX) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

long KeyFromToken(std::string_view token) {
  for (const NamedKey& key : kNamedKeys) {
    if (EqualsIgnoringCase(token, key.name)) return key.virtualKey;
  }
  if (token.size() == 1) {
    const char ch = token[0];
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    if (ch >= '0' && ch <= '9') return ch;
    for (const PunctuationKey& key : kPunctuationKeys) {
      if (key.character == ch) return key.virtualKey;
    }
    return 0;
  }
  if (token[0] == 'f') return ReadNumber(token.substr(1)) + (kVkF1 - 1);
  constexpr std::string_view kNumPrefix = "num ";
  if (token.starts_with(kNumPrefix)) {
    const std::string_view rest = token.substr(kNumPrefix.size());
    if (rest == "del") return kVkDecimal;
    if (rest == "*") return kVkMultiply;
    if (rest == "+") return kVkAdd;
    return ReadNumber(rest) + kVkNumpad0;
  }
  return 0;
}

std::vector<std::string> SplitTokens(std::string_view lowerText) {
  std::vector<std::string> tokens;
  std::string current;
  for (const char ch : lowerText) {
    if (ch != '+') {
      current.push_back(ch);
      continue;
    }
    // The keypad plus is written "Num +": that "+" ends its token instead of separating.
    if (current.ends_with("num ")) current.push_back(ch);
    if (!current.empty()) tokens.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

std::string KeyName(std::uint16_t virtualKey) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.virtualKey == virtualKey) return std::string(key.name);
  }
  for (const PunctuationKey& key : kPunctuationKeys) {
    if (key.virtualKey == virtualKey) return std::string(1, key.character);
  }
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
    return std::string(1, static_cast<char>(virtualKey));
  }
  if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9) {
    return "Num " + std::to_string(virtualKey - kVkNumpad0);
  }
  if (virtualKey == kVkMultiply) return "Num *";
  if (virtualKey == kVkAdd) return "Num +";
  if (virtualKey == kVkDecimal) return "Num Del";
  if (virtualKey >= kVkF1 && virtualKey <= kVkF12) {
    return "F" + std::to_string(virtualKey - kVkF1 + 1);
  }
  return {};
}

}  // namespace

std::uint32_t ParseHotKeyText(std::string_view text) {
  // The limit counts characters as the settings store holds them: UTF-16 units.
  if (Utf8ToWide(text).size() > kMaxTextLength) return 0;
  std::string lower(text);
  for (char& ch : lower) ch = AsciiLower(ch);

  std::uint32_t modifiers = 0;
  long key = 0;
  for (const std::string& token : SplitTokens(lower)) {
    if (token == "ctrl") {
      modifiers |= kModControl;
    } else if (token == "alt") {
      modifiers |= kModAlt;
    } else if (token == "shift") {
      modifiers |= kModShift;
    } else {
      key = KeyFromToken(token);
      break;
    }
  }
  // A number that names no virtual key ("F999", "Num -200") counts as no key at all.
  if (key < 0 || key > 0xFF) key = 0;
  return modifiers << 16 | static_cast<std::uint32_t>(key);
}

std::string FormatHotKeyText(std::uint16_t modifiers, std::uint16_t virtualKey) {
  const std::uint16_t known = kModAlt | kModControl | kModShift;
  return std::string(kModifierPrefixes[modifiers & known]) + KeyName(virtualKey);
}

std::uint32_t VirtualKeyToKeysym(std::uint16_t virtualKey) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.virtualKey == virtualKey) return key.keysym;
  }
  for (const PunctuationKey& key : kPunctuationKeys) {
    if (key.virtualKey == virtualKey) return static_cast<unsigned char>(key.character);
  }
  // Keysyms of letters are the lower-case ones: the unshifted symbol of the key.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 'a';
  if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
  if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9) {
    return kKeysymKp0 + (virtualKey - kVkNumpad0);
  }
  if (virtualKey >= kVkMultiply && virtualKey <= kVkDivide) {
    return kKeysymKpMultiply + (virtualKey - kVkMultiply);
  }
  if (virtualKey >= kVkF1 && virtualKey <= kVkF24) return kKeysymF1 + (virtualKey - kVkF1);
  return 0;
}

std::uint16_t ModifiersToX11Mask(std::uint16_t modifiers) {
  constexpr std::uint16_t kShiftMask = 1;
  constexpr std::uint16_t kControlMask = 4;
  constexpr std::uint16_t kMod1Mask = 8;  // Alt on every common keymap
  std::uint16_t mask = 0;
  if (modifiers & kModShift) mask |= kShiftMask;
  if (modifiers & kModControl) mask |= kControlMask;
  if (modifiers & kModAlt) mask |= kMod1Mask;
  return mask;
}

}  // namespace devbench
