/*
 * Tests the checks that decide whether folders may be written. A fake probe maps paths to
 * FolderAccess and drives CanWriteFolder, which decides by the folder asked for or by its nearest
 * existing parent. The same probe drives HasGateRights, which combines the root flag with the
 * folders that GateFolders picks from an installation setup, an install path and a gate. The last
 * test probes real folders through AsOrdinaryUser. When run as root, it forks and drops to uid
 * 65534 so that read-only modes actually refuse writes, and it sends the results back through a
 * pipe.
 */
#include "platform/posix/folder_rights.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::TempDir;
using test::WriteFileBytes;
using Folders = std::map<std::filesystem::path, FolderAccess>;

constexpr FolderAccess kW = FolderAccess::kWritable;
constexpr FolderAccess kR = FolderAccess::kReadOnly;

// A file system of the folders named; everything else is missing.
FolderProbe FakeProbe(const Folders& folders) {
  // The lambda captures the map by value, so the probe stays valid after its argument is gone.
  // Lookups are exact map matches, so the trailing-slash and dot-dot cases below pass only because
  // CanWriteFolder itself turns the asked path into keys such as "/a" and "/c".
  return [folders](const std::filesystem::path& path) {
    const auto found = folders.find(path);
    return found == folders.end() ? FolderAccess::kMissing : found->second;
  };
}

TEST(CanWriteFolder, TheFolderOrItsNearestExistingParentDecides) {
  struct Case {
    const char* what;
    Folders folders;
    const char* asked;
    bool writable;
  };
  // Dot-dot case traced: "/a/../c/d" means /c/d. The folder /c/d is missing and its parent /c is
  // writable, so the answer is true even though /a is read-only. In the root case, /a is the
  // nearest existing parent of /a/b/c, so its kR outweighs the writable "/".
  const Case cases[] = {
      {"writable", {{"/a/b", kW}}, "/a/b", true},
      {"not writable", {{"/a/b", kR}}, "/a/b", false},
      {"missing, writable parent", {{"/a", kW}}, "/a/b", true},
      {"missing, read-only parent", {{"/a", kR}}, "/a/b", false},
      {"two levels missing below a writable one", {{"/a", kW}}, "/a/b/c/", true},
      {"the nearest parent wins over the root", {{"/", kW}, {"/a", kR}}, "/a/b/c", false},
      {"nothing exists at all", {}, "/a/b", false},
      {"read-only beside a writable sibling", {{"/a", kR}, {"/c", kW}}, "/a/b", false},
      {"dot-dot goes to the sibling", {{"/a", kR}, {"/c", kW}}, "/a/../c/d", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CanWriteFolder(c.asked, FakeProbe(c.folders)), c.writable);
  }
}

TEST(HasGateRights, RootOrEveryFolderTheGateNeeds) {
  const InstallationSetup setup = {.kind = SetupKind::kPerUser,
                                   .app_data_root = "/data",
                                   .program_files = "/programs",
                                   .autostart = "/autostart",
                                   .reason = {}};
  // Everything this installation uses can be written; each case spoils some of it.
  const Folders usable = {{"/data/tarnvale/sdk", kW}, {"/programs", kW}, {"/autostart", kW}};
  struct Case {
    const char* what;
    Folders changes;
    std::string installPath;
    AdminGate gate;
    bool root;
    bool allowed;
  };
  // An install path, when one is given, replaces /programs. In the "not made yet" case, /programs
  // is read-only, but /home/ann/sdk/ is missing and its parent /home/ann is writable, so the
  // answer is allowed. "/opt/tarnvale/sdk/" falls back to the read-only /opt and is refused.
  const Case cases[] = {
      {"all writable", {}, "", AdminGate::kAutostart, false, true},
      {"configuration folder read-only",
       {{"/data/tarnvale/sdk", kR}},
       "",
       AdminGate::kInstallation,
       false,
       false},
      {"no installation folder yet: the proposed one decides",
       {{"/programs", kR}},
       "",
       AdminGate::kInstallation,
       false,
       false},
      {"a root-owned installation",
       {{"/opt", kR}},
       "/opt/tarnvale/sdk/",
       AdminGate::kInstallation,
       false,
       false},
      {"an installation not made yet below a writable folder",
       {{"/programs", kR}, {"/home/ann", kW}},
       "/home/ann/sdk/",
       AdminGate::kInstallation,
       false,
       true},
      {"read-only autostart does not stop an update",
       {{"/autostart", kR}},
       "",
       AdminGate::kInstallation,
       false,
       true},
      {"read-only autostart stops the autostart box",
       {{"/autostart", kR}},
       "",
       AdminGate::kAutostart,
       false,
       false},
      {"autostart folder missing below a writable one",
       {{"/autostart", FolderAccess::kMissing}, {"/", kW}},
       "",
       AdminGate::kAutostart,
       false,
       true},
      {"root needs nothing",
       {{"/data/tarnvale/sdk", kR}, {"/programs", kR}, {"/autostart", kR}},
       "",
       AdminGate::kAutostart,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders folders = usable;
    // Changes overwrite or add entries in a copy of the usable map. A kMissing entry behaves like
    // no entry, so for the missing autostart folder "/" decides.
    for (const auto& [path, access] : c.changes) folders[path] = access;
    EXPECT_EQ(HasGateRights(c.root, GateFolders(setup, c.installPath, c.gate), FakeProbe(folders)),
              c.allowed);
  }
}

// Runs `probe` as the unprivileged user "nobody" when we are root (root may write anything, so
// only an ordinary user shows what a read-only folder does), else as ourselves.
std::vector<FolderAccess> AsOrdinaryUser(const std::function<std::vector<FolderAccess>()>& probe) {
  // Someone other than root is already bound by the mode bits, so the probe can run in this
  // process.
  if (geteuid() != 0) return probe();
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t kNobody = 65534;
    // Supplementary groups and the gid are dropped before the uid, because after setuid to an
    // ordinary user the process may no longer change them. Any failure ends the child with status
    // 1.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    std::vector<FolderAccess> results = probe();
    const auto bytes = static_cast<ssize_t>(results.size() * sizeof(FolderAccess));
    // The values travel as raw bytes, which the parent can read back because it is the same
    // program. Status 0 means the whole vector was written.
    _exit(write(channel[1], results.data(), bytes) == bytes ? 0 : 1);
  }
  // The parent closes its own write end so that the read loop sees end of file once the child
  // exits; otherwise the read would block forever.
  close(channel[1]);
  std::vector<FolderAccess> results;
  FolderAccess result{};
  while (read(channel[0], &result, sizeof result) == sizeof result) results.push_back(result);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A failed child yields an empty vector, which the caller's size assertion then reports.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? results : std::vector<FolderAccess>{};
}

TEST(ProbeFolder, WhatAnOrdinaryUserMayDoWithRealFolders) {
  TempDir dir;
  // "nobody" must be able to reach the folders to look at them.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
  std::filesystem::create_directory(dir / "own");
  if (geteuid() == 0) {
    // As root, "own" is handed to "nobody" so that the probing user owns it. Otherwise the test
    // user already owns it.
    ASSERT_EQ(chown((dir / "own").c_str(), 65534, 65534), 0);
  }
  std::filesystem::create_directory(dir / "read-only");
  // The write bits are off for everyone, including the owner when the test does not run as root.
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
  WriteFileBytes(dir / "file", "");

  // A plain file counts as read-only, and so does a path below a file.
  const std::vector<std::pair<const char*, FolderAccess>> cases = {
      {"own", kW},  {"read-only", kR},  {"missing", FolderAccess::kMissing},
      {"file", kR}, {"file/below", kR},
  };
  const std::vector<FolderAccess> seen = AsOrdinaryUser([&] {
    std::vector<FolderAccess> results;
    for (const auto& [name, expected] : cases) results.push_back(ProbeFolder(dir / name));
    // The whole check, for a folder not made yet below each kind of parent.
    results.push_back(CanWriteFolder(dir / "own" / "new" / "sdk", ProbeFolder) ? kW : kR);
    results.push_back(CanWriteFolder(dir / "read-only" / "new" / "sdk", ProbeFolder) ? kW : kR);
    return results;
  });
  ASSERT_EQ(seen.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i], cases[i].second) << cases[i].first;
  }
  EXPECT_EQ(seen[cases.size()], kW) << "missing below a writable parent";
  EXPECT_EQ(seen[cases.size() + 1], kR) << "missing below a read-only parent";
}

}  // namespace
}  // namespace devbench::platform
