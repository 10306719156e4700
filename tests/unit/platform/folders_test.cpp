/*
 * Tests how the POSIX platform layer picks its folders. ResolveSetup reads the overrides, HOME and
 * XDG_CONFIG_HOME from the environment, which ScopedEnv sets for the test, and the single-folder
 * accessors must agree with its result. ChooseAppDataRoot uses the system root when a tarnvale
 * folder can be found or created below it; otherwise it falls back to the per-user root and writes
 * a note. ChooseSetup runs over a parameter table, and its DescribeSetup line is checked.
 * DesktopFolder parses user-dirs.dirs, and ExecutablePath must name the test program.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/posix/app_data_root.h"
#include "platform/posix/setup_choice.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

TEST(ResolveSetup, ReadsTheOverridesAndTheUsersFolders) {
  // The expected folders are built from HOME and XDG_CONFIG_HOME, so the program-files and
  // autostart overrides must not apply here. A data root elsewhere makes the setup per-user.
  ScopedEnv root("DEVBENCH_COMMON_APPDATA", "/srv/devbench-data");
  ScopedEnv programs("DEVBENCH_PROGRAM_FILES", std::nullopt);
  ScopedEnv autostart("DEVBENCH_AUTOSTART_DIR", std::nullopt);
  ScopedEnv home("HOME", "/home/ann");
  ScopedEnv config("XDG_CONFIG_HOME", "/home/ann/cfg");
  const InstallationSetup setup = ResolveSetup();
  EXPECT_EQ(setup.app_data_root, "/srv/devbench-data");
  EXPECT_EQ(setup.kind, SetupKind::kPerUser);
  EXPECT_EQ(setup.program_files, "/home/ann/.local/opt");
  EXPECT_EQ(setup.autostart, "/home/ann/cfg/autostart");
  EXPECT_EQ(CommonAppDataFolder(), setup.app_data_root);
  EXPECT_EQ(ProgramFilesFolder(), setup.program_files);
  EXPECT_EQ(AutostartFolder(), setup.autostart);
}

TEST(AppDataRoot, UsesTheSystemRootWhenItsFolderCanBeCreated) {
  TempDir system;
  std::string note;
  // When the system root is used, the note stays empty, and the tarnvale folder is created as a
  // side effect.
  EXPECT_EQ(ChooseAppDataRoot(system.path(), "/per-user", &note), system.path());
  EXPECT_TRUE(std::filesystem::is_directory(system / "tarnvale"));
  EXPECT_EQ(note, "");
}

TEST(AppDataRoot, UsesTheSystemRootWhenItsFolderExists) {
  TempDir system;
  std::filesystem::create_directory(system / "tarnvale");
  // The null note shows that callers may skip the explanation.
  EXPECT_EQ(ChooseAppDataRoot(system.path(), "/per-user", nullptr), system.path());
}

TEST(AppDataRoot, FallsBackToThePerUserRootAndSaysWhy) {
  TempDir dir;
  // A file where the system root should be: nothing can be created below it, not even by root.
  WriteFileBytes(dir / "system", "");
  std::string note;
  // The note names both the folder that could not be made and the root used instead.
  EXPECT_EQ(ChooseAppDataRoot(dir / "system", dir / "user", &note), dir / "user");
  EXPECT_NE(note.find((dir / "system" / "tarnvale").string()), std::string::npos) << note;
  EXPECT_NE(note.find((dir / "user").string()), std::string::npos) << note;
}

// Each row gives the inputs to ChooseSetup and the result expected from it. reason only needs to
// appear somewhere in setup.reason.
struct SetupCase {
  const char* name;
  bool systemRootUsable;
  std::string appDataOverride;  // "{system}" stands for the system root
  std::string programFilesOverride;
  std::string autostartOverride;
  SetupKind kind;
  std::string appDataRoot;  // "{system}", "{data}" or a path
  std::string programFiles;
  std::string autostart;
  std::string reason;  // a part of the reason
  friend void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }
};

// The kind follows where the data root lies, not whether it can be written. In row 3 the system
// root is usable but the override points to /srv/data, so the setup is per-user. In row 4 the
// override equals the system root, which is unusable, yet the setup is machine-wide.
const SetupCase kSetupCases[] = {
    {"machine-wide when the system root is usable", true, "", "", "", SetupKind::kMachineWide,
     "{system}", "/opt", "/etc/xdg/autostart", "tarnvale is writable"},
    {"per-user when it is not", false, "", "", "", SetupKind::kPerUser, "{data}",
     "/home/ann/.local/opt", "/home/ann/cfg/autostart", "cannot be used"},
    {"an overridden data root elsewhere is per-user", true, "/srv/data", "", "",
     SetupKind::kPerUser, "/srv/data", "/home/ann/.local/opt", "/home/ann/cfg/autostart",
     "DEVBENCH_COMMON_APPDATA is set"},
    {"an overridden data root on the system root is machine-wide", false, "{system}", "", "",
     SetupKind::kMachineWide, "{system}", "/opt", "/etc/xdg/autostart",
     "DEVBENCH_COMMON_APPDATA is set"},
    {"folder overrides win in a machine-wide setup", true, "", "/srv/programs", "/srv/auto",
     SetupKind::kMachineWide, "{system}", "/srv/programs", "/srv/auto", "writable"},
    {"folder overrides win in a per-user setup", false, "", "/srv/programs", "/srv/auto",
     SetupKind::kPerUser, "{data}", "/srv/programs", "/srv/auto", "cannot be used"},
};

class SetupTest : public ::testing::TestWithParam<SetupCase> {
 protected:
  // Any other text passes through unchanged, including "", which leaves the override empty.
  std::string Expand(const std::string& text) const {
    if (text == "{system}") return system_.string();
    if (text == "{data}") return (dir_ / "data").string();
    return text;
  }

  TempDir dir_;
  // system_ is declared after dir_, so dir_ already exists when system_ is built from it.
  std::filesystem::path system_ = dir_ / "system";
};

TEST_P(SetupTest, FollowsTheDataRoot) {
  const SetupCase& c = GetParam();
  if (c.systemRootUsable) {
    std::filesystem::create_directory(system_);
  } else {
    // A file where the system root should be: nothing can be created below it, not even by root.
    WriteFileBytes(system_, "");
  }
  // The designated initializers must follow the order of the struct's members.
  const InstallationSetup setup = ChooseSetup({.app_data_override = Expand(c.appDataOverride),
                                               .program_files_override = c.programFilesOverride,
                                               .autostart_override = c.autostartOverride,
                                               .system_root = system_,
                                               .home = "/home/ann",
                                               .data_home = dir_ / "data",
                                               .config_home = "/home/ann/cfg"});
  EXPECT_EQ(setup.kind, c.kind);
  EXPECT_EQ(setup.app_data_root, Expand(c.appDataRoot));
  EXPECT_EQ(setup.program_files, c.programFiles);
  EXPECT_EQ(setup.autostart, c.autostart);
  EXPECT_NE(setup.reason.find(c.reason), std::string::npos) << setup.reason;

  const std::string line = DescribeSetup(setup);
  const char* kind =
      c.kind == SetupKind::kMachineWide ? "machine-wide setup (" : "per-user setup (";
  // The line must start with the kind, then the full reason in parentheses, and must mention the
  // autostart folder somewhere.
  EXPECT_TRUE(line.starts_with(kind + setup.reason + ")")) << line;
  EXPECT_NE(line.find(c.autostart), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupTest, ::testing::ValuesIn(kSetupCases), test::CaseName());

struct DesktopCase {
  const char* name;
  std::optional<std::string> user_dirs;  // nullopt: no user-dirs.dirs at all
  // An empty expected means the home folder itself.
  std::string expected;                  // relative to the home folder unless absolute
  friend void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }
};

// Every malformed entry falls back to Desktop: relative, unquoted, commented out, or $HOMEWORK,
// where $HOME is not a whole name. "$HOME" alone gives the home folder.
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
  // The variables are declared after the folders, so they are set from existing paths and restored
  // before the folders are removed.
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
  // This only holds while the test binary keeps this file name.
  EXPECT_EQ(path.filename(), "devbench_platform_tests");
}

}  // namespace
}  // namespace devbench::platform
