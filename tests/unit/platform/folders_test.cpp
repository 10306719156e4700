#include "platform/folders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/posix/app_data_root.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

TEST(CommonAppDataFolder, EnvironmentOverrideWins) {
  ScopedEnv root("DEVBENCH_COMMON_APPDATA", "/srv/devbench-data");
  std::string note = "stale";
  EXPECT_EQ(CommonAppDataFolder(&note), "/srv/devbench-data");
  EXPECT_EQ(note, "");
}

TEST(AppDataRoot, UsesTheSystemRootWhenItsFolderCanBeCreated) {
  TempDir system;
  std::string note;
  EXPECT_EQ(ChooseAppDataRoot(system.path(), "/per-user", &note), system.path());
  EXPECT_TRUE(std::filesystem::is_directory(system / "tarnvale"));
  EXPECT_EQ(note, "");
}

TEST(AppDataRoot, UsesTheSystemRootWhenItsFolderExists) {
  TempDir system;
  std::filesystem::create_directory(system / "tarnvale");
  EXPECT_EQ(ChooseAppDataRoot(system.path(), "/per-user", nullptr), system.path());
}

TEST(AppDataRoot, FallsBackToThePerUserRootAndSaysWhy) {
  TempDir dir;
  // A file where the system root should be: nothing can be created below it, not even by root.
  WriteFileBytes(dir / "system", "");
  std::string note;
  EXPECT_EQ(ChooseAppDataRoot(dir / "system", dir / "user", &note), dir / "user");
  EXPECT_NE(note.find((dir / "system" / "tarnvale").string()), std::string::npos) << note;
  EXPECT_NE(note.find((dir / "user").string()), std::string::npos) << note;
}

TEST(ProgramFilesFolder, OverrideOrOpt) {
  {
    ScopedEnv root("DEVBENCH_PROGRAM_FILES", "/tmp/programs");
    EXPECT_EQ(ProgramFilesFolder(), "/tmp/programs");
  }
  ScopedEnv root("DEVBENCH_PROGRAM_FILES", std::nullopt);
  EXPECT_EQ(ProgramFilesFolder(), "/opt");
}

struct DesktopCase {
  const char* name;
  std::optional<std::string> user_dirs;  // nullopt: no user-dirs.dirs at all
  std::string expected;                  // relative to the home folder unless absolute
  friend void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }
};

const DesktopCase kDesktopCases[] = {
    {"no user dirs file", std::nullopt, "Desktop"},
    {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
    {"absolute", "XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
    {"among other entries",
     "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n"
     "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
     "Bureau"},
    {"commented out", "# XDG_DESKTOP_DIR=\"$HOME/old\"\n", "Desktop"},
    {"home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", ""},
    {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/my \\\"desk\\\"\"\n", "my \"desk\""},
    {"relative path is not allowed", "XDG_DESKTOP_DIR=\"desk\"\n", "Desktop"},
    {"unquoted is not allowed", "XDG_DESKTOP_DIR=$HOME/desk\n", "Desktop"},
    {"HOME prefix only as a whole name", "XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", "Desktop"},
};

class DesktopFolderTest : public ::testing::TestWithParam<DesktopCase> {
 protected:
  TempDir home_;
  TempDir config_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.path().string()};
};

TEST_P(DesktopFolderTest, FollowsUserDirs) {
  const DesktopCase& c = GetParam();
  if (c.user_dirs) WriteFileBytes(config_ / "user-dirs.dirs", *c.user_dirs);
  const std::filesystem::path expected =
      c.expected.empty() ? home_.path() : home_.path() / c.expected;
  EXPECT_EQ(DesktopFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopFolderTest, ::testing::ValuesIn(kDesktopCases),
                         test::CaseName());

TEST(ExecutablePath, NamesThisTestProgram) {
  const std::filesystem::path path = ExecutablePath();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "devbench_platform_tests");
}

}  // namespace
}  // namespace devbench::platform
