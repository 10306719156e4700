/*
 * Packs a build for one developer into a zip. WritePackageZip writes the manifest entry and then
 * each file's bytes into a temporary archive and renames it into place. PackageCache::Get builds
 * that archive once per version and developer, records its size and digest, and hands later
 * callers the stored Package.
 */
#include "tools/vendor-sim/package_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <ctime>

namespace devbench::sim {
namespace {

constexpr unsigned long kUtf8NameFlag = 0x800;
// The high byte 3 marks a Unix host, so readers apply the mode bits kept in the upper half of
// external_fa.
constexpr unsigned long kMadeByUnix = (3u << 8) | 20u;

zip_fileinfo EntryInfo(unsigned mode) {
  zip_fileinfo info{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  info.external_fa = static_cast<uLong>(mode) << 16;
  return info;
}

bool OpenEntry(zipFile zip, const std::string& name, unsigned mode, std::uint64_t size) {
  const zip_fileinfo info = EntryInfo(mode);
  // Method and level 0 store entries uncompressed; zip64 is requested only from 0xFFFFFFFF bytes
  // up, so a 5 GiB file gets zip64 fields and a 1 MiB file does not.
  return zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                 kMadeByUnix, kUtf8NameFlag, size >= 0xFFFFFFFFu ? 1 : 0) == ZIP_OK;
}

bool CopyFileInto(zipFile zip, const CatalogFile& file) {
  const int fd = ::open(file.full.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The file's own mode is kept, so executable bits survive; when fstat fails the entry becomes a
  // plain 0644 regular file.
  const unsigned mode = ::fstat(fd, &st) == 0 ? st.st_mode : (S_IFREG | 0644);
  bool ok = OpenEntry(zip, file.rel, mode, file.size);
  std::vector<char> block(1 << 20);
  ssize_t n = 0;
  while (ok && (n = ::read(fd, block.data(), block.size())) > 0) {
    ok = zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(n)) == ZIP_OK;
  }
  ::close(fd);
  // n of zero means the loop ended at end of file rather than on a read error.
  ok = ok && n == 0;
  return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

}  // namespace

bool WritePackageZip(const std::filesystem::path& out, const std::string& manifest_text,
                     const std::vector<BuildFile>& files, std::string& error) {
  // Writing to a .tmp sibling and renaming only on success keeps a half-written archive from ever
  // appearing under the final name.
  const std::filesystem::path temp = out.string() + ".tmp";
  zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    error = "cannot create " + temp.string();
    return false;
  }
  bool ok = OpenEntry(zip, "all_file_json.json", S_IFREG | 0644, manifest_text.size()) &&
            zipWriteInFileInZip(zip, manifest_text.data(),
                                static_cast<unsigned>(manifest_text.size())) == ZIP_OK &&
            zipCloseFileInZip(zip) == ZIP_OK;
  for (const BuildFile& entry : files) {
    if (!ok) break;
    ok = CopyFileInto(zip, *entry.file);
    // The loop stops at the first failure, so error names the first file that could not be packed.
    if (!ok) error = "cannot pack " + entry.file->full.string();
  }
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, out, ec);
  if (!ok || ec) {
    // An error already set by a failing file is kept; otherwise a general write error is reported.
    if (error.empty()) error = "cannot write " + out.string();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<Package> PackageCache::Get(const SdkBuild& build, const Account& account,
                                         DigestCache& digests, std::string& error) {
  const std::string developer = account.DeveloperIdText();
  const std::string key = build.version + "/" + developer;
  // One lock for all packages: two first requests for the same package must not both pack it.
  std::lock_guard lock(mutex_);
  // A hit returns a copy of the stored Package; failures are never stored, so the next request
  // tries to pack again.
  if (const auto it = packages_.find(key); it != packages_.end()) return it->second;

  Package package;
  package.name = "Kavrin SDK " + build.version + ".zip";
  package.url_path = "/packages/" + key + "/" + package.name;
  const std::filesystem::path folder = dir_ / build.version / developer;
  package.file = folder / package.name;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string manifest = ManifestText(BuildManifest(build, account, digests));
  if (!WritePackageZip(package.file, manifest, FilesOfBuild(build, account, digests), error)) {
    return std::nullopt;
  }
  package.size = std::filesystem::file_size(package.file, ec);
  package.md5 = digests.Digest(package.file);
  if (ec || package.md5.empty()) {
    error = "cannot read back " + package.file.string();
    return std::nullopt;
  }
  packages_[key] = package;
  return package;
}

}  // namespace devbench::sim
