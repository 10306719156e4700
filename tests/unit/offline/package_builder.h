#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace devbench::test {

// One entry of a test archive.
struct ZipEntry {
  enum class Kind { File, Folder, Link, Gap };
  std::string name;
  std::string bytes;  // a file's content; a link's target; ignored for folders
  Kind kind = Kind::File;
  std::uint64_t gapBytes = 0;  // Kind::Gap: a hole before the next entry
};

// The programs that write the archives our users bring.
enum class Producer {
  InfoZip,         // `zip -r -y`: deflated, folders as entries, links stored as links
  Python,          // zipfile, stored
  PythonZip64,     // zipfile, deflated, every entry with ZIP64 sizes
  PythonOver4GiB,  // zipfile, stored, with a 5 GiB hole (sparse on disk) after the first entry
};

const char* ProducerName(Producer producer);
inline void PrintTo(Producer producer, std::ostream* os) { *os << ProducerName(producer); }

// Writes `entries` as a zip archive at `out`; `work` is a scratch folder. False, with the
// producer's output in `work`, when the producer failed. Gaps are honoured by the python
// producers only; InfoZip writes what the folder tree holds, in its own order.
bool BuildZip(Producer producer, const std::vector<ZipEntry>& entries,
              const std::filesystem::path& out, const std::filesystem::path& work);

// A file of a test SDK build.
struct SdkFile {
  std::string path;  // folder, "" at the root
  std::string name;
  std::string bytes;
  bool op = false;
};

// A recording program: appends "<path/name> <arguments>" to $DEVBENCH_RECORD_FILE.
SdkFile RecordingProgram(const std::string& path, const std::string& name, bool op = false);

// The manifest of `files` (digests in lower case), as a package carries it.
Json::Value ManifestOf(const std::vector<SdkFile>& files, const std::string& developerId,
                       const std::string& sdkVersion);

// The archive entries of a package: the manifest first, then every file at path/name.
std::vector<ZipEntry> PackageEntries(const std::vector<SdkFile>& files,
                                     const std::string& manifestText);

}  // namespace devbench::test
