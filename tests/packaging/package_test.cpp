// scripts/package builds the Debian package once; its control fields, its files, the build it
// carries and lintian's verdict are checked here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/packaging/captured_run.h"

namespace devbench::test {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const CapturedRun build =
        RunCaptured({DEVBENCH_SOURCE_DIR "/scripts/package", DEVBENCH_PACKAGE_BUILD_DIR});
    ASSERT_EQ(build.code, 0) << build.output;
    // The script names the package on its last line.
    const std::string output = Trimmed(build.output);
    deb_ = new fs::path(output.substr(output.rfind('\n') + 1));
    ASSERT_EQ(deb_->filename().string(), "devbench_" DEVBENCH_VERSION "_amd64.deb") << output;
    contents_ = new TempDir;
    const CapturedRun unpack = RunCaptured({"dpkg-deb", "-x", *deb_, contents_->path()});
    ASSERT_EQ(unpack.code, 0) << unpack.output;
  }
  static void TearDownTestSuite() {
    delete contents_;
    delete deb_;
  }

  static std::string Field(const std::string& name) {
    const CapturedRun run = RunCaptured({"dpkg-deb", "-f", *deb_, name});
    EXPECT_EQ(run.code, 0) << run.output;
    return Trimmed(run.output);
  }
  static std::string Unpacked(const fs::path& relative) {
    return ReadFileBytes(contents_->path() / relative);
  }

  static fs::path* deb_;
  static TempDir* contents_;
};
fs::path* PackageTest::deb_ = nullptr;
TempDir* PackageTest::contents_ = nullptr;

TEST_F(PackageTest, ControlFieldsDescribeThePackage) {
  EXPECT_EQ(Field("Package"), "devbench");
  EXPECT_EQ(Field("Version"), DEVBENCH_VERSION);
  EXPECT_EQ(Field("Architecture"), Trimmed(RunCaptured({"dpkg", "--print-architecture"}).output));
  EXPECT_EQ(Field("Section"), "devel");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_TRUE(std::regex_match(Field("Maintainer"), std::regex(".+ <[^ ]+@[^ ]+>")))
      << Field("Maintainer");
  // A summary line and a longer text below it.
  const std::string description = Field("Description");
  EXPECT_TRUE(description.starts_with("Kavrin SDK developer toolbox\n ")) << description;

  // The libraries dpkg-shlibdeps found in the binaries, and what no binary links but the program
  // needs: a CJK font, xdg-open, pkexec.
  std::set<std::string> depends;
  std::istringstream list(Field("Depends"));
  for (std::string item; std::getline(list >> std::ws, item, ',');) {
    depends.insert(item.substr(0, item.find(' ')));
  }
  for (const char* package :
       {"libc6", "libstdc++6", "libqt6widgets6", "libqt6svg6", "libcurl4", "libjsoncpp25",
        "libxcb1", "fonts-wqy-microhei", "xdg-utils", "pkexec"}) {
    EXPECT_TRUE(depends.contains(package)) << package << " is missing in " << Field("Depends");
  }
}

TEST_F(PackageTest, FilesAreWhereDesktopsAndDebianLookForThem) {
  const CapturedRun list = RunCaptured({"dpkg-deb", "-c", *deb_});
  ASSERT_EQ(list.code, 0) << list.output;
  std::set<std::string> files;
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);) {
    const std::string path = line.substr(line.find("./"));
    EXPECT_TRUE(path.starts_with("./usr/")) << path;
    if (!path.ends_with("/")) files.insert(path);
  }
  std::set<std::string> expected = {
      "./usr/bin/devbench",
      "./usr/bin/devbench-cli",
      "./usr/lib/devbench/devbench-frame.so",
      "./usr/share/applications/com.tarnvale.devbench.desktop",
      "./usr/share/metainfo/com.tarnvale.devbench.metainfo.xml",
      "./usr/share/icons/hicolor/scalable/apps/com.tarnvale.devbench.svg",
      "./usr/share/bash-completion/completions/devbench-cli",
      "./usr/share/man/man1/devbench.1.gz",
      "./usr/share/man/man1/devbench-cli.1.gz",
      "./usr/share/doc/devbench/copyright",
      "./usr/share/doc/devbench/changelog.gz",
  };
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    expected.insert("./usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                    std::to_string(size) + "/apps/com.tarnvale.devbench.png");
  }
  // Exactly these: nothing of the tests, the simulator or the build tools comes along.
  EXPECT_EQ(files, expected);
}

TEST_F(PackageTest, PackagedProgramHasNoTestHooksAndRuns) {
  // The test build has the switches, so their absence here is the build option's doing.
  EXPECT_NE(ReadFileBytes(DEVBENCH_FRAME_MODULE).find("DEVBENCH_TEST_"), std::string::npos);
  EXPECT_EQ(Unpacked("usr/lib/devbench/devbench-frame.so").find("DEVBENCH_TEST_"),
            std::string::npos);
  EXPECT_EQ(Unpacked("usr/bin/devbench").find("DEVBENCH_TEST_"), std::string::npos);

  const CapturedRun help = RunCaptured({contents_->path() / "usr/bin/devbench-cli", "--help"});
  EXPECT_EQ(help.code, 0) << help.output;
  EXPECT_NE(help.output.find("offline-import"), std::string::npos) << help.output;
  // The launcher finds its module where the package put it; Qt's version comes from there.
  const CapturedRun version = RunCaptured({contents_->path() / "usr/bin/devbench", "--version"});
  EXPECT_EQ(version.code, 0) << version.output;
  EXPECT_NE(version.output.find("Qt "), std::string::npos) << version.output;
}

TEST_F(PackageTest, ChangelogAndMetainfoNameThePackagedVersion) {
  const CapturedRun changelog =
      RunCaptured({"gzip", "-dc", contents_->path() / "usr/share/doc/devbench/changelog.gz"});
  EXPECT_TRUE(changelog.output.starts_with("devbench (" DEVBENCH_VERSION ") ")) << changelog.output;
  const std::string metainfo = Unpacked("usr/share/metainfo/com.tarnvale.devbench.metainfo.xml");
  // The newest release comes first.
  EXPECT_NE(metainfo.find("<releases>\n    <release version=\"" DEVBENCH_VERSION "\""),
            std::string::npos)
      << metainfo;
}

TEST_F(PackageTest, LintianFindsNoErrors) {
  const CapturedRun lintian = RunCaptured({"lintian", "--fail-on", "error", *deb_});
  EXPECT_EQ(lintian.code, 0) << lintian.output;
  // Warnings do not fail the package; the log shows them.
  std::printf("%s", lintian.output.c_str());
}

}  // namespace
}  // namespace devbench::test
