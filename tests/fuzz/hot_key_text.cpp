// The stored hot-key text: what is parsed formats to a text that parses to the same hot key, and
// a formatted text survives a parse unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "core/hot_key_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string Format(std::uint32_t hotKey) {
  return devbench::FormatHotKeyText(static_cast<std::uint16_t>(hotKey >> 16),
                                    static_cast<std::uint16_t>(hotKey & 0xFFFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  FuzzedDataProvider input(data, size);
  const std::uint16_t modifiers = input.ConsumeIntegral<std::uint16_t>() & 7;
  const std::uint16_t key = input.ConsumeIntegral<std::uint16_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  // Texts the settings dialog never writes may name keys that have no name of their own ("F13",
  // "Num 12"): those format to the modifiers alone, and parse back as just them.
  const std::uint32_t parsed = ParseHotKeyText(text);
  const std::uint32_t modifiersOnly = parsed & 0xFFFF0000u;
  const bool named = Format(parsed) != Format(modifiersOnly);
  fuzz::Require(ParseHotKeyText(Format(parsed)) == (named ? parsed : modifiersOnly),
                "a parsed hot key formats to a text that parses the same");
  const std::string formatted = FormatHotKeyText(modifiers, key);
  fuzz::Require(Format(ParseHotKeyText(formatted)) == formatted,
                "a formatted hot key parses to one that formats the same");
  return 0;
}
