// A folder of the installation that the user cannot read is named, and the walk goes on with the
// folders after it. Root reads every folder, so as root the verification runs as "nobody".
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "update/verify_installation.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The findings, one "verdict file" line each, of a verification run as an ordinary user.
std::string FindingsAsOrdinaryUser(const fs::path& install) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(1);
    }
    std::string lines;
    VerifyListener listener;
    listener.finding = [&](const FileFinding& f) {
      lines += std::string(VerdictName(f.verdict)) + " " + f.file + "\n";
    };
    VerifyInstallation(install, listener, 1);
    const auto size = static_cast<ssize_t>(lines.size());
    _exit(write(channel[1], lines.data(), lines.size()) == size ? 0 : 1);
  }
  close(channel[1]);
  std::string lines;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, got);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : "the verification did not run";
}

TEST(VerifyUnreadableFolder, IsNamedAndWhatLiesAfterItIsStillListed) {
  test::TempDir dir;
  const fs::path install = dir / "sdk";
  test::WriteFileBytes(install / "readme.txt", "readme");
  test::WriteFileBytes(install / "all_file_json.json",
                       R"({"common":{"version":"1","files":[{"name":"readme.txt","path":"",)"
                       R"("hash":")" +
                           Md5Hex("readme") + R"("}]},"private":{"version":"1","files":[]}})");
  test::WriteFileBytes(install / "a-locked" / "inside.txt", "unseen");
  test::WriteFileBytes(install / "z-open" / "stray.txt", "stray");
  for (const fs::path& folder : {dir.path(), install, install / "z-open"}) {
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
  }
  for (const fs::path& file :
       {install / "readme.txt", install / "all_file_json.json", install / "z-open" / "stray.txt"}) {
    fs::permissions(file, fs::perms::all, fs::perm_options::replace);
  }
  fs::permissions(install / "a-locked", fs::perms::owner_all, fs::perm_options::replace);
  if (geteuid() != 0) fs::permissions(install / "a-locked", fs::perms::none);

  // Folders are walked in the order the system lists them.
  std::vector<std::string> findings;
  std::istringstream lines(FindingsAsOrdinaryUser(install));
  for (std::string line; std::getline(lines, line);) findings.push_back(line);
  std::sort(findings.begin(), findings.end());
  EXPECT_EQ(findings, (std::vector<std::string>{"extra z-open/stray.txt", "ok readme.txt",
                                                "unreadable a-locked"}));
  fs::permissions(install / "a-locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace devbench
