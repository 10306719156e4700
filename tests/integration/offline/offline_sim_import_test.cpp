#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "account/http_request.h"
#include "account/sign_in.h"
#include "offline/offline_download_task.h"
#include "offline/offline_import_task.h"
#include "platform/path_text.h"
#include "tests/support/account_fixture.h"
#include "tests/support/recording_program.h"
#include "update/update_environment.h"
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

  const fs::path calls_ = dir_ / "calls.log";
  const fs::path install_ = dir_ / "opt" / "tarnvale" / "sdk";
};

TEST_F(SimPackageImportTest, DownloadedPackageInstallsAndHandsOverToTheUpdater) {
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
  test::RecordingSink window;
  int released = 0;
  const UpdateEnvironment env{
      store_, account_,           window, &frame_, nullptr, dir_ / "temp" / "tarnvale",
      {},     [&] { ++released; }};
  OfflineImportTask task(package, platform::PathToUtf8(install_));
  RunOfflineImport(env, task);
  ASSERT_EQ(task.result, ResultOk) << task.context.updateFailText;

  // The package brings a new devbench.exe: the frame ends the program, no result is shown.
  for (const Message& m : window.Messages()) EXPECT_NE(m.id, MessageId::TaskFinished);
  ASSERT_FALSE(frame_.Messages().empty());
  EXPECT_EQ(frame_.Messages().back().id, MessageId::FrameExit);
  EXPECT_EQ(released, 1);

  for (const FileEntry& entry : task.context.files) {
    if (entry.isSelf) continue;
    EXPECT_EQ(FileMd5Hex(entry.installPath), entry.hash) << entry.installPath;
  }
  EXPECT_FALSE(fs::exists(install_ / "tool/devbench/devbench.exe")) << "left to the updater";
  EXPECT_TRUE(fs::exists(install_ / "docs" / u8"说明.txt"));
  EXPECT_TRUE(fs::exists(install_ / "docs/manual/api guide.txt"));

  const ConfigValues after = store_.Values();
  EXPECT_EQ(after.developer_id, test::kDeveloperId);
  EXPECT_EQ(after.sdk_version, "2.0.0.1");
  EXPECT_EQ(after.access_token, "");
  EXPECT_EQ(after.refresh_token, "");

  // The updater runs on its own; give it a moment to record its start.
  for (int i = 0; i < 250 && Calls().size() < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls.front(), "uninstall.exe /S /tarnvale_kill_process");
  EXPECT_EQ(calls.back(), "tool/devbench/devbench_updater.exe");
  std::vector<std::string> marked(calls.begin() + 1, calls.end() - 1);
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<std::string>{
                        "bin/register_sdk.exe",
                        "tool/devbench/setup.exe /DeveloperID=0000000100000002",
                        "vq_installer.exe /S",
                    }));
}

}  // namespace
}  // namespace devbench
