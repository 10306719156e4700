#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "tests/integration/update/update_fixture.h"
#include "update/copy_journal.h"
#include "update/kept_build.h"
#include "update/rollback.h"
#include "update/verify_installation.h"

namespace devbench {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// Every file below a folder with its bytes, by its path inside the folder.
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const std::filesystem::path& folder) {
  Tree tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    tree[item.path().lexically_relative(folder).generic_string()] = ReadFileBytes(item.path());
  }
  return tree;
}

class RollbackTest : public UpdateTest {
 protected:
  ResultCode Rollback(UpdateContext& context) {
    RunRollback(Env(), context);
    return context.updateResult;
  }

  // 2.0.0.0 installed, `forceUpdate` set, then updated to 2.0.0.1; the trees of both are kept in
  // the test.
  void InstallAndUpdate(std::int32_t forceUpdate = 0) {
    InstallOldBuild();
    oldTree_ = ReadTree(install_);
    store_.Modify([&](ConfigValues& v) { v.force_update = forceUpdate; });
    UpdateContext context = Check();
    ASSERT_EQ(context.checkResult, ResultNewVersion);
    ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
    newTree_ = ReadTree(install_);
    CallsOnceUpdaterRan();
    std::filesystem::remove(calls_);
  }

  // The installation and what is kept beside it, as a kill at this moment would leave them, in a
  // folder of its own; the installation folder of the copy is returned.
  std::filesystem::path Snapshot(const std::string& name) {
    const std::filesystem::path copy = dir_ / "killed" / name;
    std::filesystem::create_directories(copy);
    CopyAsKilled(install_, copy / "install");
    if (std::filesystem::exists(kept_)) CopyAsKilled(kept_, copy / ".devbench-previous");
    return copy / "install";
  }

  // The tree as a kill would leave it. The copy step writes the next files' copies beside their
  // installed names while it places one: a copy still being written (which Windows lets nobody
  // read meanwhile) is left half written.
  static void CopyAsKilled(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& item : std::filesystem::recursive_directory_iterator(from)) {
      const std::filesystem::path target = to / item.path().lexically_relative(from);
      std::error_code error;
      if (item.is_directory(error)) {
        std::filesystem::create_directories(target);
        continue;
      }
      std::filesystem::copy_file(item.path(), target, error);
      if (!error) continue;
      ASSERT_EQ(item.path().extension(), ".devbench-new") << item.path() << ": " << error.message();
      WriteFileBytes(target, "half");
    }
  }

  std::filesystem::path kept_ = dir_ / ".devbench-previous";
  Tree oldTree_;
  Tree newTree_;
};

TEST_F(RollbackTest, BackAndForwardAgainLeaveIdenticalTreesAndConfiguration) {
  // A build for another developer was being offered: going back offers it again.
  InstallAndUpdate(1);
  ASSERT_NE(oldTree_, newTree_);
  ASSERT_TRUE(std::filesystem::exists(kept_ / "2.0.0.0" / "files" / "lib" / "legacy_shim.dll"));

  UpdateContext back;
  ASSERT_EQ(Rollback(back), ResultOk) << back.updateFailText;
  EXPECT_EQ(ReadTree(install_), oldTree_);
  ConfigValues saved = CConfigStore(store_.ConfigFile()).Values();
  EXPECT_EQ(saved.sdk_version, "2.0.0.0");
  EXPECT_EQ(saved.force_update, 1);
  EXPECT_EQ(saved.developer_id, test::kDeveloperId);
  EXPECT_EQ(Calls().front(), "uninstall.exe /S /tarnvale_kill_process");
  EXPECT_FALSE(std::filesystem::exists(kept_ / "2.0.0.0"));
  ASSERT_TRUE(FindConfiguredKeptBuild(store_));
  EXPECT_EQ(FindConfiguredKeptBuild(store_)->record.sdkVersion, "2.0.0.1");

  UpdateContext forward;
  ASSERT_EQ(Rollback(forward), ResultOk) << forward.updateFailText;
  EXPECT_EQ(ReadTree(install_), newTree_);
  saved = CConfigStore(store_.ConfigFile()).Values();
  EXPECT_EQ(saved.sdk_version, "2.0.0.1");
  EXPECT_EQ(saved.force_update, 0);
  EXPECT_EQ(FindConfiguredKeptBuild(store_)->record.sdkVersion, "2.0.0.0");
}

// The program's own folder is replaced by the updater alone, after the program has ended; a
// rollback leaves it at the newer build and stores a manifest that says so, both ways.
TEST_F(RollbackTest, TheProgramsOwnFolderStaysAndTheStoredManifestDescribesIt) {
  if (!platform::ReplacedThroughUpdater())
    GTEST_SKIP() << "only the Windows program replaces itself";
  InstallOldBuild();
  PlaceTheProgramsOwnFolderAsTheUpdaterWould();
  UpdateContext update = Check();
  ASSERT_EQ(Update(update), ResultOk) << update.updateFailText;
  CallsOnceUpdaterRan();
  PlaceTheProgramsOwnFolderAsTheUpdaterWould();
  const Tree own = ReadTree(install_ / "tool");

  for (const char* to : {"2.0.0.0", "2.0.0.1"}) {
    UpdateContext rollback;
    ASSERT_EQ(Rollback(rollback), ResultOk) << to << ": " << rollback.updateFailText;
    EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().sdk_version, to);
    EXPECT_EQ(ReadTree(install_ / "tool"), own) << to;
    const VerifyOutcome verified = VerifyInstallation(install_, {});
    EXPECT_EQ(verified.result, ResultOk) << to << ": " << verified.failText;
    EXPECT_EQ(verified.damage, 0u) << to;
  }
}

TEST_F(RollbackTest, ADamagedKeptBuildIsRefusedWithItsFilesAndNothingChanges) {
  InstallAndUpdate();
  const std::filesystem::path files = kept_ / "2.0.0.0" / "files";
  WriteFileBytes(files / "lib" / "kavrin_core.dll", "not the kept library");
  std::filesystem::remove(files / "lib" / "legacy_shim.dll");

  UpdateContext context;
  EXPECT_EQ(Rollback(context), ResultMd5Mismatch);
  EXPECT_NE(context.updateFailText.find("lib/kavrin_core.dll"), std::string::npos)
      << context.updateFailText;
  EXPECT_NE(context.updateFailText.find("lib/legacy_shim.dll"), std::string::npos);
  EXPECT_EQ(ReadTree(install_), newTree_);
  EXPECT_TRUE(Calls().empty()) << "the uninstaller did not run";
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().sdk_version, "2.0.0.1");
}

TEST_F(RollbackTest, TheKeptBuildIsReplacedOnlyByAnUpdateThatSucceeded) {
  InstallAndUpdate();
  UpdateContext back;
  ASSERT_EQ(Rollback(back), ResultOk) << back.updateFailText;
  const Tree keptBefore = ReadTree(kept_);

  // The next update to 2.0.0.1 fails half-way: a folder stands where a new file goes.
  std::filesystem::create_directories(install_ / "lib" / "kavrin_net.dll");
  UpdateContext failing = Check();
  ASSERT_EQ(failing.checkResult, ResultNewVersion);
  EXPECT_EQ(Update(failing), ResultCopyFailed);
  std::filesystem::remove(install_ / "lib" / "kavrin_net.dll");
  EXPECT_EQ(ReadTree(install_), oldTree_) << "the failed copy was undone";
  EXPECT_EQ(ReadTree(kept_), keptBefore);

  UpdateContext succeeding = Check();
  ASSERT_EQ(Update(succeeding), ResultOk) << succeeding.updateFailText;
  EXPECT_EQ(ReadTree(install_), newTree_);
  EXPECT_EQ(FindConfiguredKeptBuild(store_)->record.sdkVersion, "2.0.0.0");
}

TEST_F(RollbackTest, WithKeepingOffNothingIsKeptAndTheKeptBuildGoes) {
  InstallAndUpdate();
  store_.Modify([](ConfigValues& v) { v.keep_previous = 0; });
  RecoverInstallationAtStart(store_);
  EXPECT_FALSE(std::filesystem::exists(kept_));

  store_.Modify([](ConfigValues& v) { v.force_update = 1; });
  InstallOldBuild();
  EXPECT_EQ(ReadTree(install_), oldTree_);
  EXPECT_FALSE(std::filesystem::exists(kept_));
  UpdateContext context;
  EXPECT_EQ(Rollback(context), ResultFailed);
  EXPECT_EQ(context.updateFailText, "没有保留的上一版本");
}

// A kill during the copy step leaves the journal; the next start puts the old build back, or
// finishes the new one when its manifest was stored already.
TEST_F(RollbackTest, AKilledCopyIsUndoneAtTheNextStart) {
  InstallOldBuild();
  oldTree_ = ReadTree(install_);
  const std::vector<std::pair<std::string, std::string>> stages = {
      {"before-the-journal", "开始拷贝更新文件至安装目录..."},
      {"while-replacing", "正在拷贝文件lib/kavrin_core.dll至安装目录..."},
      {"while-adding", "正在拷贝文件lib/kavrin_net.dll至安装目录..."},
      {"all-copied", "正在更新本地文件描述..."},
  };
  std::map<std::string, std::filesystem::path> snapshots;
  std::size_t next = 0;
  std::function<void()> arm = [&] {
    if (next == stages.size()) return;
    log_.atStep = stages[next].second;
    log_.whenAtStep = [&] {
      snapshots[stages[next].first] = Snapshot(stages[next].first);
      ++next;
      arm();
    };
  };
  arm();
  UpdateContext context = Check();
  ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  newTree_ = ReadTree(install_);
  ASSERT_EQ(next, stages.size()) << "stage " << next << " was not reached";
  // Killed while a file was being staged beside its installed name.
  WriteFileBytes(snapshots["while-replacing"] / "lib" / "kavrin_core.dll.devbench-new", "half");
  // Killed after the manifest was stored, before the journal went.
  const std::filesystem::path stored = dir_ / "killed" / "manifest-stored";
  std::filesystem::copy(snapshots["all-copied"].parent_path(), stored,
                        std::filesystem::copy_options::recursive);
  WriteFileBytes(stored / "install" / "all_file_json.json", context.dataJson);

  for (const auto& [name, step] : stages) {
    const std::filesystem::path install = snapshots[name];
    CConfigStore store(install.parent_path() / "config.ini");
    EXPECT_EQ(RecoverUnfinishedCopy(store, install), name != "before-the-journal") << name;
    EXPECT_EQ(ReadTree(install), oldTree_) << name;
    EXPECT_FALSE(FindKeptBuild(install.parent_path(), install))
        << name << ": nothing was kept before this update";
    EXPECT_FALSE(RecoverUnfinishedCopy(store, install)) << name << ": the journal is gone";
  }
  // The configuration the update stores with its manifest is stored by the recovery too.
  CConfigStore storedConfig(stored / "config.ini");
  EXPECT_TRUE(RecoverUnfinishedCopy(storedConfig, stored / "install"));
  EXPECT_EQ(ReadTree(stored / "install"), newTree_);
  EXPECT_EQ(CConfigStore(stored / "config.ini").Values().sdk_version, context.sdkVersion);
  ASSERT_TRUE(FindKeptBuild(stored, stored / "install"));
  EXPECT_EQ(FindKeptBuild(stored, stored / "install")->record.sdkVersion, "2.0.0.0");
}

TEST_F(RollbackTest, AKilledRollbackIsUndoneAtTheNextStart) {
  InstallAndUpdate();
  std::filesystem::path killed;
  log_.atStep = "正在拷贝文件lib/kavrin_core.dll至安装目录...";
  log_.whenAtStep = [&] { killed = Snapshot("rollback"); };
  UpdateContext context;
  ASSERT_EQ(Rollback(context), ResultOk) << context.updateFailText;
  ASSERT_FALSE(killed.empty());

  CConfigStore store(killed.parent_path() / "config.ini");
  EXPECT_TRUE(RecoverUnfinishedCopy(store, killed));
  EXPECT_EQ(ReadTree(killed), newTree_);
  ASSERT_TRUE(FindKeptBuild(killed.parent_path(), killed));
  EXPECT_EQ(FindKeptBuild(killed.parent_path(), killed)->record.sdkVersion, "2.0.0.0")
      << "still there to go back to";
}

}  // namespace
}  // namespace devbench
