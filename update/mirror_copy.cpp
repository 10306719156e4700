#include "update/mirror_copy.h"

#include "update/digest_match.h"
#include "util/md5.h"

namespace devbench {

// Copies a mirror object over `destination`, then takes the MD5 of what landed there and checks it
// with DigestMatches against the vendor's digest; `fetchedDigest` is set only when every step
// succeeds.
std::string CopyMirrorObject(const std::filesystem::path& object,
                             const std::filesystem::path& destination, std::string_view digest,
                             std::string& fetchedDigest) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(object, error)) {
    // A missing file, or something that is no regular file, gives the fixed text; any other error
    // gives its own message.
    return error && error != std::errc::no_such_file_or_directory ? error.message()
                                                                  : "镜像中没有该文件";
  }
  // What a failed copy left is no start of the file for the vendor's transfer to continue.
  const auto failed = [&destination](std::string why) {
    std::error_code ignored;
    // A failure to remove is ignored, so the reason returned stays the copy's.
    std::filesystem::remove(destination, ignored);
    return why;
  };
  std::filesystem::copy_file(object, destination, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) return failed(error.message());
  // The digest is read from `destination`, so what is checked is what was written.
  std::string digestNow = FileMd5Hex(destination, error);
  if (error) return failed(error.message());
  if (!DigestMatches(digestNow, digest)) return failed("内容与厂商给出的MD5不符");
  fetchedDigest = std::move(digestNow);
  return {};
}

}  // namespace devbench
