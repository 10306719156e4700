#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "account/json_text.h"
#include "account/sign_in.h"
#include "core/log.h"
#include "offline/offline_import_task.h"
#include "platform/path_text.h"
#include "tests/integration/update/update_fixture.h"
#include "tests/support/account_fixture.h"
#include "tests/support/recording_program.h"
#include "tests/support/small_disk.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "update/verify_installation.h"
#include "util/md5.h"

namespace devbench {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

TEST_F(UpdateTest, FirstInstallationPlacesTheWholeBuild) {
  // With `require_cookie` set, the simulator asks for a session cookie; the cookie file is the
  // `cookie_code.dat` path that `Env()` passes to the update.
  ASSERT_TRUE(sim_.SetSettings(R"({"require_cookie":true})"));
  UpdateContext context = Check();
  ASSERT_EQ(context.checkResult, ResultNewVersion) << context.checkFailText;
  EXPECT_EQ(context.sdkVersion, "2.0.0.1");
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cookie_code.dat")) << "the session cookie's file";

  EXPECT_EQ(ReadFileBytes(install_ / "lib" / "kavrin_net.dll"),
            "kavrin network library, new in 2.0.0.1\n");
  EXPECT_EQ(ReadFileBytes(install_ / "docs" / u8"说明.txt"), "说明\n");
  EXPECT_TRUE(std::filesystem::exists(install_ / "license" / "developer.lic"));

  const std::string stored = ReadFileBytes(install_ / "all_file_json.json");
  // The stored manifest is the checked `dataJson` byte for byte. The prefix and suffix checks fix
  // its styled layout: three-space indentation, `changelog` as the first key, and a closing brace
  // followed by a newline.
  EXPECT_EQ(stored, context.dataJson);
  EXPECT_TRUE(stored.starts_with("{\n   \"changelog\" : ")) << stored.substr(0, 40);
  EXPECT_TRUE(stored.ends_with("}\n"));
  const ConfigValues saved = CConfigStore(store_.ConfigFile()).Values();
  EXPECT_EQ(saved.sdk_version, "2.0.0.1");
  EXPECT_EQ(saved.developer_id, test::kDeveloperId);
  EXPECT_EQ(saved.force_update, 0);

  // No uninstaller on a first installation; the marked file, then the setup.
  const std::vector<std::string> calls = CallsOnceUpdaterRan();
  // Guards the two-element slice below: with fewer calls, `begin() + 2` would run past the end.
  // Only the first two calls are compared, because where an updater hands over, the updater
  // records itself after them.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
            (std::vector<std::string>{"bin/register_sdk.exe",
                                      "tool/devbench/setup.exe /DeveloperID=0000000100000002"}));
}

TEST_F(UpdateTest, TheProgramsOwnFolderIsLeftToTheUpdater) {
  if (!platform::ReplacedThroughUpdater())
    GTEST_SKIP() << "only the Windows program replaces itself";
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  // Where the program replaces itself, its own executable is not copied by the update itself.
  EXPECT_FALSE(std::filesystem::exists(install_ / "tool" / "devbench" / "devbench.exe"))
      << "the program's own folder is left to the updater";
  // The marked file, the setup, then the updater.
  EXPECT_EQ(CallsOnceUpdaterRan(),
            (std::vector<std::string>{"bin/register_sdk.exe",
                                      "tool/devbench/setup.exe /DeveloperID=0000000100000002",
                                      "tool/devbench/devbench_updater.exe"}));
  // Checked first because `back()` on an empty list would be undefined.
  ASSERT_FALSE(frame_.Messages().empty());
  EXPECT_EQ(frame_.Messages().back().id, MessageId::FrameExit);
}

// The Linux program comes from its package: the SDK's tool/devbench folder holds the Windows
// edition's files, which an update places like any other. Nothing hands over, nothing ends, and
// the installation verifies clean.
TEST_F(UpdateTest, TheWindowsEditionsOwnFilesAreInstalledLikeAnyOther) {
  if (platform::ReplacedThroughUpdater()) GTEST_SKIP() << "the Windows program replaces itself";
  InstallOldBuild();
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  // Each of the three Windows-edition files must match its downloaded copy exactly.
  for (const char* name : {"devbench.exe", "devbench_updater.exe", "setup.exe"}) {
    EXPECT_EQ(ReadFileBytes(install_ / "tool" / "devbench" / name),
              ReadFileBytes(download_ / "tool" / "devbench" / name))
        << name;
  }
  // The exact list, read without `CallsOnceUpdaterRan`, since nothing here starts an updater that
  // records itself later. The uninstaller comes first because a build is already installed.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "uninstall.exe /S /tarnvale_kill_process",
                         "bin/register_sdk.exe",
                         "tool/devbench/setup.exe /DeveloperID=0000000100000002",
                     }));
  for (const Message& m : frame_.Messages()) EXPECT_NE(m.id, MessageId::FrameExit);
  // The updated installation verifies against its stored manifest with no damaged files.
  const VerifyOutcome verified = VerifyInstallation(install_, {});
  EXPECT_EQ(verified.result, ResultOk) << verified.failText;
  EXPECT_EQ(verified.damage, 0u);
}

TEST_F(UpdateTest, UpdateFetchesOnlyWhatChangedAndRemovesWhatIsGone) {
  InstallOldBuild();
  EXPECT_TRUE(std::filesystem::exists(install_ / "lib" / "legacy_shim.dll"));
  // `FetchedPaths` lists every file request since the fixture started, the old build's included.
  // If `InstallOldBuild` fetched 8 paths, then after the update only the entries from index 8 on
  // belong to this update.
  const std::size_t fetchedBefore = FetchedPaths().size();

  UpdateContext context = Check();
  ASSERT_EQ(context.checkResult, ResultNewVersion);
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;

  EXPECT_FALSE(std::filesystem::exists(install_ / "lib" / "legacy_shim.dll"));
  // The guide moved: its old path is gone and its new path under `docs/manual` exists.
  EXPECT_FALSE(std::filesystem::exists(install_ / "docs" / "api guide.txt"));
  EXPECT_TRUE(std::filesystem::exists(install_ / "docs" / "manual" / "api guide.txt"));
  EXPECT_EQ(ReadFileBytes(install_ / "lib" / "kavrin_core.dll"),
            "kavrin core library 2.0.0.1, faster\n");

  std::vector<std::string> fetched = FetchedPaths();
  // Drops the old build's requests; the cast gives the iterator's signed difference type.
  fetched.erase(fetched.begin(), fetched.begin() + static_cast<long>(fetchedBefore));
  for (const std::string& path : fetched) {
    EXPECT_EQ(path.find("readme.txt"), std::string::npos) << "unchanged files are not fetched";
    EXPECT_EQ(path.find("kavrin.h"), std::string::npos);
  }
  EXPECT_EQ(Calls().front(), "uninstall.exe /S /tarnvale_kill_process");
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().sdk_version, "2.0.0.1");
}

// The download folder keeps what earlier updates fetched, and whoever may write there could put a
// program of their own in the place of one: an update runs only what it fetched and verified
// itself, or the installed program.
TEST_F(UpdateTest, UnchangedMarkedFilesDoNotRunAgainAndTheSetupRunsOnceFromTheInstallation) {
  UpdateContext first = Check();
  ASSERT_EQ(Update(first), ResultOk) << first.updateFailText;
  CallsOnceUpdaterRan();
  std::filesystem::remove(calls_);
  PlaceTheProgramsOwnFolderAsTheUpdaterWould();
  // Fake programs that record `planted/<name>` are put in the download folder, so any run of them
  // would show up in the call log.
  for (const char* name : {"setup.exe", "devbench_updater.exe"}) {
    WriteFileBytes(download_ / "tool" / "devbench" / name,
                   test::RecordingProgramBytes(std::string("planted/") + name));
  }

  // The same build again: every file is unchanged, the marked ones and the setup included.
  store_.Modify([](ConfigValues& v) { v.force_update = 1; });
  // `force_update` set to 1 makes the installed build be offered again (see
  // `SameBuildIsCurrentUnlessTheDeveloperChanged`).
  UpdateContext again = Check();
  ASSERT_EQ(again.checkResult, ResultNewVersion);
  ASSERT_EQ(Update(again), ResultOk) << again.updateFailText;
  // `register_sdk.exe` is absent because its file is unchanged. The setup call has no `planted`
  // prefix, so it ran from the installation and not from the download folder.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "uninstall.exe /S /tarnvale_kill_process",
                         "tool/devbench/setup.exe /DeveloperID=0000000100000002",
                     }));
}

// A file swapped in the download folder after the update verified it is neither placed in the
// installation nor run: what the copy step places is read back against its digest, and a program
// is checked once more right before it starts.
TEST_F(UpdateTest, AFileSwappedAfterItsVerificationIsNeitherPlacedNorRun) {
  InstallOldBuild();
  // While the uninstaller runs: the copy that follows is undone, nothing runs after it.
  log_.atStep = "准备拷贝更新文件至安装目录...";
  // Fires at the step text sent before copying, after the download was verified: the library in
  // the download folder is replaced by other bytes.
  log_.whenAtStep = [&] {
    WriteFileBytes(download_ / "lib" / "kavrin_core.dll", "kavrin core library, planted\n");
  };
  UpdateContext swapped = Check();
  EXPECT_EQ(Update(swapped), ResultCopyFailed);
  EXPECT_EQ(swapped.updateFailText, "lib/kavrin_core.dll拷贝至安装目录失败");
  EXPECT_EQ(ReadFileBytes(install_ / "lib" / "kavrin_core.dll"), "kavrin core library 2.0.0.0\n");
  // Only the uninstaller ran; after the failed copy, neither the marked file nor the setup runs.
  EXPECT_EQ(Calls(), std::vector<std::string>{"uninstall.exe /S /tarnvale_kill_process"});

  // Once the files are in place, before the setup runs from the download folder.
  std::filesystem::remove(calls_);
  const std::filesystem::path setup = download_ / "tool" / "devbench" / "setup.exe";
  // Fires when the manifest is being updated, after every file is placed and before the setup
  // would start from the download folder.
  log_.atStep = "正在更新本地文件描述...";
  log_.whenAtStep = [&] {
    WriteFileBytes(setup, test::RecordingProgramBytes("planted/setup.exe"));
  };
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  const std::vector<std::string> calls = CallsOnceUpdaterRan();
  ASSERT_GE(calls.size(), 2u);
  // The uninstaller and the marked file still run; the swapped setup is refused before it starts.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
            (std::vector<std::string>{"uninstall.exe /S /tarnvale_kill_process",
                                      "bin/register_sdk.exe"}));
  for (const std::string& call : calls) EXPECT_EQ(call.find("planted"), std::string::npos);
  const auto steps = log_.Texts(MessageId::StepText);
  // The refusal is reported as a step text that names the setup's path.
  EXPECT_NE(std::find(steps.begin(), steps.end(), setup.string() + "与文件描述中的MD5不符，未运行"),
            steps.end());
}

TEST_F(UpdateTest, SameBuildIsCurrentUnlessTheDeveloperChanged) {
  InstallOldBuild();
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  // With the offer equal to the installed build and nothing changed, the check reports `ResultOk`
  // rather than a new version.
  EXPECT_EQ(Check().checkResult, ResultOk);

  store_.Modify([](ConfigValues& v) { v.force_update = 1; });
  EXPECT_EQ(Check().checkResult, ResultNewVersion);
}

TEST_F(UpdateTest, CachedCopiesAreReusedAndDamagedOnesFetchedAgain) {
  InstallOldBuild();
  // The new library is already waiting in the download folder; the core library is damaged.
  WriteFileBytes(download_ / "lib" / "kavrin_net.dll", "kavrin network library, new in 2.0.0.1\n");
  WriteFileBytes(download_ / "lib" / "kavrin_core.dll", "half a libr");
  const std::size_t fetchedBefore = FetchedPaths().size();

  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  std::vector<std::string> fetched = FetchedPaths();
  fetched.erase(fetched.begin(), fetched.begin() + static_cast<long>(fetchedBefore));
  // True when any path fetched by this update contains `part` as a substring.
  auto fetchedOne = [&](const char* part) {
    return std::any_of(fetched.begin(), fetched.end(),
                       [&](const std::string& p) { return p.find(part) != std::string::npos; });
  };
  EXPECT_FALSE(fetchedOne("kavrin_net.dll"));
  EXPECT_TRUE(fetchedOne("kavrin_core.dll"));
  const auto steps = log_.Texts(MessageId::StepText);
  // The cache hit is reported as a step text naming the file.
  EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const std::string& s) {
    return s.find("(kavrin_net.dll)本地已缓存") != std::string::npos;
  }));
}

TEST_F(UpdateTest, EachFailureStopsWithItsTextAndLeavesTheInstallationAsItWas) {
  // One fault given to the simulator, the result code the check or update must end with, and a
  // part of the failure text to look for.
  struct Case {
    const char* faults;
    ResultCode expected;
    const char* textPart;
  } cases[] = {
      {R"({"faults":[{"route":"download_info","fault":"missing_address","match":"kavrin_net"}]})",
       ResultFieldMissing, "lib/kavrin_net.dll的下载URI缺失"},
      {R"({"faults":[{"route":"files","fault":"status","status":404,"match":"kavrin_net"}]})",
       ResultDownloadFailed, "lib/kavrin_net.dll下载失败"},
      {R"({"faults":[{"route":"files","fault":"drop","bytes":5,"match":"kavrin_core"}]})",
       ResultDownloadFailed, "lib/kavrin_core.dll下载失败"},
      {R"({"faults":[{"route":"files","fault":"wrong_digest","match":"kavrin_net"}]})",
       ResultMd5Mismatch, "lib/kavrin_net.dll的MD5校验失败失败"},
      {R"({"faults":[{"route":"download_info","fault":"wrong_digest","match":"kavrin_net"}]})",
       ResultFieldMissing, "lib/kavrin_net.dll的下载URI缺失"},
      {R"({"faults":[{"route":"update_check","fault":"not_json"}]})", ResultBadResponse, ""},
  };
  InstallOldBuild();
  const std::string manifestBefore = ReadFileBytes(install_ / "all_file_json.json");
  for (const Case& c : cases) {
    // Without this, copies cached by an earlier case would be reused, the faulted request would
    // never be made, and the case would not fail.
    RemoveDownloadFolder();  // each case fetches afresh
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    UpdateContext context = Check();
    // A fault on the check route (the `not_json` case) ends at the check; its code is compared
    // there and the update is not run.
    if (context.checkResult != ResultNewVersion) {
      EXPECT_EQ(context.checkResult, c.expected) << c.faults;
      continue;
    }
    EXPECT_EQ(Update(context), c.expected) << c.faults;
    EXPECT_NE(context.updateFailText.find(c.textPart), std::string::npos)
        << c.faults << " -> " << context.updateFailText;
    // The manifest, a file only the old build has, and an empty call log together show that each
    // failure came before the uninstaller and the copy.
    EXPECT_EQ(ReadFileBytes(install_ / "all_file_json.json"), manifestBefore);
    EXPECT_TRUE(std::filesystem::exists(install_ / "lib" / "legacy_shim.dll"));
    EXPECT_TRUE(Calls().empty()) << "nothing ran: " << c.faults;
  }
}

TEST_F(UpdateTest, AnUpdateOrImportStartedMeanwhileFailsBeforeTouchingAnything) {
  InstallOldBuild();
  test::RecordingSink otherLog;
  // A second environment sharing the store and download folder, with no cancel flag and no release
  // callback, as another process would have.
  const UpdateEnvironment other{
      store_, account_, otherLog, &frame_, nullptr, download_, dir_ / "cookie_code.dat", {}};
  UpdateContext otherUpdate;
  // Its package file is never written, so once the import gets past the lock it can fail only when
  // unpacking.
  OfflineImportTask otherImport(dir_ / "package.zip", platform::PathToUtf8(install_));
  // While the first update downloads, another update and an import start, as a second
  // devbench-cli or the tray program would.
  log_.atStep = "开始下载需更新的文件...";
  // Fires while the first update downloads, so both the second update and the import start while
  // the first one is running.
  log_.whenAtStep = [&] {
    otherUpdate = Check();
    RunUpdate(other, otherUpdate);
    RunOfflineImport(other, otherImport);
  };
  // Counted before the first update, so the check below shows that the second update made no
  // address request of its own.
  const std::size_t addressRequests = Requests("download_info").size();

  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(otherUpdate.updateResult, ResultFailed);
  EXPECT_EQ(otherUpdate.updateFailText, "另一个更新或导入正在进行，请稍后再试");
  EXPECT_EQ(otherImport.result, ResultFailed);
  EXPECT_EQ(otherImport.context.updateFailText, "另一个更新或导入正在进行，请稍后再试");
  EXPECT_TRUE(otherLog.Texts(MessageId::StepText).empty()) << "neither took a single step";
  EXPECT_EQ(Requests("download_info").size(), addressRequests + 1);
  const std::vector<std::string> calls = Calls();
  // The uninstaller ran once, only for the first update.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "uninstall.exe /S /tarnvale_kill_process"), 1);

  // Once the update has ended, the next task may start.
  RunOfflineImport(other, otherImport);
  // After the first update ended, the import is no longer turned away and fails at unpacking the
  // missing package instead.
  EXPECT_EQ(otherImport.context.updateFailText,
            "文件" + (dir_ / "package.zip").string() + "解压失败");
}

TEST_F(UpdateTest, RedirectedDownloadsAreFollowed) {
  ASSERT_TRUE(
      sim_.SetFaults(R"({"faults":[{"route":"files","fault":"redirect","location":"http"}]})"));
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(ReadFileBytes(install_ / "lib" / "kavrin_net.dll"),
            "kavrin network library, new in 2.0.0.1\n");
}

TEST_F(UpdateTest, MissingUninstallerStopsBeforeAnythingIsCopied) {
  InstallOldBuild();
  std::filesystem::remove(install_ / "uninstall.exe");
  UpdateContext context = Check();
  EXPECT_EQ(Update(context), ResultUninstallerMissing);
  EXPECT_NE(context.updateFailText.find("uninstall.exe文件丢失"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(install_ / "lib" / "kavrin_net.dll"));
}

TEST_F(UpdateTest, CopyFailureNamesTheFile) {
  InstallOldBuild();
  std::filesystem::create_directories(install_ / "lib" / "kavrin_net.dll");  // in the way
  UpdateContext context = Check();
  EXPECT_EQ(Update(context), ResultCopyFailed);
  EXPECT_EQ(context.updateFailText, "lib/kavrin_net.dll拷贝至安装目录失败");
  // A failed copy leaves the stored version at the old build.
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().sdk_version, "2.0.0.0");
}

TEST_F(UpdateTest, AFailedCopyLogsTheSystemsReason) {
  InitLog(dir_ / "log", "devbench");
  InstallOldBuild();
  const auto lib = install_ / "lib";
  std::vector<std::string> reasons;
  {
    // A 64 KiB disk mounted over `lib`. Mounting needs rights the test may lack; then only the
    // folder case below runs, and its reason is the only one expected.
    test::SmallDisk disk(lib, 64 * 1024);
    if (disk.Mounted()) {
      disk.Fill();
      UpdateContext context = Check();
      EXPECT_EQ(Update(context), ResultCopyFailed);
      // The system's text for a full disk, expected in the log after the fixed prefix.
      reasons.push_back("No space left on device");
    }
  }
  // Without the rights to mount a small disk, a folder in a file's place still fails the copy.
  std::filesystem::create_directories(lib / "kavrin_net.dll");
  UpdateContext context = Check();
  EXPECT_EQ(Update(context), ResultCopyFailed);
  // The failure text shown to the user stays the same whatever the system's reason.
  EXPECT_EQ(context.updateFailText, "lib/kavrin_net.dll拷贝至安装目录失败") << "the text stays";
  reasons.push_back("Is a directory");
  InitLog({}, {});

  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "log")) {
    log += ReadFileBytes(file.path());
  }
  // Each reason collected above must appear in the log after the same fixed prefix.
  for (const std::string& reason : reasons) {
    EXPECT_NE(log.find("拷贝至目标位置失败: " + reason), std::string::npos) << reason << "\n"
                                                                            << log;
  }
}

TEST_F(UpdateTest, CancelWhileTheUninstallerRunsLetsItFinishThenStops) {
  InstallOldBuild();
  // The cancel is asked for only once the uninstaller has run, so it ends normally and the update
  // then stops before copying.
  log_.cancelAtStep = "准备拷贝更新文件至安装目录...";
  UpdateContext context = Check();
  EXPECT_EQ(Update(context), ResultFailed);
  EXPECT_EQ(context.updateFailText, "更新已取消");
  EXPECT_EQ(Calls(), std::vector<std::string>{"uninstall.exe /S /tarnvale_kill_process"});
  EXPECT_FALSE(std::filesystem::exists(install_ / "lib" / "kavrin_net.dll"));
}

// What takes the updater's place once the files are in place: nothing that can be started.
struct UnstartableUpdater {
  // Used as the test-name suffix by the naming lambda of the instantiation below.
  const char* name;
  // Puts something that cannot be started at the updater's path in the download folder.
  void (*put)(const std::filesystem::path& updater);
};

class UpdaterStartFailureTest : public UpdateTest,
                                public ::testing::WithParamInterface<UnstartableUpdater> {};

TEST_P(UpdaterStartFailureTest, FailsKeepsTheLockAndTheNextUpdateRetriesIt) {
  if (!platform::ReplacedThroughUpdater()) GTEST_SKIP() << "only the Windows program hands over";
  const std::filesystem::path updater = download_ / "tool" / "devbench" / "devbench_updater.exe";
  const std::filesystem::path aside = dir_ / "updater-aside";
  // Fires once the files are placed: the real updater is moved aside and the variant's replacement
  // is put at its path.
  log_.atStep = "正在更新本地文件描述...";
  log_.whenAtStep = [&] {
    std::filesystem::rename(updater, aside);
    GetParam().put(updater);
  };
  UpdateContext context = Check();
  EXPECT_EQ(Update(context), ResultCopyFailed);
  // The failure text names the updater path and asks for another update; the program is not told
  // to exit.
  EXPECT_EQ(context.updateFailText, "更新程序" + updater.string() + "启动失败，请再次更新");
  for (const Message& m : frame_.Messages()) EXPECT_NE(m.id, MessageId::FrameExit);
  for (const std::string& call : CallsOnceUpdaterRan()) {
    EXPECT_EQ(call.find("planted"), std::string::npos);
  }
  // The release callback in `Env()` was never called, so the program still holds its
  // single-instance lock.
  EXPECT_EQ(released_, 0) << "the program runs on and keeps its single-instance lock";
  EXPECT_EQ(ReadFileBytes(install_ / "all_file_json.json").find("\"devbench.exe\""),
            std::string::npos)
      << "the manifest does not claim the executable that was never replaced";
  // `force_update` stays 1, so the next check offers the same build again.
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().force_update, 1);

  // `whenAtStep` was already cleared when it fired; clearing the step text as well keeps the retry
  // free of any hook.
  log_.atStep.clear();
  // `remove_all` because the `Missing` variant left a folder, not a file, at the updater's path.
  std::filesystem::remove_all(updater);
  std::filesystem::rename(aside, updater);
  std::filesystem::remove(calls_);
  UpdateContext again = Check();
  ASSERT_EQ(again.checkResult, ResultNewVersion) << "the same build is offered again";
  ASSERT_EQ(Update(again), ResultOk) << again.updateFailText;
  EXPECT_EQ(CallsOnceUpdaterRan().back(), "tool/devbench/devbench_updater.exe");
  EXPECT_EQ(released_, 1) << "released once the updater runs";
  // After the retry succeeds, the manifest lists the executable, the lock is released once, and
  // `force_update` is back to 0.
  EXPECT_NE(ReadFileBytes(install_ / "all_file_json.json").find("\"devbench.exe\""),
            std::string::npos);
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().force_update, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Updaters, UpdaterStartFailureTest,
    ::testing::Values(UnstartableUpdater{"Missing",
                                         [](const std::filesystem::path& updater) {
                                           // A folder at the updater's path, which cannot be
                                           // started as a program.
                                           std::filesystem::create_directories(updater);
                                         }},
                      UnstartableUpdater{"NotAProgram",
                                         [](const std::filesystem::path& updater) {
                                           // A file that exists but is not a program.
                                           test::WriteFileBytes(updater, "not a program");
                                         }},
                      UnstartableUpdater{"AnotherProgram",
                                         [](const std::filesystem::path& updater) {
                                           // A program that would start and record itself with a
                                           // `planted/` prefix, which the start check must refuse.
                                           test::WriteFileBytes(
                                               updater, test::RecordingProgramBytes(
                                                            "planted/devbench_updater.exe"));
                                         }}),
    [](const ::testing::TestParamInfo<UnstartableUpdater>& info) { return info.param.name; });

// The programs an update runs clean up or set up what they can: how they ended goes to the log,
// and the update goes on.
TEST_F(UpdateTest, HowAProgramEndedIsLoggedNotJudged) {
  InitLog(dir_ / "log", "devbench");
  InstallOldBuild();
  const std::string uninstaller = (install_ / "uninstall.exe").string();
  struct Case {
    std::string program;
    const char* offer;  // the other build than the one installed
    std::string logLine;
  } cases[] = {
      {test::ExitingProgramBytes(3), "", uninstaller + "结束，退出码3"},
#ifndef _WIN32
      // A Windows program always ends with a status, even when it is killed.
      {"#!/bin/sh\nkill -KILL $$\n", "2.0.0.0", uninstaller + "未正常结束"},
#endif
  };
  for (const Case& c : cases) {
    // The uninstaller is swapped for a program that exits with code 3, or for a script that kills
    // itself, so the update meets both kinds of ending.
    WriteFileBytes(install_ / "uninstall.exe", c.program);
    ASSERT_TRUE(sim_.SetSettings(std::string(R"({"offer_version":")") + c.offer + "\"}"));
    UpdateContext context = Check();
    ASSERT_EQ(context.checkResult, ResultNewVersion) << c.logLine;
    // The update succeeds despite how the uninstaller ended; that ending appears only in the log.
    EXPECT_EQ(Update(context), ResultOk) << c.logLine << context.updateFailText;
  }
  InitLog({}, {});
  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "log")) {
    log += ReadFileBytes(file.path());
  }
  // Each case's ending must appear in the log.
  for (const Case& c : cases) EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
#ifndef _WIN32
  // Off Windows, running the uninstaller through Wine is logged as well.
  EXPECT_NE(log.find(uninstaller + "是Windows程序，已通过Wine运行"), std::string::npos) << log;
#endif
}

// Without Wine the SDK's Windows programs are not run, and never handed to the shell: the log
// names each, the update log counts them, and the update stands.
TEST_F(UpdateTest, WindowsProgramsAreNotRunWithoutWine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows runs its programs itself";
#endif
  InitLog(dir_ / "log", "devbench");
  InstallOldBuild();
  // `PATH` now holds only an empty folder, so Wine cannot be found for the rest of the test.
  const test::ScopedEnv noWine("PATH", (dir_ / "no-wine").string());
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  InitLog({}, {});
  EXPECT_TRUE(Calls().empty());
  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "log")) {
    log += ReadFileBytes(file.path());
  }
  for (const std::filesystem::path& program :
       {install_ / "uninstall.exe", install_ / "bin" / "register_sdk.exe",
        download_ / "tool" / "devbench" / "setup.exe"}) {
    EXPECT_NE(log.find(program.string() + "是Windows程序，未安装Wine，未运行"), std::string::npos)
        << log;
  }
  // The last step text gives the count, 3, one for each program above.
  EXPECT_EQ(log_.Texts(MessageId::StepText).back(), "3个Windows程序未运行（未安装Wine）");
  EXPECT_EQ(VerifyInstallation(install_, {}).damage, 0u);
}

// The manifest served by the check has a file whose path leaves the installation folder through
// `../..`.
TEST_F(UpdateTest, ManifestPathsLeavingTheirFolderAreRefusedBeforeAnyDownload) {
  const std::string hostile =
      R"({"returnCode":0,"data":{"developerId":"0000000100000002","sdkVersion":"2.0.0.1",)"
      R"("changelog":"x","common":{"version":"1","files":[{"name":"passwd","path":"../../etc",)"
      R"("hash":"00"}]},"private":{"version":"1","files":[]}}})";
  Json::Value faults;
  // A `body` fault makes the simulator answer the check route with this text in place of its own
  // manifest.
  faults["faults"][0]["route"] = "update_check";
  faults["faults"][0]["fault"] = "body";
  faults["faults"][0]["body"] = hostile;
  ASSERT_TRUE(sim_.SetFaults(StyledJson(faults)));
  UpdateContext context = Check();
  ASSERT_EQ(context.checkResult, ResultNewVersion);
  // The check accepts the offer, and the update refuses the path before it asks for any download
  // address or fetches anything.
  EXPECT_EQ(Update(context), ResultCloudManifestInvalid);
  EXPECT_EQ(context.updateFailText, "文件描述中的路径../../etc/passwd无效");
  EXPECT_TRUE(Requests("download_info").empty());
  EXPECT_TRUE(FetchedPaths().empty());
}

}  // namespace
}  // namespace devbench
