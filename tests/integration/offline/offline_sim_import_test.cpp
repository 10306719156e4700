#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "account/http_request.h"
#include "account/sign_in.h"
#include "offline/offline_download_task.h"
#include "offline/offline_import_task.h"
#include "platform/path_text.h"
#include "platform/self_replacement.h"
#include "tests/support/account_fixture.h"
#include "tests/support/recording_program.h"
#include "tests/unit/platform/scoped_env.h"
#include "update/update_environment.h"
#include "update/verify_installation.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The simulator's own package, fetched as a developer would on a connected machine, then
// imported on a machine that already has the older SDK.
class SimPackageImportTest : public test::AccountFixture {
 protected:
  SimPackageImportTest() {
    InitHttpOnce();
    test::SetEnv("DEVBENCH_RECORD_FILE", calls_.string());
    test::SetEnv("XDG_CONFIG_DIRS", (dir_ / "xdg").string());  // no runtime service recorded
  }
  ~SimPackageImportTest() override {
    test::UnsetEnv("DEVBENCH_RECORD_FILE");
    test::UnsetEnv("XDG_CONFIG_DIRS");
  }

  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFileBytes(calls_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Downloads the developer's package from the simulator and imports it over build 2.0.0.0;
  // checks what every import leaves, whatever the system.
  void DownloadAndImport() {
    DeveloperIdentity identity;
    ASSERT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
    test::RecordingSink dialog;
    const fs::path package = dir_ / "tarn_offline_package.zip";
    OfflineDownloadTask download(package);
    download.Run({store_, account_, dialog, dir_ / "cookie_file.dat"});
    ASSERT_EQ(download.Result(), ResultOk);

    test::WriteFileBytes(install_ / "uninstall.exe", test::RecordingProgramBytes("uninstall.exe"));
    store_.Modify([&](ConfigValues& v) {
      v.install_path = install_.string();
      v.sdk_version = "2.0.0.0";
    });
    const UpdateEnvironment env{store_,  account_,
                                window_, &frame_,
                                nullptr, dir_ / "temp" / "tarnvale",
                                {},      [this] { ++released_; }};
    task_ = std::make_unique<OfflineImportTask>(package, platform::PathToUtf8(install_));
    RunOfflineImport(env, *task_);
    ASSERT_EQ(task_->result, ResultOk) << task_->context.updateFailText;

    for (const FileEntry& entry : task_->context.files) {
      if (entry.isSelf) continue;
      EXPECT_EQ(FileMd5Hex(entry.installPath), entry.hash) << entry.installPath;
    }
    EXPECT_TRUE(fs::exists(install_ / "docs" / u8"说明.txt"));
    EXPECT_TRUE(fs::exists(install_ / "docs/manual/api guide.txt"));
    const ConfigValues after = store_.Values();
    EXPECT_EQ(after.developer_id, test::kDeveloperId);
    EXPECT_EQ(after.sdk_version, "2.0.0.1");
    EXPECT_EQ(after.access_token, "");
    EXPECT_EQ(after.refresh_token, "");
  }

  // The uninstaller first, then the marked files and the runtime installer in any order.
  static void ExpectProgramsRun(const std::vector<std::string>& calls) {
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "uninstall.exe /S /tarnvale_kill_process");
    std::vector<std::string> marked(calls.begin() + 1, calls.begin() + 4);
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{
                          "bin/register_sdk.exe",
                          "tool/devbench/setup.exe /DeveloperID=0000000100000002",
                          "vq_installer.exe /S",
                      }));
  }

  // The SDK's programs are Windows programs, run as where Wine is installed.
  const test::ScopedEnv path_{"PATH", test::PathWithWine()};
  const fs::path calls_ = dir_ / "calls.log";
  const fs::path install_ = dir_ / "opt" / "tarnvale" / "sdk";
  test::RecordingSink window_;
  int released_ = 0;
  std::unique_ptr<OfflineImportTask> task_;
};

TEST_F(SimPackageImportTest, DownloadedPackageInstallsAndHandsOverToTheUpdater) {
  if (!platform::ReplacedThroughUpdater()) GTEST_SKIP() << "only the Windows program hands over";
  ASSERT_NO_FATAL_FAILURE(DownloadAndImport());

  // The package brings a new devbench.exe: the frame ends the program, no result is shown.
  for (const Message& m : window_.Messages()) EXPECT_NE(m.id, MessageId::TaskFinished);
  ASSERT_FALSE(frame_.Messages().empty());
  EXPECT_EQ(frame_.Messages().back().id, MessageId::FrameExit);
  EXPECT_EQ(released_, 1);
  EXPECT_FALSE(fs::exists(install_ / "tool/devbench/devbench.exe")) << "left to the updater";

  // The updater runs on its own; give it a moment to record its start.
  for (int i = 0; i < 250 && Calls().size() < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 5u);
  ExpectProgramsRun(calls);
  EXPECT_EQ(calls.back(), "tool/devbench/devbench_updater.exe");
}

// The Linux program comes from its package: the Windows edition's files are placed like the
// rest, the import reports its result, and nothing ends the program.
TEST_F(SimPackageImportTest, DownloadedPackageInstallsEveryFileAndTheProgramRunsOn) {
  if (platform::ReplacedThroughUpdater()) GTEST_SKIP() << "the Windows program replaces itself";
  ASSERT_NO_FATAL_FAILURE(DownloadAndImport());

  const std::vector<Message> sent = window_.Messages();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().id, MessageId::TaskFinished);
  EXPECT_EQ(sent.back().result, ResultOk);
  EXPECT_TRUE(frame_.Messages().empty());
  EXPECT_EQ(released_, 0);
  EXPECT_TRUE(fs::exists(install_ / "tool/devbench/devbench.exe"));
  EXPECT_EQ(VerifyInstallation(install_, {}).damage, 0u);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(calls.size(), 4u) << "no updater";
  ExpectProgramsRun(calls);
}

}  // namespace
}  // namespace devbench
