#include "util/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "util/text_convert.h"

namespace devbench {
namespace {

// OpenSSL's encoder as an independent reference for round trips.
std::string ReferenceEncode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

struct VectorCase {
  std::string_view encoded;
  std::string_view decoded;
};

// RFC 4648 section 10, plus bytes that use every bit of the alphabet's ends.
constexpr VectorCase kVectors[] = {
    {"", ""},
    {"Zg==", "f"},
    {"Zm8=", "fo"},
    {"Zm9v", "foo"},
    {"Zm9vYg==", "foob"},
    {"Zm9vYmE=", "fooba"},
    {"Zm9vYmFy", "foobar"},
    {"+/+/", "\xFB\xFF\xBF"},
    {"AAAA", std::string_view("\0\0\0", 3)},
};

TEST(Base64Test, DecodesStandardVectors) {
  for (const VectorCase& c : kVectors) {
    SCOPED_TRACE(std::string(c.encoded));
    EXPECT_EQ(DecodeBase64(c.encoded), std::optional<std::string>(c.decoded));
  }
}

constexpr std::string_view kRefused[] = {
    "Zm9",           // length not a multiple of four
    "Zm9vY",         //
    "Zm9v\n",        // line breaks are not skipped
    "Zm 9",          // nor blanks
    "Zm-_",          // URL-safe alphabet
    "Zg=a",          // padding before data
    "=Zg=",          //
    "Z===",          // three padding characters
    "====",          //
    "Zm9v====",      // a whole group of padding
    "Zg==Zm9v",      // padding in the middle
    "Zm9v\xC3\xA9",  // non-ASCII
};

TEST(Base64Test, RefusesAnythingButACompleteEncoding) {
  for (const std::string_view text : kRefused) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(DecodeBase64(text), std::nullopt);
  }
}

// Random words of every length up to 64 over all byte values and over the alphabet itself: no
// crash, and a word that is accepted decodes to three bytes per group less one per "=".
TEST(Base64Test, RandomWordsNeverCrashAndKeepTheLengthRule) {
  constexpr std::string_view kAlphabetAndPad =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  std::mt19937 random(20240229);
  for (std::size_t length = 0; length <= 64; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string word(length, '\0');
      for (char& ch : word) {
        ch = round % 2 == 0 ? static_cast<char>(random() & 0xFF)
                            : kAlphabetAndPad[random() % kAlphabetAndPad.size()];
      }
      const std::optional<std::string> decoded = DecodeBase64(word);
      if (!decoded) continue;
      const std::size_t pads =
          (length >= 1 && word[length - 1] == '=') + (length >= 2 && word[length - 2] == '=');
      EXPECT_EQ(decoded->size(), length / 4 * 3 - pads) << word;
    }
  }
}

TEST(Base64Test, RoundTripsReferenceEncodingOfRandomBytes) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 64; ++length) {
    std::string bytes(length, '\0');
    for (char& ch : bytes) ch = static_cast<char>(random() & 0xFF);
    EXPECT_EQ(DecodeBase64(ReferenceEncode(bytes)), std::optional<std::string>(bytes))
        << "length " << length;
  }
}

// The word carries the path's bytes in the system's ANSI code page: UTF-8 on Linux, GBK on a
// Chinese Windows, Windows-1252 on a Western one. A path is tried where that code page holds all
// its characters.
TEST(Base64Test, TextDecodesThePathItCarries) {
  const std::u16string paths[] = {
      u"C:\\\u8F6F\u4EF6\\sdk\\devbench.exe",        // 软件
      u"C:\\\u0160koda\\M\u00FCller\\devbench.exe",  // Škoda, Müller
      u"C:\\sdk\\devbench.exe",
  };
  for (const std::u16string& path : paths) {
    const std::string ansi = WideToAnsi(path);
    if (AnsiToWide(ansi) != path) continue;
    const std::string encoded = ReferenceEncode(ansi);
    EXPECT_EQ(DecodeBase64Text(std::u16string(encoded.begin(), encoded.end())), path)
        << WideToUtf8(path);
  }
}

TEST(Base64Test, TextEndsAtTheFirstZeroByte) {
  const std::string encoded = ReferenceEncode(std::string_view("abc\0def", 7));
  EXPECT_EQ(DecodeBase64Text(std::u16string(encoded.begin(), encoded.end())), u"abc");
}

TEST(Base64Test, TextOfAnInvalidWordIsEmpty) {
  EXPECT_EQ(DecodeBase64Text(u"Zm9vY"), u"");
  EXPECT_EQ(DecodeBase64Text(u"Zm9\u00E9"), u"");  // four characters, but five bytes
  EXPECT_EQ(DecodeBase64Text(u"Zm-_"), u"");
}

}  // namespace
}  // namespace devbench
