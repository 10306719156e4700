/*
 * Tests conversion between stored hot-key text and key codes. FormatHotKeyText writes the modifier
 * prefix in Ctrl, Shift, Alt order followed by the key's name. ParseHotKeyText reads such text
 * back case-insensitively, with modifiers in the high 16 bits and the key in the low 16; text that
 * names no valid key gives key 0 but keeps the modifiers already read. VirtualKeyToKeysym and
 * ModifiersToX11Mask map the same codes onto X11 keysyms and modifier masks.
 */
#include "core/hot_key_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace devbench {
namespace {

// Packs values the way the parser returns them, with modifiers shifted into the high 16 bits and
// the key in the low 16; HotKey(0, 'B') is 66.
constexpr std::uint32_t HotKey(std::uint16_t modifiers, std::uint16_t virtualKey) {
  return static_cast<std::uint32_t>(modifiers) << 16 | virtualKey;
}

struct NamedKey {
  std::uint16_t virtualKey;
  std::string_view name;
};

// Every key that has a name in the stored text; these texts already sit in users' config files.
constexpr NamedKey kNamedKeys[] = {
    {13, "Enter"},  {27, "ESC"},    {33, "PageUp"}, {34, "PageDown"}, {35, "End"},
    {36, "Home"},   {37, "Left"},   {38, "Up"},     {39, "Right"},    {40, "Down"},
    {45, "Insert"}, {'0', "0"},     {'5', "5"},     {'9', "9"},       {'A', "A"},
    {'B', "B"},     {'M', "M"},     {'Z', "Z"},     {96, "Num 0"},    {100, "Num 4"},
    {105, "Num 9"}, {106, "Num *"}, {107, "Num +"}, {110, "Num Del"}, {112, "F1"},
    {121, "F10"},   {123, "F12"},   {186, ";"},     {187, "="},       {188, ","},
    {189, "-"},     {190, "."},     {191, "/"},     {192, "`"},       {219, "["},
    {220, "\\"},    {221, "]"},     {222, "'"},
};

struct ModifierSet {
  std::uint16_t modifiers;
  std::string_view prefix;
};

// All eight combinations of the three modifiers; the prefix order stays Ctrl, Shift, Alt whatever
// the bit order.
constexpr ModifierSet kModifierSets[] = {
    {0, ""},
    {kModAlt, "Alt+"},
    {kModControl, "Ctrl+"},
    {kModControl | kModAlt, "Ctrl+Alt+"},
    {kModShift, "Shift+"},
    {kModShift | kModAlt, "Shift+Alt+"},
    {kModControl | kModShift, "Ctrl+Shift+"},
    {kModControl | kModShift | kModAlt, "Ctrl+Shift+Alt+"},
};

// 8 modifier sets times 38 named keys gives 304 texts, each written and then parsed back.
TEST(HotKeyTextTest, EveryWrittenTextParsesBackToTheSameHotKey) {
  for (const ModifierSet& set : kModifierSets) {
    for (const NamedKey& key : kNamedKeys) {
      const std::string text = FormatHotKeyText(set.modifiers, key.virtualKey);
      EXPECT_EQ(text, std::string(set.prefix) + std::string(key.name));
      EXPECT_EQ(ParseHotKeyText(text), HotKey(set.modifiers, key.virtualKey)) << text;
    }
  }
}

// These codes lie between or beyond the named ones, so only the modifier prefix is written.
TEST(HotKeyTextTest, KeysWithoutANameWriteOnlyThePrefix) {
  for (const std::uint16_t vk : {0, 8, 9, 32, 46, 91, 108, 109, 111, 124, 255}) {
    EXPECT_EQ(FormatHotKeyText(kModControl, vk), "Ctrl+") << vk;
  }
  EXPECT_EQ(FormatHotKeyText(kModAlt | 8, 'B'), "Alt+B");  // the Windows key bit has no prefix
}

struct ParseCase {
  std::string_view text;
  std::uint32_t expected;
};

// Tokens are split at '+', empty tokens are skipped, and the first token naming a key ends the
// walk, so modifiers after it are ignored. F followed by n is key 111+n (F24 is 135), and Num n is
// 96+n (Num 12 is 108), even past the named keys; an out-of-range or unreadable number gives key
// 0.
const ParseCase kParseCases[] = {
    {"ALT+B", HotKey(kModAlt, 'B')},
    {"alt+b", HotKey(kModAlt, 'B')},
    {"B+Alt", HotKey(0, 'B')},  // the key ends the walk
    {"Ctrl+End", HotKey(kModControl, 35)},
    {"Ctrl+Num +", HotKey(kModControl, 107)},
    {"Num ++Ctrl", HotKey(0, 107)},
    {"Ctrl+Shift+F12", HotKey(kModControl | kModShift, 123)},
    {"shift+CTRL+alt+pagedown", HotKey(kModControl | kModShift | kModAlt, 34)},
    {"Alt+Alt++Alt+x", HotKey(kModAlt, 'X')},
    {"+Ctrl++B+", HotKey(kModControl, 'B')},
    {"Ctrl+F1+Alt", HotKey(kModControl, 112)},
    {"F24", HotKey(0, 135)},
    // Found by fuzzing: "f" without a number is key 111, which has no name to be written back.
    {"Ctrl+Shift+Fshi", HotKey(kModControl | kModShift, 111)},
    {"Num 12", HotKey(0, 108)},
    {"Num  3", HotKey(0, 99)},  // the number may carry leading blanks
    {"", 0},
    {"+++", 0},
    {"Alt", HotKey(kModAlt, 0)},
    {"Ctrl+Space", HotKey(kModControl, 0)},
    {"Ctrl+ B", HotKey(kModControl, 0)},  // blanks are part of the token
    {"Ctrl+!", HotKey(kModControl, 0)},
    {"Ctrl+Num", HotKey(kModControl, 0)},
    {"Ctrl+F999", HotKey(kModControl, 0)},  // no such virtual key
    {"Ctrl+F99999999999999999999", HotKey(kModControl, 0)},
    {"Ctrl+Num -200", HotKey(kModControl, 0)},
    {"Ctrl+\xC3\xA9", HotKey(kModControl, 0)},
};

TEST(HotKeyTextTest, ParsesTextsAsStored) {
  for (const ParseCase& c : kParseCases) {
    EXPECT_EQ(ParseHotKeyText(c.text), c.expected) << c.text;
  }
}

TEST(HotKeyTextTest, TextsLongerThan99CharactersGiveNoHotKey) {
  const std::string padding(94, '+');
  // 94 '+' plus "Alt+B" is exactly the 99-character limit; the leading empty tokens are skipped.
  EXPECT_EQ(ParseHotKeyText(padding + "Alt+B"), HotKey(kModAlt, 'B'));  // 99 characters
  EXPECT_EQ(ParseHotKeyText(padding + "+Alt+B"), 0u);                   // 100 characters
  EXPECT_EQ(ParseHotKeyText(std::string(100, 'a')), 0u);
  // Characters, not bytes: 49 two-byte characters are 98 bytes but only 49 characters.
  std::string accents;
  for (int i = 0; i < 49; ++i) accents += "\xC3\xA9";
  // Six plus 49 is 55 characters although the text is 104 bytes, so it stays under the limit and
  // parses.
  EXPECT_EQ(ParseHotKeyText("Alt+B+" + accents), HotKey(kModAlt, 'B'));
}

// Every key with a text name must map to a non-zero keysym.
TEST(HotKeyTextTest, EveryNamedKeyHasAKeysym) {
  for (const NamedKey& key : kNamedKeys) {
    EXPECT_NE(VirtualKeyToKeysym(key.virtualKey), 0u) << key.name;
  }
}

struct KeysymCase {
  std::uint16_t virtualKey;
  std::uint32_t keysym;
};

// Values from X11/keysymdef.h.
constexpr KeysymCase kKeysymCases[] = {
    {'B', 0x0062}, {'0', 0x0030}, {13, 0xff0d},  {27, 0xff1b},  {33, 0xff55},  {34, 0xff56},
    {45, 0xff63},  {96, 0xffb0},  {105, 0xffb9}, {106, 0xffaa}, {107, 0xffab}, {110, 0xffae},
    {111, 0xffaf}, {112, 0xffbe}, {123, 0xffc9}, {135, 0xffd5}, {186, 0x003b}, {192, 0x0060},
    {220, 0x005c}, {222, 0x0027}, {0, 0},        {8, 0},        {136, 0},      {255, 0},
};

// Unmapped codes such as 0, 8, 136 and 255 give 0, while 135, the code F24 parses to, still maps.
TEST(HotKeyTextTest, VirtualKeysMapToKeysyms) {
  for (const KeysymCase& c : kKeysymCases) {
    EXPECT_EQ(VirtualKeyToKeysym(c.virtualKey), c.keysym) << c.virtualKey;
  }
}

// Shift, Control and Alt map to masks 1, 4 and 8, and a combination ORs them together: 1 + 4 + 8
// is 13.
TEST(HotKeyTextTest, ModifiersMapToX11Masks) {
  EXPECT_EQ(ModifiersToX11Mask(0), 0);
  EXPECT_EQ(ModifiersToX11Mask(kModAlt), 8);
  EXPECT_EQ(ModifiersToX11Mask(kModControl), 4);
  EXPECT_EQ(ModifiersToX11Mask(kModShift), 1);
  EXPECT_EQ(ModifiersToX11Mask(kModControl | kModShift | kModAlt), 13);
}

}  // namespace
}  // namespace devbench
