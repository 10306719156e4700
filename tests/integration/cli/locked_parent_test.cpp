// The administrator made the installation folder and gave it to the developer, who may write it
// but not the folder it lies in. Updates work there, and the previous build is kept in the
// program's own data folder, or not at all where that would cost a copy of every replaced file.
// Root may write every folder, so as root devbench-cli runs as the user "nobody".
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/integration/cli/cli_fixture.h"
#include "tests/support/small_disk.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

struct LockedParentCase {
  const char* what;
  int keepPrevious;
  bool parentOnItsOwnDisk;  // the installation lies on another file system than the data folder
  const char* statusAfterUpdate;
};

class LockedParentTest : public test::CliTest,
                         public ::testing::WithParamInterface<LockedParentCase> {
 protected:
  void SetUp() override {
    parent_ = dir_ / "admin-made";
    fs::create_directories(parent_);
    if (GetParam().parentOnItsOwnDisk) {
      disk_ = std::make_unique<test::SmallDisk>(parent_, 64 << 20);
      if (!disk_->Mounted()) GTEST_SKIP() << "mounting a file system needs root rights";
    }
    fs::create_directory(install());
    ASSERT_EQ(Cli("config set install_path " + install().string() + "/").exitCode, 0);
    ASSERT_EQ(
        Cli("config set INSTALL.keep_previous " + std::to_string(GetParam().keepPrevious)).exitCode,
        0);
    if (geteuid() == 0) {
      // The simulator's CA where "nobody" can read it, and everything but the parent its own.
      fs::copy_file(sim_.ca_file(), dir_ / "ca.pem");
      for (std::string& assignment : env_) {
        if (assignment.starts_with("CURL_CA_BUNDLE=")) {
          assignment = "CURL_CA_BUNDLE=" + (dir_ / "ca.pem").string();
        }
      }
      ASSERT_EQ(test::RunProgram({"chown", "-R", "65534:65534", dir_.path().string()},
                                 dir_ / "chown.txt"),
                0);
      ASSERT_EQ(test::RunProgram({"chown", "0:0", parent_.string()}, dir_ / "chown.txt"), 0);
      fs::permissions(dir_.path(),
                      fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      runAs_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    fs::permissions(parent_,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::replace);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(parent_, fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  fs::path install() const { return parent_ / "sdk"; }

  fs::path parent_;
  std::unique_ptr<test::SmallDisk> disk_;
};

TEST_P(LockedParentTest, UpdatesAndKeepsThePreviousBuildWhereTheUserMayWrite) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  const test::CliRun first = Cli("update --sdk-version 2.0.0.0");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  const test::CliRun update = Cli("update");
  ASSERT_EQ(update.exitCode, 0) << update.output;
  EXPECT_EQ(Cli("verify").exitCode, 0);
  struct stat installed {};
  ASSERT_EQ(stat((install() / "all_file_json.json").c_str(), &installed), 0);
  EXPECT_EQ(installed.st_uid, geteuid() == 0 ? 65534u : geteuid()) << "installed as the user";

  // Nothing was written beside the installation.
  for (const auto& item : fs::directory_iterator(parent_)) {
    EXPECT_TRUE(item.path() == install() || item.path().filename() == "lost+found") << item.path();
  }
  const test::CliRun status = Cli("status");
  EXPECT_NE(status.output.find(GetParam().statusAfterUpdate), std::string::npos) << status.output;
  if (GetParam().keepPrevious == 0) {
    EXPECT_FALSE(fs::exists(dir_ / "tarnvale" / "sdk" / "previous"));
  }
  if (std::string(GetParam().statusAfterUpdate).starts_with("保留的上一版本")) {
    const test::CliRun back = Cli("rollback --yes");
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(Cli("config get sdk_version").output, "2.0.0.0\n");
    EXPECT_EQ(Cli("verify").exitCode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockedParentTest,
    ::testing::Values(LockedParentCase{"KeptInTheDataFolder", 1, false, "保留的上一版本：2.0.0.0"},
                      LockedParentCase{"KeepingOff", 0, false, "没有保留的上一版本"},
                      LockedParentCase{"OnAnotherFileSystem", 1, true, "没有保留的上一版本"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace devbench
