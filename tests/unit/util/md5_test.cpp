#include "util/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

// OpenSSL's MD5 as an independent reference.
std::string ReferenceMd5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& ch : bytes) ch = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Vector {
  std::string_view message;
  std::string_view digest;
};

// The test suite of RFC 1321, appendix A.5.
constexpr Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, MatchesTheRfcTestSuite) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(std::string(v.message));
    EXPECT_EQ(Md5Hex(v.message), v.digest);
  }
}

// Lengths around the 56-byte padding limit and the 64-byte block, fed whole and in pieces of
// every size up to 70, so the carried-over partial block is exercised at every offset.
TEST(Md5Test, PiecesGiveTheDigestOfTheWhole) {
  for (const std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
    const std::string expected = ReferenceMd5Hex(bytes);
    ASSERT_EQ(Md5Hex(bytes), expected) << "length " << length;
    for (std::size_t piece = 1; piece <= 70; ++piece) {
      Md5 md5;
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
      }
      EXPECT_EQ(DigestHex(md5.Final()), expected) << "length " << length << ", piece " << piece;
    }
  }
}

class FileMd5Test : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = temp_.path() / name;
    test::WriteFileBytes(file, bytes);
    return file;
  }

  const std::filesystem::path& root() const { return temp_.path(); }

 private:
  test::TempDir temp_;
};

TEST_F(FileMd5Test, MatchesTheReferenceForSizesAroundBlockEdges) {
  // The last two sizes straddle the size of one read.
  for (const std::size_t size :
       {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1024u, 1025u, 262143u, 262144u, 262145u, 1048577u}) {
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 1);
    const std::filesystem::path file = Write("f" + std::to_string(size), bytes);
    EXPECT_EQ(FileMd5Hex(file), ReferenceMd5Hex(bytes)) << "size " << size;
  }
}

TEST_F(FileMd5Test, UnreadablePathsGiveEmptyText) {
  EXPECT_EQ(FileMd5Hex(root() / "missing.bin"), "");
  EXPECT_EQ(FileMd5Hex(root() / "missing" / "deeper.bin"), "");
  // A folder opens but every read fails: no digest of "nothing read" may come back.
  EXPECT_EQ(FileMd5Hex(root()), "");
}

}  // namespace
}  // namespace devbench
