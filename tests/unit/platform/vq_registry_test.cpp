/*
 * Tests ReadVqInstallDirSetting against tarnvale/vq.conf files under the folders listed in
 * XDG_CONFIG_DIRS, which each test sets through UseDirs. The cases show several things: the first
 * file found answers even when it lacks the key, and an entry with no file does not answer.
 * Section and key names match regardless of case, and quotes and trailing whitespace around a
 * value are stripped. A long value is cut.
 */
#include "platform/vq_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

class VqRegistryTest : public ::testing::Test {
 protected:
  // The env_ member is optional so that the variable is set only when a test asks for it, and is
  // restored when the fixture is destroyed.
  void UseDirs(const std::string& dirs) { env_.emplace("XDG_CONFIG_DIRS", dirs); }
  void WriteConf(const std::string& dir, const std::string& content) {
    WriteFileBytes(root_ / dir / "tarnvale" / "vq.conf", content);
  }
  std::string Dir(const std::string& name) const { return (root_ / name).string(); }

  TempDir root_;
  std::optional<ScopedEnv> env_;
};

TEST_F(VqRegistryTest, ReadsInstallDirFromTheFirstFileFound) {
  WriteConf("b", "[vq]\r\nInstallDir = \"/opt/tarnvale/vq\" \r\n");
  WriteConf("c", "[vq]\nInstallDir=/elsewhere\n");
  UseDirs("relative/ignored:" + Dir("a") + ":" + Dir("b") + ":" + Dir("c"));
  EXPECT_EQ(ReadVqInstallDirSetting(), "/opt/tarnvale/vq");
}

TEST_F(VqRegistryTest, FirstFileAnswersEvenWithoutTheKey) {
  WriteConf("a", "[vq]\nVersion=1\n");
  WriteConf("b", "[vq]\nInstallDir=/elsewhere\n");
  UseDirs(Dir("a") + ":" + Dir("b"));
  EXPECT_EQ(ReadVqInstallDirSetting(), "");
}

TEST_F(VqRegistryTest, NothingRecorded) {
  UseDirs(Dir("a") + "::" + Dir("b"));
  EXPECT_EQ(ReadVqInstallDirSetting(), "");
}

TEST_F(VqRegistryTest, LongValueIsCut) {
  WriteConf("a", "[VQ]\ninstalldir=/" + std::string(400, 'd') + "\n");
  UseDirs(Dir("a"));
  // After the slash, 400 characters come back as 258, so the value read is 259 characters in all.
  EXPECT_EQ(ReadVqInstallDirSetting(), "/" + std::string(258, 'd'));
}

}  // namespace
}  // namespace devbench::platform
