/*
 * Runs the offline import from start to finish. Each test zips a package of SDK files plus its
 * manifest, all_file_json.json, using one of several zip producers. RunOfflineImport then installs
 * the package into a temporary installation that holds an old readme and a recording uninstaller.
 * Environment variables point the common app-data folder, the record file and the runtime's config
 * search path into the test's folder, so the SDK's programs append their command lines to
 * calls.log. Outcomes are read from the task's result and fail text, the window and frame sinks,
 * calls.log, the installed files, and config.ini reread from disk.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <sstream>
#include <thread>

#include "account/json_text.h"
#include "core/log.h"
#include "offline/offline_import_task.h"
#include "platform/path_text.h"
#include "platform/self_replacement.h"
#include "tests/support/environment.h"
#include "tests/support/recording_program.h"
#include "tests/support/recording_sink.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vq_runtime.h"
#include "tests/unit/offline/package_builder.h"
#include "tests/unit/platform/scoped_env.h"
#include "update/kept_build.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::Producer;
using test::SdkFile;
using test::ZipEntry;

// The identity the manifest carries; a successful import writes both into config.ini.
constexpr const char* kPackageDeveloper = "00000000000000AB";
constexpr const char* kPackageVersion = "2.0.0.1";

// Six files: text with CR LF, a 300 KiB binary, a name with non-ASCII characters and a space, and
// three recording programs. A true third argument sets the file's op mark.
std::vector<SdkFile> SdkFiles() {
  // The explicit length 4 keeps the NUL and "end"; without it the literal would stop at the NUL.
  return {
      {"", "readme.txt", "Kavrin SDK 2.0.0.1\r\n"},
      {"lib", "kavrin_core.dll", std::string(300 * 1024, 'k') + std::string("\0end", 4)},
      {"docs", "说明 guide.txt", "用法\n"},
      test::RecordingProgram("bin", "register_sdk.exe", true),
      test::RecordingProgram("tool/devbench", "setup.exe", true),
      test::RecordingProgram("", "vq_installer.exe"),
  };
}

// What a package is made of before it is zipped: files, manifest, and any extra entries.
struct PackageSpec {
  std::vector<SdkFile> files = SdkFiles();
  // Built from the default files; a test that changes files must rebuild it, or the list and
  // digests no longer match.
  Json::Value manifest = test::ManifestOf(files, kPackageDeveloper, kPackageVersion);
  // Runs after the entries are built, so a case can remove, replace or insert entries, including
  // the manifest.
  std::function<void(std::vector<ZipEntry>&)> entries;  // last changes to the archive's entries
};

class OfflineImportTest : public ::testing::Test {
 protected:
  // dir_ is declared first, so every member built from it here finds the folder in place. env_
  // takes the store and account, the window sink, the frame sink, the download folder
  // appdata/temp/tarnvale, and a callback that counts in released_.
  OfflineImportTest()
      : appData_("DEVBENCH_COMMON_APPDATA", (dir_ / "appdata").string()),
        record_("DEVBENCH_RECORD_FILE", (dir_ / "calls.log").string()),
        vqConfig_("XDG_CONFIG_DIRS", (dir_ / "xdg").string()),
        store_(dir_ / "config.ini"),
        account_(store_),
        env_{store_,  account_,
             window_, &frame_,
             nullptr, dir_ / "appdata" / "temp" / "tarnvale",
             {},      [this] { ++released_; }} {
    InitLog(dir_ / "log", "offline");
    test::WriteFileBytes(install_ / "readme.txt", "old readme");
    const SdkFile uninstaller = test::RecordingProgram("", "uninstall.exe");
    test::WriteFileBytes(install_ / uninstaller.name, uninstaller.bytes);
    store_.Modify([&](ConfigValues& v) {
      v.install_path = install_.string();
      v.sdk_version = "2.0.0.0";
      // A signed-in identity; a successful import must clear its tokens and name.
      v.SetIdentity({"dev1@example.com", "0000000100000002", "token", "refresh", 2000000000});
    });
    // Saved so that a CConfigStore reopened on config.ini sees it; before_ keeps this state for
    // the comparisons after an import.
    store_.Save();
    before_ = store_.Values();
  }
  // Empty arguments close the log before dir_, which holds the log folder, is removed.
  ~OfflineImportTest() override { InitLog({}, {}); }

  // Zips the package with `producer` and imports it into the installation folder.
  ResultCode Import(const PackageSpec& spec, Producer producer = Producer::Python) {
    Zip(spec, producer);
    return Run();
  }

  void Zip(const PackageSpec& spec, Producer producer = Producer::Python) {
    std::vector<ZipEntry> entries = test::PackageEntries(spec.files, StyledJson(spec.manifest));
    // For this producer a 5 GiB (5ull << 30) Gap entry is inserted after the first entry, which is
    // the manifest.
    if (producer == Producer::PythonOver4GiB) {
      entries.insert(entries.begin() + 1, {"", "", ZipEntry::Kind::Gap, 5ull << 30});
    }
    if (spec.entries) spec.entries(entries);
    // EXPECT, not ASSERT: on a failed build the producer's output is shown, and the test goes on
    // with whatever package_ holds.
    EXPECT_TRUE(test::BuildZip(producer, entries, package_, dir_ / "work"))
        << test::ReadFileBytes(dir_ / "work" / "producer-output.txt");
  }

  // A package that brings this program's executable and its updater, the runtime installed.
  ResultCode ImportWithNewProgram() {
    // With the runtime installed, vq_installer.exe is not run.
    UseRuntime(true);
    PackageSpec spec;
    spec.files.push_back({"tool/devbench", "DevBench.EXE", "new program"});
    spec.files.push_back(test::RecordingProgram("tool/devbench", "devbench_updater.exe"));
    // Rebuilt so the manifest lists the two added files.
    spec.manifest = test::ManifestOf(spec.files, kPackageDeveloper, kPackageVersion);
    return Import(spec);
  }

  ResultCode Run() {
    // An empty installPath_ gives install_'s UTF-8 text; otherwise the text a test set is used as
    // it stands, such as a Linux path with a trailing slash.
    task_ = std::make_unique<OfflineImportTask>(
        package_, installPath_.empty() ? platform::PathToUtf8(install_) : installPath_);
    RunOfflineImport(env_, *task_);
    return task_->result;
  }

  void UseRuntime(bool installed) {
    fs::create_directories(dir_ / "vq");
    // An empty path records the runtime as not installed.
    test::RecordVqRuntime(dir_ / "xdg", installed ? dir_ / "vq" : fs::path());
  }

  std::vector<Message> Finished() const {
    std::vector<Message> finished;
    for (const Message& m : window_.Messages()) {
      if (m.id == MessageId::TaskFinished) finished.push_back(m);
    }
    return finished;
  }

  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFileBytes(dir_ / "calls.log"));
    // Each LF-ended line is one recorded call.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The expected texts name the folders as "{dl}", "{pkg}" and "{install}"; a file in one is
  // "{dl}/name", whatever the system's separator.
  std::string Expand(std::string text) const {
    // The forms with "/" come first, so "{dl}/name" takes the folder plus the system's separator
    // (path / "" appends one) before the bare "{dl}" can match. Example: "{dl}/all_file_json.json"
    // becomes the download folder, a separator, then the name.
    const std::pair<std::string, std::string> names[] = {
        {"{dl}/", (env_.downloadFolder / "").string()},
        {"{install}/", (install_ / "").string()},
        {"{dl}", env_.downloadFolder.string()},
        {"{pkg}", package_.string()},
        {"{install}", install_.string()}};
    for (const auto& [name, value] : names) {
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
        text.replace(at, name.size(), value);
      }
    }
    return text;
  }

  void ExpectNothingInstalled() const {
    EXPECT_EQ(test::ReadFileBytes(install_ / "readme.txt"), "old readme");
    EXPECT_FALSE(fs::exists(install_ / "lib"));
    EXPECT_FALSE(fs::exists(install_ / "all_file_json.json"));
    // Read back from disk, not from store_, so only what the import saved counts.
    const ConfigValues now = CConfigStore(dir_ / "config.ini").Values();
    EXPECT_EQ(now.access_token, before_.access_token);
    EXPECT_EQ(now.sdk_version, before_.sdk_version);
    EXPECT_EQ(now.developer_id, before_.developer_id);
  }

  test::TempDir dir_;
  test::ScopedEnv appData_;
  test::ScopedEnv record_;
  test::ScopedEnv vqConfig_;
  // The SDK's programs are Windows programs, run as where Wine is installed.
  test::ScopedEnv path_{"PATH", test::PathWithWine()};
  CConfigStore store_;
  CloudAccount account_;
  test::RecordingSink window_;
  test::RecordingSink frame_;
  int released_ = 0;
  UpdateEnvironment env_;
  const fs::path install_ = dir_ / "install" / "sdk";
  const fs::path package_ = dir_ / "Kavrin SDK 2.0.0.1.zip";
  std::string installPath_;  // install_path as the import is given it, when not install_'s text
  ConfigValues before_;
  std::unique_ptr<OfflineImportTask> task_;
};

class ProducedPackageImportTest : public OfflineImportTest,
                                  public ::testing::WithParamInterface<Producer> {};

TEST_P(ProducedPackageImportTest, InstallsEverythingAndSignsTheDeveloperOut) {
  UseRuntime(false);
  const PackageSpec spec;
  // On failure, the task's fail text is printed.
  ASSERT_EQ(Import(spec, GetParam()), ResultOk) << task_->context.updateFailText;

  const std::vector<Message> finished = Finished();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].result, ResultOk);
  EXPECT_EQ(finished[0].text, "");
  // The finish message is the last one the window receives.
  EXPECT_EQ(window_.Messages().back().id, MessageId::TaskFinished);

  for (const SdkFile& file : spec.files) {
    const fs::path installed =
        install_ / platform::PathFromUtf8(file.path) / platform::PathFromUtf8(file.name);
    EXPECT_EQ(test::ReadFileBytes(installed), file.bytes) << installed;
  }
  EXPECT_EQ(test::ReadFileBytes(install_ / "all_file_json.json"), StyledJson(spec.manifest))
      << "the manifest is stored as the package carries it";

  const ConfigValues after = CConfigStore(dir_ / "config.ini").Values();
  EXPECT_EQ(after.developer_id, kPackageDeveloper);
  EXPECT_EQ(after.sdk_version, kPackageVersion);
  EXPECT_EQ(after.install_path, install_.string());
  // The old tokens, name and expiry are cleared: the developer is signed out.
  EXPECT_EQ(after.access_token, "");
  EXPECT_EQ(after.refresh_token, "");
  EXPECT_EQ(after.deveoper_name, "");
  EXPECT_EQ(after.access_token_end_time, 0);

  // The old version's uninstaller runs first, then register_sdk.exe, then setup with the package's
  // developer ID, and vq_installer.exe last, since the runtime is not installed.
  EXPECT_EQ(Records(), (std::vector<std::string>{
                           "uninstall.exe /S /tarnvale_kill_process",
                           "bin/register_sdk.exe",
                           "tool/devbench/setup.exe /DeveloperID=00000000000000AB",
                           "vq_installer.exe /S",
                       }));

  // Each step's first line, in the order the steps run.
  const std::vector<std::string> lines = window_.Texts(MessageId::StepText);
  auto at = lines.begin();
  for (const char* head :
       {"开始解压离线安装包...", "开始解析文件描述...", "开始校验文件的MD5...",
        "正在校验文件lib/kavrin_core.dll的MD5...", "准备拷贝更新文件至安装目录...",
        "开始拷贝更新文件至安装目录...", "正在拷贝文件docs/说明 guide.txt至安装目录...",
        "正在更新本地文件描述...", "重设本地配置文件...", "正在执行文件register_sdk.exe...",
        "正在执行文件vq_installer.exe..."}) {
    // Each search starts at the previous hit, so the heads must appear in this order; other lines
    // may fall between them.
    at = std::find(at, lines.end(), head);
    EXPECT_NE(at, lines.end()) << head;
  }
}

// The name lambda turns each producer into a readable test name.
INSTANTIATE_TEST_SUITE_P(Producers, ProducedPackageImportTest,
                         ::testing::Values(Producer::InfoZip, Producer::Python,
                                           Producer::PythonZip64, Producer::PythonOver4GiB),
                         [](const auto& info) { return test::ProducerName(info.param); });

TEST_F(OfflineImportTest, APackageLargerThanTheDiskIsRefusedBeforeAnythingIsWritten) {
  // A 4 MiB (4 << 20) disk mounted over the download folder's parent.
  test::SmallDisk disk(env_.downloadFolder.parent_path(), 4 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "a small disk needs the rights to mount one";
  // Sixteen MiB of zeros pack into a few KiB; they are no file of the manifest.
  PackageSpec spec;
  spec.entries = [](std::vector<ZipEntry>& entries) {
    entries.push_back({"padding.bin", std::string(16 << 20, '\0')});
  };
  EXPECT_EQ(Import(spec, Producer::InfoZip), ResultUnzipFailed);
  // 16 MiB of padding plus about 300 KiB of files needs 16.something MiB, so only the text up to
  // the decimal point is checked.
  EXPECT_TRUE(task_->context.updateFailText.starts_with("磁盘空间不足：需要16."))
      << task_->context.updateFailText;
  EXPECT_TRUE(fs::is_empty(env_.downloadFolder)) << "not a byte unpacked";
  ExpectNothingInstalled();
}

TEST_F(OfflineImportTest, RunsWhatThePackageMarks) {
  const struct {
    const char* name;
    bool sdkInstalled;
    bool runtimeInstalled;
    bool setupMarked;
    std::vector<std::string> records;
  } kCases[] = {
      {"RuntimeMissing",
       true,
       false,
       true,
       {"uninstall.exe /S /tarnvale_kill_process", "bin/register_sdk.exe",
        "tool/devbench/setup.exe /DeveloperID=00000000000000AB", "vq_installer.exe /S"}},
      {"RuntimeInstalled",
       true,
       true,
       true,
       {"uninstall.exe /S /tarnvale_kill_process", "bin/register_sdk.exe",
        "tool/devbench/setup.exe /DeveloperID=00000000000000AB"}},
      {"SetupNotMarked",
       true,
       true,
       false,
       {"uninstall.exe /S /tarnvale_kill_process", "bin/register_sdk.exe"}},
      {"FirstInstallation",
       false,
       true,
       true,
       {"bin/register_sdk.exe", "tool/devbench/setup.exe /DeveloperID=00000000000000AB"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty record and reuses the installation the previous case left.
    fs::remove(dir_ / "calls.log");
    // An empty sdk_version counts as a first installation, where no uninstaller runs.
    store_.Modify([&](ConfigValues& v) { v.sdk_version = c.sdkInstalled ? "2.0.0.0" : ""; });
    UseRuntime(c.runtimeInstalled);
    PackageSpec spec;
    // files[4] is setup.exe in SdkFiles' order; the mark decides only whether it runs.
    spec.files[4].op = c.setupMarked;
    spec.manifest = test::ManifestOf(spec.files, kPackageDeveloper, kPackageVersion);
    ASSERT_EQ(Import(spec), ResultOk) << task_->context.updateFailText;
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(test::ReadFileBytes(install_ / "tool/devbench/setup.exe"), spec.files[4].bytes)
        << "marked or not, the setup is installed";
  }
}

TEST_F(OfflineImportTest, UpperCaseDigestsMatch) {
  PackageSpec spec;
  // Digests are compared without regard to case.
  for (Json::Value& file : spec.manifest["common"]["files"]) {
    std::string hash = file["hash"].asString();
    for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    file["hash"] = hash;
  }
  EXPECT_EQ(Import(spec), ResultOk) << task_->context.updateFailText;
}

TEST_F(OfflineImportTest, NewProgramHandsOverToTheUpdater) {
  if (!platform::ReplacedThroughUpdater()) GTEST_SKIP() << "only the Windows program hands over";
  ASSERT_EQ(ImportWithNewProgram(), ResultOk) << task_->context.updateFailText;

  // On the handover path, the window gets no finish message. The frame gets FrameExit, and the
  // release callback runs once.
  EXPECT_TRUE(Finished().empty()) << "the frame ends the program instead";
  ASSERT_EQ(frame_.Messages().size(), 1u);
  EXPECT_EQ(frame_.Messages()[0].id, MessageId::FrameExit);
  EXPECT_EQ(released_, 1);
  EXPECT_EQ(window_.Texts(MessageId::StepText).back(), "开始更新DevBench.EXE，程序将重新启动...");
  EXPECT_FALSE(fs::exists(install_ / "tool/devbench/DevBench.EXE")) << "left to the updater";
  EXPECT_TRUE(fs::exists(install_ / "tool/devbench/devbench_updater.exe"));
  // The new version is saved before the handover.
  EXPECT_EQ(CConfigStore(dir_ / "config.ini").Values().sdk_version, kPackageVersion);

  // The updater runs on its own; give it time to record its start.
  for (int i = 0; i < 500 && Records().size() < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Records().back(), "tool/devbench/devbench_updater.exe");
}

// The Linux program comes from its package: the Windows edition's files in the package are
// installed like any other, and the import ends with its result, the program still running.
TEST_F(OfflineImportTest, TheWindowsEditionsOwnFilesAreInstalledLikeAnyOther) {
  if (platform::ReplacedThroughUpdater()) GTEST_SKIP() << "the Windows program replaces itself";
  ASSERT_EQ(ImportWithNewProgram(), ResultOk) << task_->context.updateFailText;

  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].result, ResultOk);
  EXPECT_TRUE(frame_.Messages().empty()) << "nothing ends the program";
  EXPECT_EQ(released_, 0);
  EXPECT_EQ(test::ReadFileBytes(install_ / "tool/devbench/DevBench.EXE"), "new program");
  // No vq_installer, since the runtime is installed, and no updater.
  EXPECT_EQ(Records(), (std::vector<std::string>{
                           "uninstall.exe /S /tarnvale_kill_process",
                           "bin/register_sdk.exe",
                           "tool/devbench/setup.exe /DeveloperID=00000000000000AB",
                       }))
      << "no updater";
}

// Without Wine the package's Windows programs are not run, and never handed to the shell: the
// log names each, the step lines count them, and the import stands.
TEST_F(OfflineImportTest, WindowsProgramsAreNotRunWithoutWine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows runs its programs itself";
#endif
  UseRuntime(false);
  Zip(PackageSpec{});
  {
    // PATH names a folder without Wine only for this run; it is restored before the checks.
    const test::ScopedEnv noWine("PATH", (dir_ / "no-wine").string());
    ASSERT_EQ(Run(), ResultOk) << task_->context.updateFailText;
  }
  // Closes the log so its files can be read whole.
  InitLog({}, {});
  EXPECT_TRUE(Records().empty());
  std::string log;
  for (const auto& file : fs::directory_iterator(dir_ / "log")) log += test::ReadFileBytes(file);
  for (const char* program :
       {"uninstall.exe", "bin/register_sdk.exe", "tool/devbench/setup.exe", "vq_installer.exe"}) {
    EXPECT_NE(log.find((install_ / program).string() + "是Windows程序，未安装Wine，未运行"),
              std::string::npos)
        << program << "\n"
        << log;
  }
  // The four programs the import would have run, counted in one step line.
  EXPECT_EQ(window_.Texts(MessageId::StepText).back(), "4个Windows程序未运行（未安装Wine）");
  EXPECT_EQ(Finished().at(0).result, ResultOk);
}

struct FailureCase {
  const char* name;
  std::function<void(PackageSpec&)> change;
  ResultCode result;
  const char* text;
};

// gtest prints a case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void RemoveEntry(std::vector<ZipEntry>& entries, const std::string& name) {
  std::erase_if(entries, [&](const ZipEntry& e) { return e.name == name; });
}

void AddEntries(PackageSpec& spec, std::vector<ZipEntry> extra) {
  spec.entries = [extra](std::vector<ZipEntry>& entries) {
    // Inserted after entry 0, the manifest.
    entries.insert(entries.begin() + 1, extra.begin(), extra.end());
  };
}

// Each case breaks one thing in a valid package and names the result and the finish text, with
// "{dl}" standing for the download folder.
const FailureCase kFailures[] = {
    {"MissingManifest",
     [](PackageSpec& s) {
       s.entries = [](auto& entries) { RemoveEntry(entries, "all_file_json.json"); };
     },
     ResultManifestMissing, "文件{dl}/all_file_json.json丢失"},
    {"ManifestNotJson",
     [](PackageSpec& s) {
       s.entries = [](auto& entries) { entries[0].bytes = "{\"developerId\":"; };
     },
     ResultManifestUnreadable, "文件组织描述文件{dl}/all_file_json.json解析失败"},
    {"NoChangelog", [](PackageSpec& s) { s.manifest.removeMember("changelog"); },
     ResultManifestIncomplete, "文件组织描述文件内容缺失"},
    {"PrivateNull", [](PackageSpec& s) { s.manifest["private"] = Json::Value(); },
     ResultManifestIncomplete, "文件组织描述文件内容缺失"},
    {"PathLeavesTheInstallation",
     [](PackageSpec& s) { s.manifest["common"]["files"][0]["path"] = "../../etc"; },
     ResultManifestUnreadable, "文件描述中的路径../../etc/readme.txt无效"},
    {"NoFiles",
     [](PackageSpec& s) { s.manifest["common"]["files"] = Json::Value(Json::arrayValue); },
     ResultFailed, "文件组织描述文件{dl}/all_file_json.json解析失败"},
    {"WrongDigest",
     [](PackageSpec& s) { s.manifest["common"]["files"][1]["hash"] = Md5Hex("other bytes"); },
     ResultMd5Mismatch, "lib/kavrin_core.dll的MD5校验失败"},
    {"FileMissing",
     [](PackageSpec& s) {
       s.entries = [](auto& entries) { RemoveEntry(entries, "lib/kavrin_core.dll"); };
     },
     ResultMd5Mismatch, "文件lib/kavrin_core.dll丢失"},
    {"EntryCannotBeWritten",
     [](PackageSpec& s) {
       // A file named "lib" occupies the folder's place, so kavrin_core.dll cannot be unpacked and
       // is reported missing at the MD5 step.
       AddEntries(s, {{"lib", "a file, not a folder"}});
     },
     ResultMd5Mismatch, "文件lib/kavrin_core.dll丢失"},
    {"DotDotEntry",
     [](PackageSpec& s) {
       // Relative to the download folder dir_/appdata/temp/tarnvale, three ".." steps reach dir_,
       // so this aims at install_/evil.
       AddEntries(s, {{"../../../install/sdk/evil", "x"}});
     },
     ResultUnzipFailed, "离线安装包含有不安全的条目../../../install/sdk/evil，已拒绝导入"},
    {"BackslashEntry",
     [](PackageSpec& s) {
       AddEntries(s, {{"lib\\..\\..\\evil", "x"}});
     },
     ResultUnzipFailed, "离线安装包含有不安全的条目lib\\..\\..\\evil，已拒绝导入"},
    {"LinkThenFileThroughIt",
     [](PackageSpec& s) {
       // The link points at the installation from the download folder; the import refuses the link
       // itself, before the file written through it.
       AddEntries(s, {{"bin2", "../../../install/sdk", ZipEntry::Kind::Link}, {"bin2/evil", "x"}});
     },
     ResultUnzipFailed, "离线安装包含有不安全的条目bin2，已拒绝导入"},
};

class ImportFailureTest : public OfflineImportTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImportFailureTest, StopsBeforeAnythingIsInstalled) {
  PackageSpec spec;
  GetParam().change(spec);
  EXPECT_EQ(Import(spec), GetParam().result);

  const std::vector<Message> finished = Finished();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].result, GetParam().result);
  EXPECT_EQ(finished[0].text, Expand(GetParam().text));
  // The uninstaller would be the first program to run, so an empty record means nothing ran.
  EXPECT_TRUE(Records().empty()) << "not even the uninstaller ran";
  ExpectNothingInstalled();
  // Neither target of the escaping entries may exist.
  EXPECT_FALSE(fs::exists(dir_ / "install" / "sdk" / "evil"));
  EXPECT_FALSE(fs::exists(dir_ / "appdata" / "evil"));
}

INSTANTIATE_TEST_SUITE_P(Packages, ImportFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineImportTest, UnusablePackageFileOrInstallation) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    ResultCode result;
    const char* text;
  } kCases[] = {
      {"NotAZip", [&] { test::WriteFileBytes(package_, "not a zip archive"); }, ResultUnzipFailed,
       "文件{pkg}解压失败"},
      {"UninstallerMissing", [&] { fs::remove(install_ / "uninstall.exe"); },
       ResultUninstallerMissing, "旧版本的{install}/uninstall.exe文件丢失，无法执行清理操作"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A valid package is built anew for each case before arrange breaks it.
    ASSERT_TRUE(test::BuildZip(Producer::Python,
                               test::PackageEntries(SdkFiles(), StyledJson(PackageSpec().manifest)),
                               package_, dir_ / "work"));
    c.arrange();
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(Finished().back().text, Expand(c.text));
    ExpectNothingInstalled();
  }
}

TEST_F(OfflineImportTest, TheReplacedBuildIsKeptBesideTheInstallation) {
  ASSERT_EQ(Import(PackageSpec()), ResultOk) << task_->context.updateFailText;
  const std::optional<KeptBuild> kept = FindConfiguredKeptBuild(store_);
  ASSERT_TRUE(kept);
  // The kept build goes beside the installation folder, under .devbench-previous and the replaced
  // version 2.0.0.0.
  EXPECT_EQ(kept->folder, dir_ / "install" / ".devbench-previous" / "2.0.0.0");
  EXPECT_EQ(test::ReadFileBytes(kept->folder / "files" / "readme.txt"), "old readme");
  // The record keeps the developer of the replaced build.
  EXPECT_EQ(kept->record.developerId, before_.developer_id);
}

// A folder written the Linux way with a trailing "/" ("/home/dev/sdk/") is the same installation
// to every step, and config.ini keeps the text. Under Wine such a name reaches the folder through
// drive Z:, where some of Wine's file functions (ReplaceFileW) refuse it as it is written.
TEST_F(OfflineImportTest, AFolderWrittenTheLinuxWayIsTheSameFolderToEveryStep) {
  const std::optional<std::string> linuxPath = test::LinuxPathOf(install_);
  if (!linuxPath) GTEST_SKIP() << "a real Windows has no Linux names for its folders";
  // The trailing "/" is part of the text the import must handle.
  installPath_ = *linuxPath + "/";
  ASSERT_EQ(Import(PackageSpec()), ResultOk) << task_->context.updateFailText;
  EXPECT_EQ(test::ReadFileBytes(install_ / "all_file_json.json"),
            StyledJson(PackageSpec().manifest));
  EXPECT_TRUE(FindConfiguredKeptBuild(store_));
  // config.ini keeps the text exactly as given, trailing slash included.
  EXPECT_EQ(CConfigStore(dir_ / "config.ini").Values().install_path, installPath_);
}

TEST_F(OfflineImportTest, LateFailuresKeepTheConfiguration) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    ResultCode result;
    const char* text;
  } kCases[] = {
      // A file where a folder must go: nothing can be copied below it.
      {"CopyFails", [&] { test::WriteFileBytes(install_ / "lib", "in the way"); }, ResultCopyFailed,
       "lib/kavrin_core.dll拷贝至安装目录失败"},
      // A folder where the manifest must go.
      {"ManifestCannotBeStored", [&] { fs::create_directories(install_ / "all_file_json.json/x"); },
       ResultFileCreateFailed, "保存文件组织描述至本地失败"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(Import(PackageSpec()), c.result);
    EXPECT_EQ(Finished().back().text, c.text);
    const ConfigValues now = CConfigStore(dir_ / "config.ini").Values();
    EXPECT_EQ(now.access_token, before_.access_token);
    EXPECT_EQ(now.sdk_version, before_.sdk_version);
    EXPECT_EQ(test::ReadFileBytes(install_ / "readme.txt"), "old readme") << "the copy is undone";
    // Clears the blocker so the next case starts from the same installation.
    fs::remove_all(install_ / "lib");
    fs::remove_all(install_ / "all_file_json.json");
  }
}

}  // namespace
}  // namespace devbench
