#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/posix/elevated_command.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

namespace fs = std::filesystem;

bool Passes(const std::vector<std::string>& command, const std::string& assignment) {
  return std::find(command.begin(), command.end(), assignment) != command.end();
}

// Root must not take folders or a CA file from an environment that anybody could have set: only
// what root owns and others cannot write goes to the elevated instance.
TEST(ElevatedCommandTest, PassesOnlyWhatRootOwnsAndOthersCannotWrite) {
  const fs::path base = fs::temp_directory_path() / ("elevated-" + std::to_string(getpid()));
  fs::create_directories(base);
  struct Case {
    const char* name;
    fs::perms mode;
    bool ownedByRoot;
    bool passed;
  } cases[] = {
      {"kept", fs::perms(0755), true, true},
      {"writable-by-all", fs::perms(0777), true, false},
      {"the-users", fs::perms(0755), false, false},
  };
  for (const Case& c : cases) {
    const fs::path folder = base / c.name;
    const fs::path ca = base / (std::string(c.name) + ".pem");
    fs::create_directories(folder);
    std::ofstream(ca) << "certificate";
    for (const fs::path& path : {folder, ca}) {
      fs::permissions(path, c.mode);
      if (!c.ownedByRoot && geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      }
    }
    if (c.ownedByRoot && geteuid() != 0) continue;  // only root can make a file root's
    const test::ScopedEnv appData("DEVBENCH_COMMON_APPDATA", folder.string());
    const test::ScopedEnv caFile("CURL_CA_BUNDLE", ca.string());
    const std::vector<std::string> command = ElevatedCommand("/usr/bin/devbench", "-hide");
    EXPECT_EQ(Passes(command, "DEVBENCH_COMMON_APPDATA=" + folder.string()), c.passed) << c.name;
    EXPECT_EQ(Passes(command, "CURL_CA_BUNDLE=" + ca.string()), c.passed) << c.name;
    EXPECT_EQ(command.front(), "pkexec");
    EXPECT_EQ(command.back(), "-hide");
  }
  EXPECT_FALSE(TrustedByRoot(base / "missing"));
  fs::remove_all(base);
}

}  // namespace
}  // namespace devbench::platform
