#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/progress_count.h"
#include "util/result_code.h"

namespace devbench {

// What the verification found for one file.
enum class FileVerdict : std::uint8_t {
  Ok,
  Missing,
  Changed,        // the digest differs, or the file changed while it was read
  Unreadable,     // with the system's reason
  Symlink,        // a symbolic link where a file or folder should be; never followed
  ManifestFault,  // the manifest names a place outside the installation folder; never opened
  Extra,          // under the installation folder but named by no manifest entry; left alone
};
inline constexpr std::size_t kVerdictCount = 7;

// The verdict's word in reports: "ok", "missing", "changed", "unreadable", "symlink",
// "manifest_fault", "extra".
const char* VerdictName(FileVerdict verdict);

struct FileFinding {
  FileVerdict verdict = FileVerdict::Ok;
  std::string file;     // relative to the installation folder, "/" between folders
  std::string reason;   // for an unreadable file: the system's reason
  bool damage = false;  // counts against the installation (a stray link or file does not)
};

// Called on the thread that runs the verification: progress a few times a second while files
// are read, then every finding, manifest entries in manifest order and then what else lies in
// the folder.
struct VerifyListener {
  std::function<void(const ProgressCount&)> progress;
  std::function<void(const FileFinding&)> finding;
};

struct VerifyOutcome {
  ResultCode result = ResultOk;  // the installed manifest's failure when it cannot be read
  std::string failText;          // translated, with such a failure
  std::array<std::size_t, kVerdictCount> counts{};
  std::uint64_t bytes = 0;  // read and digested
  std::size_t damage = 0;   // findings that count against the installation
  // The installed places of the damaged manifest entries, which a repair fetches again.
  std::vector<std::filesystem::path> damaged;
  // Damaged entries below a folder that is a symbolic link ("path/name"): nothing is written
  // through the link, so a repair leaves them.
  std::vector<std::string> behindLinks;

  std::size_t Count(FileVerdict verdict) const { return counts[static_cast<std::size_t>(verdict)]; }
};

// Checks every file the installed manifest of `installFolder` names against its digest, over a
// few threads (each file is read once, by one of them), and lists what else lies in the folder.
// Reads only: nothing is written, no symbolic link is followed, and a manifest path that leaves
// the folder is reported instead of opened. `threads` 0 means one per processor, at most four.
VerifyOutcome VerifyInstallation(const std::filesystem::path& installFolder,
                                 const VerifyListener& listener, unsigned threads = 0);

}  // namespace devbench
