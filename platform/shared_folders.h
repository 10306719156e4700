#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace devbench::platform {

// The folders devbench shares between its programs and the users of a machine, below the
// application-data root: the configuration folder with the log and crash reports, the download
// folder with the update's lock beside it.

// Makes `folder` and every missing folder above it as shared folders. Windows: with a protected
// access list, nothing taken over from ProgramData (where every user may add folders and own what
// they add): SYSTEM, the administrators and the user making it have full control, every other user
// may read. Linux: mode 0755, so nobody but the owner may write whatever the umask. A folder
// that is there already is left as it is. The system's reason when one could not be made.
std::error_code MakeSharedFolder(const std::filesystem::path& folder);

// What the owner and the rights of an existing file or folder let whom do there.
struct Standing {
  enum class Owner {
    kSystem,  // SYSTEM, the administrators or TrustedInstaller; root on Linux
    kUser,    // the user running us
    kOther,
  };
  // What an account may do there besides its owner: add or change entries (or the file), and
  // remove or rename them or it, or change its rights.
  struct Rights {
    bool add = false;
    bool replace = false;
  };
  bool link = false;  // a link (a junction, a symbolic link): it leads elsewhere
  Owner owner = Owner::kOther;
  Rights user;    // the user running us
  Rights others;  // any other account (on Windows also groups the user belongs to)
};

// The standing of `path` as the system keeps it: on Windows its owner and access list
// (GetNamedSecurityInfoW); on Linux its owner and mode bits (group and others writing, the sticky
// bit). nullopt when there is nothing of that name.
std::optional<Standing> ProbeStanding(const std::filesystem::path& path);

}  // namespace devbench::platform
