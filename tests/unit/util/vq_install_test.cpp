/*
 * Tests that ReadVqInstallDir returns the InstallDir value from tarnvale/vq.conf under the folder
 * XDG_CONFIG_DIRS names, and that IsVqInstalled is true only when that recorded folder exists. The
 * fixture points XDG_CONFIG_DIRS at a per-test temporary folder in SetUp and puts the old value
 * back, or unsets it, in TearDown. Record writes the config file the code under test then reads.
 */
#include "util/vq_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The runtime's installer records its folder in tarnvale/vq.conf along $XDG_CONFIG_DIRS; each
// test points that variable at its own folder.
class VqInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caller's value is kept so TearDown can restore it; when there was none, saved_ stays
    // empty and TearDown unsets the variable rather than setting it to "".
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) saved_ = dirs;
    test::SetEnv("XDG_CONFIG_DIRS", (temp_.path() / "xdg").string());
  }
  void TearDown() override {
    if (saved_) {
      test::SetEnv("XDG_CONFIG_DIRS", *saved_);
    } else {
      test::UnsetEnv("XDG_CONFIG_DIRS");
    }
  }

  void Record(const std::string& installDir) {
    // Writes below temp_/xdg, the same folder SetUp put in XDG_CONFIG_DIRS.
    test::WriteFileBytes(temp_ / "xdg/tarnvale/vq.conf", "[vq]\nInstallDir=" + installDir + "\n");
  }

  const fs::path& root() const { return temp_.path(); }

 private:
  test::TempDir temp_;
  std::optional<std::string> saved_;
};

TEST_F(VqInstallTest, RecordedExistingFolderIsInstalled) {
  const fs::path folder = root() / "vq runtime";
  fs::create_directory(folder);
  Record(folder.string());
  EXPECT_EQ(ReadVqInstallDir(), folder.string());
  EXPECT_TRUE(IsVqInstalled());
}

TEST_F(VqInstallTest, RecordedFolderThatWasDeletedIsNotInstalled) {
  Record((root() / "removed").string());
  EXPECT_EQ(ReadVqInstallDir(), (root() / "removed").string());
  EXPECT_FALSE(IsVqInstalled());
}

TEST_F(VqInstallTest, NothingRecordedIsNotInstalled) {
  EXPECT_EQ(ReadVqInstallDir(), "");
  EXPECT_FALSE(IsVqInstalled());
  // An empty InstallDir value reads back as "" and counts as not installed, just like a missing
  // file.
  Record("");
  EXPECT_EQ(ReadVqInstallDir(), "");
  EXPECT_FALSE(IsVqInstalled());
}

}  // namespace
}  // namespace devbench
