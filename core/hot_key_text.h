#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace devbench {

// The global hot key is stored as text such as "Ctrl+Shift+F12": a modifier prefix and a key
// name. Keys are Windows virtual-key codes and modifiers the RegisterHotKey flags, because the
// stored texts and numbers are shared with the Windows build.
inline constexpr std::uint16_t kModAlt = 1;
inline constexpr std::uint16_t kModControl = 2;
inline constexpr std::uint16_t kModShift = 4;

// The key code in the low 16 bits and the modifier set in the high 16 bits; 0 for no hot key.
// The text is read case-insensitively and split at "+" ("Num +" stays one token). Modifier
// tokens may come in any order, and the first other token is the key: what follows it is
// ignored, so "B+Alt" is B alone. More than 99 characters give 0. Unknown key names give key 0
// (with whatever modifiers came before it).
std::uint32_t ParseHotKeyText(std::string_view text);

// The text the settings dialog stores for a hot key, for example "Ctrl+Alt+End" or "Num +".
// A key without a name gives just the prefix.
std::string FormatHotKeyText(std::uint16_t modifiers, std::uint16_t virtualKey);

// The X11 keysym that carries a virtual key, 0 for a key without one.
std::uint32_t VirtualKeyToKeysym(std::uint16_t virtualKey);

// The X11 modifier mask (ShiftMask, ControlMask, Mod1Mask) for a modifier set.
std::uint16_t ModifiersToX11Mask(std::uint16_t modifiers);

}  // namespace devbench
