#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>

#include "account/json_text.h"
#include "account/sign_in.h"
#include "tests/support/account_fixture.h"
#include "tests/support/recording_program.h"
#include "update/run_update.h"
#include "update/update_check.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Two builds whose files differ in what a file system makes of them: 2.0.0.1 adds
// include/KAVRIN.H beside include/kavrin.h, a program and a private file change.
const fs::path& CaseCatalog() {
  // Static, so every test in the process shares one folder; the bool's initializer runs the
  // writing lambda only on the first call.
  static test::TempDir folder;
  static const bool written = [] {
    WriteFileBytes(folder / "catalog.json", R"({"accounts":[{"name":"dev1@example.com",
        "password":"Passw0rd!","devId":4294967298,"role":"ROLE_DEVELOPER"}],
        "versions":[{"sdkVersion":"2.0.0.0","changelog":"first"},
                    {"sdkVersion":"2.0.0.1","changelog":"second"}]})");
    // Both builds hold the same four files with the version in their bytes, so tests can tell the
    // builds apart by content.
    for (const char* version : {"2.0.0.0", "2.0.0.1"}) {
      const fs::path common = folder / "versions" / version / "common";
      WriteFileBytes(common / "uninstall.exe", test::ExitingProgramBytes(0));
      WriteFileBytes(common / "include" / "kavrin.h", std::string("lower ") + version + "\n");
      WriteFileBytes(common / "bin" / "protect.sh", std::string("#!/bin/sh\n# ") + version + "\n");
      WriteFileBytes(common / "etc" / "signing.key", std::string("key ") + version + "\n");
    }
    WriteFileBytes(folder / "versions" / "2.0.0.1" / "common" / "include" / "KAVRIN.H",
                   "UPPER 2.0.0.1\n");
    return true;
  }();
  EXPECT_TRUE(written);
  return folder.path();
}

#ifndef _WIN32
// Keeps only the permission bits, dropping the file-type bits; if stat fails, the test fails and
// the zeroed struct gives 0.
mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
  return info.st_mode & 0777;
}
#endif

class InstalledFilesTest : public test::AccountFixture {
 protected:
  // Points the simulator at this catalog and signs in, so every test starts signed in with nothing
  // installed.
  InstalledFilesTest() : AccountFixture({"--catalog", CaseCatalog().string()}) {
    store_.Modify([this](ConfigValues& v) { v.install_path = install_.string() + "/"; });
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
  }

  UpdateEnvironment Env() {
    // Positional fields; the fifth, which ParallelDownloadTest fills with its cancel flag, is null
    // here.
    return {store_, account_, log_, &frame_, nullptr, download_, dir_ / "cookie_code.dat", {}};
  }

  UpdateContext Check() {
    UpdateContext context;
    context.chosenSdkVersion = ChooseSdkVersion(store_.Values().sdk_version, 0);
    CheckForUpdate(Env(), context);
    return context;
  }

  ResultCode CheckAndUpdate(UpdateContext& context) {
    context = Check();
    // EXPECT rather than ASSERT, so RunUpdate still runs and its result shows as well.
    EXPECT_EQ(context.checkResult, ResultNewVersion) << context.checkFailText;
    RunUpdate(Env(), context);
    return context.updateResult;
  }

  void InstallFirstBuild() {
    // The simulator offers the older build only for this install.
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    UpdateContext context;
    ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
    // An empty offer_version returns the simulator to offering the newest build, which the later
    // checks expecting ResultNewVersion rely on.
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  }

  // The update check answers with the newest manifest, changed by `edit`.
  void AnswerCheckWith(const std::function<void(Json::Value& manifest)>& edit) {
    // Clears any earlier replaced body, so the plain check below gets the simulator's real answer
    // to edit.
    ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
    UpdateContext plain = Check();
    Json::Value answer;
    answer["returnCode"] = 0;
    // The real answer's manifest becomes the data of a reply with returnCode 0, edited before it
    // is sent.
    ASSERT_TRUE(ParseJson(plain.dataJson, answer["data"]));
    edit(answer["data"]);
    Json::Value faults;
    faults["faults"][0]["route"] = "update_check";
    faults["faults"][0]["fault"] = "body";
    faults["faults"][0]["body"] = StyledJson(answer);
    // The body fault makes every later update_check reply with exactly this text.
    ASSERT_TRUE(sim_.SetFaults(StyledJson(faults)));
  }

  // Counts every files request whose path contains `part` since the test began, including the
  // first installation's.
  std::size_t Fetched(const std::string& part) const {
    std::size_t count = 0;
    for (const Json::Value& r : Requests("files")) {
      count += r["path"].asString().find(part) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  fs::path install_ = dir_ / "install";
  fs::path download_ = dir_ / "temp" / "tarnvale";
  test::RecordingSink log_;
};

#ifdef _WIN32
// Windows ignores letter case: the two names are one file, which a build cannot give two contents.
// (The catalog written here holds one file only, for the same reason: the check's answer names
// the second.)
TEST_F(InstalledFilesTest, NamesDifferingInCaseAreOneFileThatCannotHoldTwoContents) {
  InstallFirstBuild();
  AnswerCheckWith([](Json::Value& manifest) {
    Json::Value& files = manifest["common"]["files"];
    // Copies the lower-case entry once under the upper-case name with another digest, then stops.
    for (Json::ArrayIndex i = 0; i < files.size(); ++i) {
      if (files[i]["name"].asString() != "kavrin.h") continue;
      Json::Value upper = files[i];
      upper["name"] = "KAVRIN.H";
      upper["hash"] = "0123456789abcdef0123456789abcdef";
      files.append(upper);
      return;
    }
  });
  UpdateContext context;
  EXPECT_EQ(CheckAndUpdate(context), ResultCloudManifestInvalid);
  EXPECT_EQ(context.updateFailText, "文件描述中的文件include/KAVRIN.H重复出现且内容不同");
  EXPECT_EQ(ReadFileBytes(install_ / "include" / "kavrin.h"), "lower 2.0.0.0\n");
}
#else
TEST_F(InstalledFilesTest, NamesDifferingInCaseAreTwoFilesAndReplacedFilesKeepTheirMode) {
  InstallFirstBuild();
  // What the setup would do: a program made runnable, a key readable by its owner only.
  fs::permissions(install_ / "bin" / "protect.sh", fs::perms(0755));
  fs::permissions(install_ / "etc" / "signing.key", fs::perms(0600));

  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(ReadFileBytes(install_ / "include" / "kavrin.h"), "lower 2.0.0.1\n");
  EXPECT_EQ(ReadFileBytes(install_ / "include" / "KAVRIN.H"), "UPPER 2.0.0.1\n");
  EXPECT_EQ(ReadFileBytes(install_ / "bin" / "protect.sh"), "#!/bin/sh\n# 2.0.0.1\n");

  EXPECT_EQ(ModeOf(install_ / "bin" / "protect.sh"), 0755u);
  EXPECT_EQ(ModeOf(install_ / "etc" / "signing.key"), 0600u);
  // umask can only be read by setting it, so the old mask is restored at once. With a mask of 022
  // a new file is expected as 0644; with 077 it would be 0600.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(ModeOf(install_ / "include" / "KAVRIN.H"), 0644u & ~mask) << "a new file";
}
#endif

#ifndef _WIN32
// The catalog's build 2.0.0.1 holds include/KAVRIN.H beside include/kavrin.h, which Windows
// refuses as one file with two contents (the test above) before the repeated entry is seen.
TEST_F(InstalledFilesTest, AFileListedTwiceIsFetchedOnceOrRefusedWhenTheDigestsDiffer) {
  InstallFirstBuild();
  // An empty secondHash appends an exact copy of the entry; any other value changes only the
  // digest.
  const auto listTwice = [this](const char* secondHash) {
    AnswerCheckWith([&](Json::Value& manifest) {
      for (Json::Value& file : manifest["common"]["files"]) {
        if (file["name"].asString() != "kavrin.h") continue;
        Json::Value again = file;
        if (*secondHash) again["hash"] = secondHash;
        manifest["common"]["files"].append(again);
        return;
      }
    });
  };

  listTwice("0123456789abcdef0123456789abcdef");
  UpdateContext refused;
  EXPECT_EQ(CheckAndUpdate(refused), ResultCloudManifestInvalid);
  EXPECT_EQ(refused.updateFailText, "文件描述中的文件include/kavrin.h重复出现且内容不同");
  // Only InstallFirstBuild asked for download addresses, so the duplicate was refused before any
  // download began.
  EXPECT_TRUE(Requests("download_info").size() == 1) << "only the first installation asked";
  EXPECT_EQ(ReadFileBytes(install_ / "include" / "kavrin.h"), "lower 2.0.0.0\n");

  listTwice("");
  // Twelve connections let both entries be fetched at once, if the update treated them as two
  // files.
  store_.Modify([](ConfigValues& v) { v.connections = 12; });
  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(ReadFileBytes(install_ / "include" / "kavrin.h"), "lower 2.0.0.1\n");
  // One request from InstallFirstBuild and one from this update.
  EXPECT_EQ(Fetched("include/kavrin.h"), 2u) << "once per build";
}
#endif

// A file listed twice in the installed manifest must still hold the new build's bytes after the
// update.
TEST_F(InstalledFilesTest, AnInstalledManifestListingAFileTwiceDoesNotDeleteIt) {
  InstallFirstBuild();
  Json::Value manifest;
  ASSERT_TRUE(ParseJson(ReadFileBytes(install_ / "all_file_json.json"), manifest));
  for (const Json::Value& file : manifest["common"]["files"]) {
    if (file["name"].asString() == "signing.key") {
      // Breaks at once, since the append grows the array being iterated.
      manifest["common"]["files"].append(file);
      break;
    }
  }
  WriteFileBytes(install_ / "all_file_json.json", StyledJson(manifest));

  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(ReadFileBytes(install_ / "etc" / "signing.key"), "key 2.0.0.1\n");
}

}  // namespace
}  // namespace devbench
