/*
 * Tests the update steps that run without a network: composing an entry's path under the install
 * folder, and digesting queued files on a thread. It also covers escaping a download address,
 * comparing the local and cloud manifests, writing the difference request, matching download
 * addresses to digests, judging the check answer, picking a first installation's version, and
 * deciding whether the installed build is kept. Entry builds a FileEntry whose install and
 * download paths are composed under /opt/sdk and /tmp/dl.
 */
#include <gtest/gtest.h>

#include "account/json_text.h"
#include "platform/path_equality.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"
#include "update/background_digests.h"
#include "update/copy_journal.h"
#include "update/difference.h"
#include "update/entry_path.h"
#include "update/update_check.h"
#include "update/uri_escape.h"
#include "util/md5.h"

namespace devbench {
namespace {

// Path and name are joined under the root and normalised. Backslashes count as separators and case
// is kept. A result outside the root, an absolute or drive-qualified part, or an empty or dot name
// gives nullopt. A path of .. passes only when the name leads back into the root: ../sdk/x is
// /opt/sdk/x, while ../sdk2/x lies outside.
TEST(ComposeEntryPath, StaysInsideItsFolder) {
  struct Case {
    const char* path;
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"bin", "a.dll", "/opt/sdk/bin/a.dll"},
      {"tool/devbench", "setup.exe", "/opt/sdk/tool/devbench/setup.exe"},
      {"tool\\DevBench", "Setup.EXE", "/opt/sdk/tool/DevBench/Setup.EXE"},
      {"", "readme.txt", "/opt/sdk/readme.txt"},
      {"a/./b/../c", "x", "/opt/sdk/a/c/x"},
      {"../etc", "passwd", std::nullopt},
      {"bin", "../../x", std::nullopt},
      {"a/../..", "x", std::nullopt},
      {"/etc", "passwd", std::nullopt},
      {"\\etc", "passwd", std::nullopt},
      {"C:\\Windows", "x.dll", std::nullopt},
      {"bin", "C:x.dll", std::nullopt},
      {"bin", "", std::nullopt},
      {"bin", ".", std::nullopt},
      {"..", "sdk/x", "/opt/sdk/x"},
      {"..", "sdk2/x", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto composed = ComposeEntryPath("/opt/sdk/", c.path, c.name);
    // Compared with "/" separators, which Windows writes as "\".
    EXPECT_EQ(composed ? std::optional<std::string>(composed->generic_string()) : std::nullopt,
              c.expected)
        << c.path << " | " << c.name;
  }
  // A name holding a zero byte is refused; the string is built with an explicit length so that the
  // zero survives.
  EXPECT_FALSE(ComposeEntryPath("/opt/sdk", "bin", std::string("a\0b", 3)));
}

// Files queued faster than they are digested: each gets its own file's digest, none is lost
// between the queue and the thread, and a file that is gone gets none.
TEST(BackgroundDigests, EveryQueuedFileGetsTheDigestOfItsOwnBytes) {
  test::TempDir dir;
  std::vector<FileEntry> entries(40);
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].tempPath = dir / ("f" + std::to_string(i));
    contents.push_back(std::string(i * 5000, static_cast<char>('a' + i % 26)));
    // Sizes grow by 5000 bytes per entry, so every digest differs. Entry 7 is never written, so it
    // stands for a file that is gone and must end with an empty digest.
    if (i != 7) test::WriteFileBytes(entries[i].tempPath, contents.back());
  }
  BackgroundDigests digests;
  for (FileEntry& entry : entries) digests.Add(entry);
  // Every fetchedDigest is read only after Finish, which the test relies on to return once all
  // queued files are done.
  digests.Finish();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].fetchedDigest, i == 7 ? "" : Md5Hex(contents[i])) << i;
  }
}

// Everything after the host is escaped segment by segment. Slashes and the unreserved characters ~
// _ - . stay, while a space, ?, & and = become percent escapes, and each UTF-8 byte becomes one
// upper-case escape. An address with nothing after the host gives an empty string, while a lone
// trailing slash is kept.
TEST(EscapeUriPath, EscapesEverySegmentAfterTheHost) {
  struct Case {
    const char* uri;
    const char* expected;
  } cases[] = {
      {"proto://server/dir/b c.dll", "proto://server/dir/b%20c.dll"},
      {"https://h:8443/files/2.0.0.1/a?b&c=d.txt",
       "https://h:8443/files/2.0.0.1/a%3Fb%26c%3Dd.txt"},
      {"https://h/中.txt", "https://h/%E4%B8%AD.txt"},
      {"https://h/a~b_c-d.e", "https://h/a~b_c-d.e"},
      {"https://h", ""},
      {"https://h/", "https://h/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeUriPath(c.uri), c.expected) << c.uri;
}

// Every path and name passed here must be accepted by ComposeEntryPath, because its result is
// dereferenced.
FileEntry Entry(std::int32_t kind, const char* path, const char* name, const char* hash,
                FileState state) {
  FileEntry e;
  e.kind = kind;
  e.path = path;
  e.name = name;
  e.hash = hash;
  e.state = state;
  e.installPath = *ComposeEntryPath("/opt/sdk", path, name);
  e.tempPath = *ComposeEntryPath("/tmp/dl", path, name);
  return e;
}

class UpdateStepsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_ exists before store_ uses it, and store_
  // exists before account_ and env_ take it.
  UpdateStepsTest()
      : store_(dir_ / "config.ini"), account_(store_), env_{store_,  account_, sink_, nullptr,
                                                            nullptr, {},       {},    {}} {}
  test::TempDir dir_;
  CConfigStore store_;
  CloudAccount account_;
  test::RecordingSink sink_;
  UpdateEnvironment env_;
};

TEST_F(UpdateStepsTest, CompareMarksEveryKindOfChange) {
  UpdateContext context;
  context.files = {
      Entry(0, "bin", "same.dll", "ab12", FileState::LocalOnly),
      Entry(0, "bin", "changed.dll", "1111", FileState::LocalOnly),
      Entry(0, "old", "moved.dll", "7777", FileState::LocalOnly),
      Entry(1, "bin", "gone.dll", "9999", FileState::LocalOnly),
      Entry(0, "inc", "kavrin.h", "3333", FileState::LocalOnly),
  };
  context.cloudFiles = {
      Entry(0, "bin", "same.dll", "AB12", FileState::New),
      Entry(0, "bin", "changed.dll", "2222", FileState::New),
      Entry(0, "new", "moved.dll", "7777", FileState::New),
      Entry(1, "", "devbench.exe", "5555", FileState::New),
      Entry(0, "INC", "KAVRIN.H", "4444", FileState::New),
  };
  context.cloudFiles[1].op = true;
  context.cloudFiles[3].isSelf = true;
  ASSERT_EQ(CompareManifests(env_, context), ResultOk);

  // Windows takes inc/KAVRIN.H for the installed inc/kavrin.h; Linux keeps both, so the old one
  // goes and the new one comes.
  const bool caseBlind = platform::SamePath("inc/kavrin.h", "INC/KAVRIN.H");
  std::vector<FileState> expected = {FileState::Unchanged,
                                     FileState::Changed,
                                     FileState::LocalOnly,
                                     FileState::LocalOnly,
                                     caseBlind ? FileState::Changed : FileState::LocalOnly,
                                     FileState::New,
                                     FileState::New};
  // Where case matters, the cloud INC/KAVRIN.H matches nothing and is appended as the eighth
  // entry.
  if (!caseBlind) expected.push_back(FileState::New);
  ASSERT_EQ(context.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(context.files[i].state, expected[i]) << i;
  }
  const FileEntry& changed = context.files[1];
  EXPECT_EQ(changed.hash, "2222");
  EXPECT_TRUE(changed.op);
  EXPECT_EQ(context.files[5].path, "new");
  EXPECT_TRUE(context.files[6].isSelf);
  EXPECT_FALSE(context.files[0].op);
  if (caseBlind) {
    EXPECT_EQ(context.files[4].name, "kavrin.h") << "keeps its own name and path";
    // The matched entry keeps its local name but takes the cloud entry's download path.
    EXPECT_EQ(context.files[4].tempPath, "/tmp/dl/INC/KAVRIN.H");
  } else {
    EXPECT_EQ(context.files[7].name, "KAVRIN.H");
    EXPECT_EQ(context.files[4].hash, "3333") << "never takes the other file's digest";
  }
}

// Only New and Changed files are listed, each with its hash, name and path, under the part its
// kind picks: kind 0 goes to common and kind 1 to private. A part with nothing needed gets null
// files. Keys come out in alphabetical order with three-space indents.
TEST_F(UpdateStepsTest, DifferenceDescriptionListsNeededFilesPerPart) {
  UpdateContext context;
  context.sdkVersion = "2.0.0.1";
  context.commonVersion = "c1";
  context.privateVersion = "p1";
  context.files = {
      Entry(0, "bin", "same.dll", "ab12", FileState::Unchanged),
      Entry(1, "lib", "new.so", "cd34", FileState::New),
      Entry(1, "lib", "changed.so", "ef56", FileState::Changed),
      Entry(0, "bin", "gone.dll", "9999", FileState::LocalOnly),
  };
  EXPECT_EQ(DifferenceDescriptionJson(context, "tok"),
            "{\n"
            "   \"accessToken\" : \"tok\",\n"
            "   \"data\" : {\n"
            "      \"common\" : {\n"
            "         \"files\" : null,\n"
            "         \"version\" : \"c1\"\n"
            "      },\n"
            "      \"private\" : {\n"
            "         \"files\" : [\n"
            "            {\n"
            "               \"hash\" : \"cd34\",\n"
            "               \"name\" : \"new.so\",\n"
            "               \"path\" : \"lib\"\n"
            "            },\n"
            "            {\n"
            "               \"hash\" : \"ef56\",\n"
            "               \"name\" : \"changed.so\",\n"
            "               \"path\" : \"lib\"\n"
            "            }\n"
            "         ],\n"
            "         \"version\" : \"p1\"\n"
            "      },\n"
            "      \"sdkVersion\" : \"2.0.0.1\"\n"
            "   }\n"
            "}\n");
}

// Each New or Changed file takes the uri whose hash equals its digest exactly, so the upper-case
// AA matches nothing and bin/one.dll is reported first; Unchanged files need no address. A nonzero
// returnCode is returned as the result, with returnMsg as the fail text, or a fixed text when the
// message is empty or absent. Text that is not JSON, or a hash that is not a string, gives
// ResultBadResponse.
TEST_F(UpdateStepsTest, DownloadAddressesMatchDigestsExactly) {
  struct Case {
    const char* reply;
    ResultCode expected;
    const char* failText;
  } cases[] = {
      {R"({"returnCode":0,"data":{"files":[{"hash":"aa","uri":"https://h/a"},{"hash":"bb","uri":"https://h/b"}]}})",
       ResultOk, ""},
      {R"({"returnCode":0,"data":{"files":[{"hash":"AA","uri":"https://h/a"},{"hash":"bb","uri":"https://h/b"}]}})",
       ResultFieldMissing, "bin/one.dll的下载URI缺失"},
      {R"({"returnCode":0,"data":{"files":[{"hash":"aa","uri":"https://h/a"}]}})",
       ResultFieldMissing, "lib/three.dll的下载URI缺失"},
      {R"({"returnCode":7,"returnMsg":"busy","data":{}})", 7, "busy"},
      {R"({"returnCode":7,"data":{}})", 7, "更新文件URI描述缺失"},
      {R"({"returnCode":6,"returnMsg":"","data":{}})", 6, "更新文件URI描述缺失"},
      {R"({"returnCode":0})", ResultFieldMissing, "更新文件URI描述缺失"},
      {"<html>", ResultBadResponse, "解析更新文件URI失败"},
      {R"({"returnCode":0,"data":{"files":[{"hash":{"x":1}}]}})", ResultBadResponse,
       "解析更新文件URI失败"},
  };
  for (const Case& c : cases) {
    UpdateContext context;
    context.files = {Entry(0, "bin", "one.dll", "aa", FileState::New),
                     Entry(0, "bin", "two.dll", "aa", FileState::Changed),
                     Entry(0, "bin", "same.dll", "cc", FileState::Unchanged),
                     Entry(1, "lib", "three.dll", "bb", FileState::New)};
    context.uriReply = c.reply;
    EXPECT_EQ(ParseDownloadUris(env_, context), c.expected) << c.reply;
    if (c.expected == ResultOk) {
      EXPECT_EQ(context.files[0].uri, "https://h/a");
      EXPECT_EQ(context.files[1].uri, "https://h/a") << "shared digests share the address";
      EXPECT_EQ(context.files[3].uri, "https://h/b");
    } else {
      EXPECT_EQ(context.updateFailText, c.failText) << c.reply;
    }
  }
}

// An equal version, together with a developer id that is equal regardless of case, gives ResultOk.
// An older or newer installed version, another id, a nonzero force_update or no installed version
// each give ResultNewVersion. The stored data keeps the id as the answer wrote it.
TEST(CheckAnswer, DecisionsAndFailures) {
  const std::string manifest =
      R"("data":{"developerId":"00000000000000AB","sdkVersion":"2.0.0.1","changelog":"fixes","common":{},"private":{}})";
  struct Case {
    std::string answer;
    std::string installed;
    std::string developerId;
    int forceUpdate;
    ResultCode expected;
    std::string failText;
  } cases[] = {
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.1", "00000000000000ab", 0, ResultOk, ""},
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.0", "00000000000000AB", 0, ResultNewVersion,
       ""},
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.2", "00000000000000AB", 0, ResultNewVersion,
       ""},
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.1", "00000000000000CD", 0, ResultNewVersion,
       ""},
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.1", "00000000000000AB", 1, ResultNewVersion,
       ""},
      {"{\"returnCode\":0," + manifest + "}", "2.0.0.1", "00000000000000AB", -1, ResultNewVersion,
       ""},
      {"{\"returnCode\":0," + manifest + "}", "", "00000000000000AB", 0, ResultNewVersion, ""},
      {R"({"returnCode":3})", "2.0.0.1", "", 0, ResultTokenInvalid, ""},
      {R"({"returnCode":3,"returnMsg":"expired"})", "2.0.0.1", "", 0, ResultTokenInvalid,
       "用户信息已过期，请重新登录账户"},
      {R"({"returnCode":5,"returnMsg":"busy"})", "2.0.0.1", "", 0, ResultFailed, "busy"},
      {R"({"returnMsg":"busy"})", "2.0.0.1", "", 0, ResultFailed, ""},
      {R"({"returnCode":0})", "2.0.0.1", "", 0, ResultFieldMissing, ""},
      {R"({"returnCode":0,"data":{"sdkVersion":"2.0.0.1"}})", "2.0.0.1", "", 0, ResultFieldMissing,
       "文件组织描述文件内容缺失"},
      {"<html>502</html>", "2.0.0.1", "", 0, ResultBadResponse, ""},
      {R"({"returnCode":"x"})", "2.0.0.1", "", 0, ResultBadResponse, ""},
  };
  // Among the failures, returnCode 3 gives ResultTokenInvalid, with a fixed text only when a
  // message came. Code 5 gives ResultFailed with the message as its text, and so does a missing
  // code but with no text. Code 0 with no data, or with data lacking the manifest fields, gives
  // ResultFieldMissing. Non-JSON text or a code that is not a number gives ResultBadResponse.
  for (const Case& c : cases) {
    UpdateContext context;
    // A first installation asks about the version picked in the list.
    context.chosenSdkVersion = c.installed.empty() ? "2.0.0.1" : c.installed;
    ConfigValues config;
    config.sdk_version = c.installed;
    config.developer_id = c.developerId;
    config.force_update = c.forceUpdate;
    EXPECT_EQ(ParseCheckAnswer(c.answer, config, context), c.expected) << c.answer;
    EXPECT_EQ(context.checkFailText, c.failText) << c.answer;
    if (c.expected == ResultOk || c.expected == ResultNewVersion) {
      EXPECT_EQ(context.sdkVersion, "2.0.0.1");
      EXPECT_EQ(context.changelog, "fixes");
      Json::Value stored;
      ASSERT_TRUE(ParseJson(context.dataJson, stored));
      EXPECT_EQ(stored["developerId"].asString(), "00000000000000AB");
    }
  }
}

TEST(CheckAnswer, FirstInstallationAsksAboutThePickedVersion) {
  EXPECT_EQ(ChooseSdkVersion("", -1), "2.0.0.0");
  EXPECT_EQ(ChooseSdkVersion("", 0), "2.0.0.0");
  EXPECT_EQ(ChooseSdkVersion("", 1), "3.0.0.0");
  EXPECT_EQ(ChooseSdkVersion("", 7), "2.0.0.0");
  EXPECT_EQ(ChooseSdkVersion("2.0.0.1", 1), "2.0.0.1");
}

// The build an update keeps to go back to, as the update preview states it and the copy step
// keeps it: only with keeping on, only a build that is worth going back to.
TEST(KeptBuildRule, KeepsTheInstalledBuildOnlyWhereItIsWorthGoingBackTo) {
  // Only the first case keeps the build. Each other case changes one thing from it: keeping off,
  // no installed build, the same build offered, or a damaged file listed. The repair case is
  // refused as well.
  const struct {
    const char* name;
    int keepPrevious;
    const char* installed;
    const char* offered;
    bool damaged;
    bool repair;
    bool kept;
  } cases[] = {
      {"an update", 1, "2.0.0.0", "2.0.0.1", false, false, true},
      {"keeping off", 0, "2.0.0.0", "2.0.0.1", false, false, false},
      {"a first installation", 1, "", "2.0.0.1", false, false, false},
      {"the same build again", 1, "2.0.0.1", "2.0.0.1", false, false, false},
      {"damaged files", 1, "2.0.0.0", "2.0.0.1", true, false, false},
      {"a repair", 1, "2.0.0.1", "2.0.0.1", true, true, false},
  };
  for (const auto& c : cases) {
    ConfigValues installed;
    installed.keep_previous = c.keepPrevious;
    installed.sdk_version = c.installed;
    UpdateContext context;
    context.sdkVersion = c.offered;
    context.repairsInstalledBuild = c.repair;
    if (c.damaged) context.damaged.push_back("lib/kavrin_core.dll");
    EXPECT_EQ(KeepsInstalledBuild(context, installed), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace devbench
