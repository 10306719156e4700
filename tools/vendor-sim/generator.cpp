/*
 * Builds a synthetic SDK on disk: it writes catalog.json with the demo accounts and one version,
 * then fills that version's common tree with pseudo-random files. FileSizes fixes every file's
 * size up front so the total comes out exact. WriteRandomFile streams each file through one reused
 * 1 MiB block, so memory use does not grow with the SDK's size. Each file gets its own generator
 * seed, derived from the options' seed and the file's index.
 */
#include "tools/vendor-sim/generator.h"

#include <fcntl.h>
#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/vendor-sim/demo_catalog.h"
#include "tools/vendor-sim/state_files.h"

namespace devbench::sim {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kFilesPerFolder = 100;
constexpr std::size_t kBlock = 1 << 20;

// splitmix64: fast, and good enough to make content that neither compresses nor repeats.
std::uint64_t NextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Sizes that vary around the mean but add up to exactly `total`.
std::vector<std::uint64_t> FileSizes(std::uint64_t count, std::uint64_t total, std::uint64_t seed) {
  // Example: count 3 and total 100 give 33, 33 and 34. Each pair (0,1), (2,3) and so on then moves
  // a random amount below half the first size from the second file to the first, so the sum is
  // unchanged; an odd last file takes no part in the pairing.
  std::vector<std::uint64_t> sizes(count, total / count);
  sizes.back() += total % count;
  std::uint64_t state = seed;
  for (std::uint64_t i = 0; i + 1 < count; i += 2) {
    const std::uint64_t spread = sizes[i] / 2;
    const std::uint64_t delta = spread == 0 ? 0 : NextRandom(state) % spread;
    sizes[i] += delta;
    sizes[i + 1] -= delta;
  }
  return sizes;
}

bool WriteRandomFile(const fs::path& path, std::uint64_t size, std::uint64_t seed,
                     std::vector<std::uint64_t>& block, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::uint64_t state = seed;
  bool ok = true;
  while (ok && size > 0) {
    // The block is refilled before every write, so the generator keeps advancing and no megabyte
    // of a file repeats an earlier one.
    for (std::uint64_t& word : block) word = NextRandom(state);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock));
    ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
    size -= n;
  }
  if (!ok) error = "cannot write " + path.string() + ": " + std::strerror(errno);
  // The descriptor is closed even after a failed write, and a failing close also makes the result
  // false.
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool GenerateSyntheticSdk(const GenerateOptions& options, std::string& error) {
  // A zero count is refused up front because FileSizes divides by it.
  if (options.files == 0) {
    error = "--files must be at least 1";
    return false;
  }
  const fs::path common = options.out / "versions" / options.version / "common";
  std::error_code ec;
  fs::create_directories(common, ec);
  if (ec) {
    error = "cannot create " + common.string() + ": " + ec.message();
    return false;
  }
  Json::Value catalog(Json::objectValue);
  catalog["accounts"] = DemoAccounts();
  // append returns a reference to the new element, so the version's members are filled in place.
  Json::Value& version = catalog["versions"].append(Json::Value(Json::objectValue));
  version["sdkVersion"] = options.version;
  version["changelog"] = "Synthetic SDK of " + std::to_string(options.files) + " files and " +
                         std::to_string(options.bytes) + " bytes.";
  if (!WriteFileAtomically(options.out / "catalog.json", catalog.toStyledString(), error)) {
    return false;
  }

  const std::vector<std::uint64_t> sizes = FileSizes(options.files, options.bytes, options.seed);
  std::vector<std::uint64_t> block(kBlock / sizeof(std::uint64_t));
  for (std::uint64_t i = 0; i < options.files; ++i) {
    char folder[32];
    char name[32];
    // Example: file 250 goes to data/d0002/f000250.bin.
    std::snprintf(folder, sizeof(folder), "data/d%04llu",
                  static_cast<unsigned long long>(i / kFilesPerFolder));
    std::snprintf(name, sizeof(name), "f%06llu.bin", static_cast<unsigned long long>(i));
    // Files are written in index order, so a folder is created when its first file comes up.
    if (i % kFilesPerFolder == 0) fs::create_directories(common / folder, ec);
    // Seeds differ from file to file, so every file has different content.
    if (!WriteRandomFile(common / folder / name, sizes[i], options.seed * 1000003u + i, block,
                         error)) {
      return false;
    }
  }
  return true;
}

}  // namespace devbench::sim
