#include <json/json.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/self_replacement.h"
#include "tests/integration/cli/cli_fixture.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::ReadFileBytes;
using test::WriteFileBytes;

// devbench-cli with build 2.0.0.0 of the demo SDK installed through the simulator.
class VerifyRepairTest : public test::CliTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    const CliRun install = Cli("update --sdk-version 2.0.0.0");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    // What the updater would do where the program's own folder is never copied by an update.
    if (platform::ReplacedThroughUpdater()) {
      fs::copy(dir_ / "temp" / "tarnvale" / "tool", Installed("tool"),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // Nothing cached: what a repair needs it has to fetch, and the request log shows it.
    fs::remove_all(dir_ / "temp");
    // Any SDK program that runs records itself in calls.log, so a test that finds it absent knows
    // nothing was run.
    fs::remove(dir_ / "calls.log");
  }

  fs::path Installed(const std::string& file) const { return dir_ / "install" / file; }

  // The verdict of every file a --json verify names.
  static std::map<std::string, std::string> Verdicts(const std::string& output) {
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      Json::Value value;
      // Lines that are not JSON, or that carry no verdict, are skipped. A file named twice keeps
      // its last verdict.
      if (Json::Reader().parse(line, value) && value.isMember("verdict")) {
        verdicts[value["file"].asString()] = value["verdict"].asString();
      }
    }
    return verdicts;
  }

  // The paths of the files fetched since the request log had `from` lines.
  std::multiset<std::string> FetchedSince(std::size_t from) const {
    std::multiset<std::string> fetched;
    const std::vector<Json::Value> log = sim_.FinishedLog();
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i]["route"].asString() == "files") {
        const std::string path = log[i]["path"].asString();
        // Keeps only what follows the first "/common/", which is eight characters long: a path
        // ending ".../common/include/kavrin.h" becomes "include/kavrin.h".
        fetched.insert(path.substr(path.find("/common/") + 8));
      }
    }
    return fetched;
  }

  // Damages three files in three ways (edited, replaced, removed), so a repair must fetch exactly
  // these three.
  void Damage() {
    WriteFileBytes(Installed("include/kavrin.h"), "edited by hand\n");
    WriteFileBytes(Installed("bin/protect_tool.exe"), "quarantined");
    fs::remove(Installed("readme.txt"));
  }
};

TEST_F(VerifyRepairTest, EachKindOfDamageHasItsVerdict) {
  const CliRun intact = Cli("verify");
  EXPECT_EQ(intact.exitCode, 0) << intact.output;

  const fs::path outside = dir_ / "outside.txt";
  WriteFileBytes(outside, "not part of the SDK");
  const fs::path manifestFile = Installed("all_file_json.json");
  Json::Value manifest;
  ASSERT_TRUE(Json::Reader().parse(ReadFileBytes(manifestFile), manifest));
  Json::Value escaping;
  escaping["name"] = "outside.txt";
  escaping["path"] = "../..";
  escaping["hash"] = "00000000000000000000000000000000";
  manifest["common"]["files"].append(escaping);

  const struct {
    const char* name;
    std::function<void()> damage;
    std::string file;
    const char* verdict;
  } kCases[] = {
      {"removed", [&] { fs::remove(Installed("readme.txt")); }, "readme.txt", "missing"},
      {"edited", [&] { WriteFileBytes(Installed("include/kavrin.h"), "edited"); },
       "include/kavrin.h", "changed"},
      {"a folder in a file's place",
       [&] {
         fs::remove(Installed("lib/kavrin_core.dll"));
         fs::create_directory(Installed("lib/kavrin_core.dll"));
       },
       "lib/kavrin_core.dll", "unreadable"},
      {"a link in a file's place",
       [&] {
         fs::remove(Installed("bin/protect_tool.exe"));
         fs::create_symlink(outside, Installed("bin/protect_tool.exe"));
       },
       "bin/protect_tool.exe", "symlink"},
      {"a file nobody installed", [&] { WriteFileBytes(Installed("notes.txt"), "mine"); },
       "notes.txt", "extra"},
      {"a link nobody installed", [&] { fs::create_symlink("/etc", Installed("etc-link")); },
       "etc-link", "symlink"},
      {"an entry that leaves the folder",
       [&] { WriteFileBytes(manifestFile, manifest.toStyledString()); }, "../../outside.txt",
       "manifest_fault"},
  };
  // All damage is applied before a single verify, so one run has to report every kind side by
  // side.
  for (const auto& c : kCases) c.damage();
  const CliRun run = Cli("--json verify");
  // 11 is the exit code these tests expect whenever damage remains.
  EXPECT_EQ(run.exitCode, 11) << run.output;
  const std::map<std::string, std::string> verdicts = Verdicts(run.output);
  for (const auto& c : kCases) {
    // "none" stands for a file the output never named, so the failure message shows which case
    // went unreported.
    EXPECT_EQ(verdicts.count(c.file) ? verdicts.at(c.file) : "none", c.verdict) << c.name << "\n"
                                                                                << run.output;
  }
  EXPECT_EQ(verdicts.at("docs/说明.txt"), "ok");
  // If verify followed etc-link, it would report files inside /etc, such as this one.
  EXPECT_EQ(verdicts.count("etc-link/passwd"), 0u) << "a link is never followed";
  EXPECT_EQ(ReadFileBytes(outside), "not part of the SDK");
  // The verdict for a folder in a file's place carries the system's error text from reading a
  // directory.
  EXPECT_NE(run.output.find("Is a directory"), std::string::npos) << run.output;
  // Five damaged; the stray file and link are reported only.
  EXPECT_NE(run.output.find("个已损坏"), std::string::npos);
  EXPECT_NE(run.output.find("，5个已损坏，1个多余"), std::string::npos) << run.output;
}

TEST_F(VerifyRepairTest, RepairFetchesExactlyTheDamagedFilesAndRunsNothing) {
  Damage();
  const std::string config = ReadFileBytes(dir_ / "tarnvale" / "sdk" / "config.ini");
  // Requests made before this point are excluded, so only the repair's own fetches are compared.
  const std::size_t before = sim_.FinishedLog().size();
  // With the output of `true` piped into it, the repair gets no yes on its input and must stop
  // with exit code 9.
  const CliRun unasked = Cli("repair", "true | ");
  EXPECT_EQ(unasked.exitCode, 9) << "repairing needs a yes: " << unasked.output;
  const CliRun repair = Cli("repair --yes");
  ASSERT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_NE(repair.output.find("已修复3个文件"), std::string::npos) << repair.output;

  // Exactly the three files Damage touched, each fetched once; every intact file is left alone.
  EXPECT_EQ(FetchedSince(before),
            (std::multiset<std::string>{"include/kavrin.h", "bin/protect_tool.exe", "readme.txt"}));
  EXPECT_FALSE(fs::exists(dir_ / "calls.log")) << ReadFileBytes(dir_ / "calls.log");
  EXPECT_EQ(ReadFileBytes(dir_ / "tarnvale" / "sdk" / "config.ini"), config);
  const CliRun verify = Cli("verify");
  EXPECT_EQ(verify.exitCode, 0) << verify.output;

  // Without --yes, a repair that finds nothing damaged succeeds and says the installation is
  // intact.
  const CliRun intact = Cli("repair");
  EXPECT_EQ(intact.exitCode, 0) << intact.output;
  EXPECT_NE(intact.output.find("安装完好，无需修复"), std::string::npos) << intact.output;

  WriteFileBytes(Installed("tool/devbench/setup.exe"), "broken");
  const CliRun own = Cli("repair --yes");
  if (platform::ReplacedThroughUpdater()) {
    // This program's own folder is the updater's: the repair says what it could not mend.
    EXPECT_EQ(own.exitCode, 11) << own.output;
    EXPECT_NE(own.output.find("tool/devbench/setup.exe"), std::string::npos) << own.output;
  } else {
    // The Windows edition's files are the SDK's like any other here: the repair mends them.
    EXPECT_EQ(own.exitCode, 0) << own.output;
    EXPECT_EQ(Cli("verify").exitCode, 0);
    // Breaks the file again, so that both branches reach the link case with setup.exe damaged.
    WriteFileBytes(Installed("tool/devbench/setup.exe"), "broken");
  }

  // Nothing is written through a folder that is a link, wherever it leads.
  fs::copy(dir_ / "install" / "tool" / "devbench", dir_ / "elsewhere");
  fs::remove_all(dir_ / "install" / "tool" / "devbench");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "install" / "tool" / "devbench");
  fs::remove(dir_ / "elsewhere" / "devbench.exe");
  const CliRun linked = Cli("repair --yes");
  EXPECT_EQ(linked.exitCode, 11) << linked.output;
  EXPECT_NE(linked.output.find("3个文件未能修复"), std::string::npos) << linked.output;
  // Even though the repair runs, nothing is created through the linked folder.
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "devbench.exe"));
}

TEST_F(VerifyRepairTest, AnotherBuildIsOfferedOnlyWithUpdate) {
  Damage();
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.1"})"));
  const CliRun refused = Cli("repair --yes");
  EXPECT_EQ(refused.exitCode, 10) << refused.output;
  EXPECT_NE(refused.output.find("更新服务提供的是版本2.0.0.1"), std::string::npos)
      << refused.output;
  // Verify still reports damage, which shows the refused repair wrote nothing.
  EXPECT_EQ(Cli("verify").exitCode, 11) << "nothing was touched";

  const CliRun update = Cli("repair --yes --update");
  ASSERT_EQ(update.exitCode, 0) << update.output;
  EXPECT_EQ(Cli("config get sdk_version").output, "2.0.0.1\n");
  // The damaged files were fetched even where 2.0.0.1 did not change them.
  const std::map<std::string, std::string> verdicts = Verdicts(Cli("--json verify").output);
  // Every damaged file must be ok after the update, including any file the new build left
  // unchanged.
  for (const char* file : {"include/kavrin.h", "bin/protect_tool.exe", "readme.txt"}) {
    EXPECT_EQ(verdicts.count(file) ? verdicts.at(file) : "none", "ok") << file;
  }
}

TEST_F(VerifyRepairTest, RepairFromAnOfflinePackageOfTheSameBuildOnly) {
  const fs::path same = dir_ / "same.zip";
  ASSERT_EQ(Cli("offline-download " + same.string()).exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.1"})"));
  const fs::path other = dir_ / "other.zip";
  ASSERT_EQ(Cli("offline-download " + other.string()).exitCode, 0);
  Damage();
  const std::size_t before = sim_.FinishedLog().size();

  const CliRun refused = Cli("repair --yes --from " + other.string());
  // A package of another build is refused with exit code 1, and the message names that package's
  // version.
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("离线安装包是版本2.0.0.1"), std::string::npos) << refused.output;

  const CliRun repair = Cli("repair --yes --from " + same.string());
  ASSERT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_EQ(Cli("verify").exitCode, 0);
  // A repair from a package fetches nothing from the service and runs no program.
  EXPECT_TRUE(FetchedSince(before).empty());
  EXPECT_FALSE(fs::exists(dir_ / "calls.log"));
}

TEST_F(VerifyRepairTest, OfflineVerifyTellsAGoodPackageFromADamagedOne) {
  const fs::path package = dir_ / "sdk.zip";
  ASSERT_EQ(Cli("offline-download " + package.string()).exitCode, 0);
  const CliRun good = Cli("offline-verify " + package.string());
  EXPECT_EQ(good.exitCode, 0) << good.output;
  EXPECT_NE(good.output.find("2.0.0.0"), std::string::npos) << good.output;

  // The package stores its entries uncompressed: flip a byte of one file's content.
  std::string bytes = ReadFileBytes(package);
  const std::string content = ReadFileBytes(Installed("include/kavrin.h"));
  const std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  // Flipping the lowest bit of the first matching byte changes that file's content in the archive,
  // so offline-verify must name include/kavrin.h.
  bytes[at] ^= 0x01;
  WriteFileBytes(package, bytes);
  const CliRun bad = Cli("offline-verify " + package.string());
  EXPECT_EQ(bad.exitCode, 11) << bad.output;
  EXPECT_NE(bad.output.find("include/kavrin.h"), std::string::npos) << bad.output;
}

TEST_F(VerifyRepairTest, NothingInstalledIsSaidPlainly) {
  // An empty sdk_version counts as nothing installed: both verify and repair exit with code 7 and
  // say so plainly.
  ASSERT_EQ(Cli("config set sdk_version ''").exitCode, 0);
  for (const char* command : {"verify", "repair"}) {
    const CliRun run = Cli(command);
    EXPECT_EQ(run.exitCode, 7) << command;
    EXPECT_NE(run.output.find("SDK未安装"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace devbench
