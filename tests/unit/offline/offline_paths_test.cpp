/*
 * Checks the path helpers behind offline packages: how a taken file name gets a number, where the
 * default package path lands, how a chosen folder becomes a package path, and which message the
 * download and import checks return for bad input. Each test works inside its own temporary
 * folder. It fills names there with files, folders and links before calling the helpers.
 */
#include <gtest/gtest.h>

#include "offline/offline_download_task.h"
#include "offline/offline_import_task.h"
#include "offline/unique_path.h"
#include "platform/folders.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

class OfflinePathsTest : public ::testing::Test {
 protected:
  // One byte is enough for the name to exist as a regular file.
  void Touch(const fs::path& file) const { test::WriteFileBytes(file, "x"); }
  test::TempDir dir_;
};

TEST_F(OfflinePathsTest, UniquePathNumbersTakenNamesLikeTheShell) {
  const fs::path wanted = dir_ / "tarn_offline_package.zip";
  EXPECT_EQ(MakeUniquePath(wanted), wanted) << "a free name stays as it is";

  Touch(wanted);
  // Numbering starts at 2 and goes before the extension, so a taken "tarn_offline_package.zip"
  // gives "tarn_offline_package (2).zip".
  EXPECT_EQ(MakeUniquePath(wanted), dir_ / "tarn_offline_package (2).zip");
  Touch(dir_ / "tarn_offline_package (2).zip");
  fs::create_directory(dir_ / "tarn_offline_package (3).zip");
  const bool links = test::CanCreateLinks();
  // A link is made only where the system allows it, so the expected number below is (5) with the
  // dangling link in slot 4 and (4) without it.
  if (links) fs::create_symlink(dir_ / "nowhere", dir_ / "tarn_offline_package (4).zip");
  EXPECT_EQ(MakeUniquePath(wanted),
            dir_ / (links ? "tarn_offline_package (5).zip" : "tarn_offline_package (4).zip"))
      << "folders and dangling links hold their names too";

  Touch(dir_ / "README");
  // A name without an extension gets its number at the end.
  EXPECT_EQ(MakeUniquePath(dir_ / "README"), dir_ / "README (2)");
}

TEST_F(OfflinePathsTest, DefaultPathIsOnTheDesktopAndFree) {
#ifdef _WIN32
  // Windows names the desktop itself: the Wine prefix's own here. What the test puts there goes.
  const fs::path desktop = platform::DesktopFolder();
#else
  // HOME points at the temporary folder and the config folder holds nothing, so the desktop is
  // expected at HOME/Desktop, which does not exist yet.
  const test::ScopedEnv home("HOME", dir_.path().string());
  const test::ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
  const fs::path desktop = dir_ / "Desktop";
#endif
  EXPECT_EQ(DefaultPackagePath(), desktop / "tarn_offline_package.zip");
  EXPECT_TRUE(fs::is_directory(desktop)) << "a missing desktop folder is made";

  Touch(desktop / "tarn_offline_package.zip");
  EXPECT_EQ(DefaultPackagePath(), desktop / "tarn_offline_package (2).zip");
  // On Windows the desktop is not the temporary folder, so the file made there is removed by hand.
  fs::remove(desktop / "tarn_offline_package.zip");
}

TEST_F(OfflinePathsTest, ChosenFolderGetsThePackageName) {
  EXPECT_EQ(PackagePathInFolder("/"), "/tarn_offline_package.zip") << "one separator at the root";
  // "." and ".." are resolved and the trailing separator is dropped, so a/./b/.. comes out as a.
  EXPECT_EQ(PackagePathInFolder(dir_ / "a" / "." / "b" / ".." / ""),
            dir_ / "a" / "tarn_offline_package.zip");
  Touch(dir_ / "tarn_offline_package.zip");
  EXPECT_EQ(PackagePathInFolder(dir_.path().string() + "//"),
            dir_ / "tarn_offline_package (2).zip");
}

TEST_F(OfflinePathsTest, DownloadTargetNeedsAnExistingFolderAndAName) {
  fs::create_directory(dir_ / "folder");
  // A bare or empty path has no folder and gets the folder message. A path ending in a separator,
  // naming an existing folder or ending in ".." gets the file-name message. Any name, with or
  // without an extension, passes once its folder exists.
  const struct {
    fs::path file;
    std::optional<std::string> problem;
  } kCases[] = {
      {dir_ / "pkg.zip", std::nullopt},
      {dir_ / "any name", std::nullopt},
      {dir_ / "missing" / "pkg.zip", "请选择有效的文件存放目录"},
      {"pkg.zip", "请选择有效的文件存放目录"},
      {"", "请选择有效的文件存放目录"},
      {"/", "请输入有效的文件名"},
      {dir_.path().string() + "/", "请输入有效的文件名"},
      {dir_ / "folder", "请输入有效的文件名"},
      {dir_ / "..", "请输入有效的文件名"},
  };
  for (const auto& c : kCases) EXPECT_EQ(CheckDownloadPath(c.file), c.problem) << c.file;
}

TEST_F(OfflinePathsTest, ImportNeedsAZipAndAnInstallationFolder) {
  // Upper- and lower-case extensions, ".zip" followed by another extension, and names with no dot
  // set up the extension cases; folder.zip is a folder, so it counts as a missing package.
  for (const char* name : {"SDK.ZIP", "sdk.zip", "SDK.zip.bak", "sdk", "zip"}) Touch(dir_ / name);
  fs::create_directory(dir_ / "folder.zip");
  fs::create_directory(dir_ / "install");
  const std::string install = (dir_ / "install").string();
  // The installation folder "new/sdk" is refused because it does not exist, while "made/sdk/" with
  // a trailing separator passes.
  const struct {
    fs::path package;
    std::string installFolder;
    std::optional<std::string> problem;
  } kCases[] = {
      {dir_ / "SDK.ZIP", install, std::nullopt},
      {dir_ / "sdk.zip", install, std::nullopt},
      {dir_ / "missing.zip", install, "请选择已存在的离线包"},
      {dir_ / "folder.zip", install, "请选择已存在的离线包"},
      {dir_ / "SDK.zip.bak", install, "请选择zip格式的离线安装包"},
      {dir_ / "sdk", install, "请选择zip格式的离线安装包"},
      {dir_ / "zip", install, "请选择zip格式的离线安装包"},
      {dir_ / "sdk.zip", "", "请输入安装目录"},
      {dir_ / "sdk.zip", (dir_ / "new" / "sdk").string(), "安装的目录不存在"},
      {dir_ / "sdk.zip", (dir_ / "made" / "sdk/").string(), std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CheckImportInput(c.package, c.installFolder), c.problem)
        << c.package << " | " << c.installFolder;
  }
  // Even the refused case leaves its parent folder behind, but never the installation folder
  // itself.
  EXPECT_TRUE(fs::is_directory(dir_ / "new")) << "the folders above the installation are made";
  EXPECT_FALSE(fs::exists(dir_ / "new" / "sdk"));
}

}  // namespace
}  // namespace devbench
