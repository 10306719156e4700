// The Base64 reader of the replace-and-launch words: whatever it accepts is a complete encoding
// of what it returns.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "util/base64.h"

namespace {

std::string Encode(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out.push_back(j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 63] : '=');
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> decoded = DecodeBase64(text);
  if (decoded) {
    const std::string encoded = Encode(*decoded);
    // Equal but for the unused low bits of the last group, which a reader ignores.
    fuzz::Require(encoded.size() == text.size() && DecodeBase64(encoded) == decoded,
                  "accepted text is a complete encoding of what it decodes to");
    for (std::size_t i = 0; i < text.size(); ++i) {
      fuzz::Require((text[i] == '=') == (encoded[i] == '='), "padding stands where it belongs");
    }
  }
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  const std::u16string path = DecodeBase64Text(wide);
  fuzz::Require(path.find(u'\0') == std::u16string::npos, "a decoded path ends at a zero byte");
  return 0;
}
