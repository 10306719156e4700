#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "account/sign_in.h"
#include "core/log.h"
#include "tests/support/account_fixture.h"
#include "update/partial_download.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

constexpr int kFiles = 24;
constexpr int kConnections = 4;

// A build of 24 files of about 40 KB (data/d0000/f000000.bin ... f000023.bin), generated once.
const fs::path& GeneratedCatalog() {
  static test::TempDir folder;
  static const bool generated =
      test::RunProgram({DEVBENCH_VENDOR_SIM, "generate", "--files", std::to_string(kFiles),
                        "--bytes", "1000000", "--out", folder.path().string()},
                       folder.path() / "generate.log") == 0;
  EXPECT_TRUE(generated);
  return folder.path();
}

std::string FileName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06d.bin", index);
  return name;
}

// Plays the update log's part: gives each file its own row the first time it reports, as the
// window does, and can ask for cancellation at the first progress line.
class RowKeepingLog : public test::RecordingSink {
 public:
  void Send(const Message& message) override {
    if (message.id == MessageId::Progress && message.progress) {
      FileProgress& progress = *message.progress;
      if (progress.logRow < 0) {
        progress.logRow = static_cast<int>(rowFile.size());
        rowFile.push_back(progress.displayText);
      }
      lines.emplace_back(progress.logRow, message.text);
      if (cancelAtFirstProgress) cancel = true;
    }
    RecordingSink::Send(message);
  }
  std::vector<std::string> rowFile;                // the file each row belongs to
  std::vector<std::pair<int, std::string>> lines;  // row and text of every progress line
  bool cancelAtFirstProgress = false;
  std::atomic<bool> cancel{false};
};

class ParallelDownloadTest : public test::AccountFixture {
 protected:
  ParallelDownloadTest() : AccountFixture({"--catalog", GeneratedCatalog().string()}) {
    store_.Modify([this](ConfigValues& v) {
      v.install_path = install_.string() + "/";
      v.connections = kConnections;
    });
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
  }

  UpdateEnvironment Env() {
    return {store_, account_, log_, &frame_, &log_.cancel, download_, dir_ / "cookie_code.dat", {}};
  }

  // A check and the update that follows it.
  ResultCode CheckAndUpdate(UpdateContext& context) {
    context.chosenSdkVersion = ChooseSdkVersion(store_.Values().sdk_version, 0);
    CheckForUpdate(Env(), context);
    EXPECT_EQ(context.checkResult, ResultNewVersion) << context.checkFailText;
    RunUpdate(Env(), context);
    return context.updateResult;
  }

  static fs::path Served(int index) {
    return GeneratedCatalog() / "versions" / "2.0.0.0" / "common" / "data" / "d0000" /
           FileName(index);
  }
  fs::path Downloaded(int index) const { return download_ / "data" / "d0000" / FileName(index); }
  fs::path Installed(int index) const { return install_ / "data" / "d0000" / FileName(index); }
  fs::path Partial(int index) const {
    return PartialDownload(Downloaded(index), FileMd5Hex(Served(index))).PartPath();
  }

  // The requests for one file, in order, once their answers are over.
  std::vector<Json::Value> FileRequests(int index) const {
    std::vector<Json::Value> found;
    for (const Json::Value& r : sim_.FinishedLog()) {
      if (r["route"].asString() == "files" &&
          r["path"].asString().find(FileName(index)) != std::string::npos) {
        found.push_back(r);
      }
    }
    return found;
  }

  // Only the empty folders that downloading prepares.
  bool NothingInstalled() const {
    if (!fs::exists(install_)) return true;
    for (const auto& item : fs::recursive_directory_iterator(install_)) {
      if (!item.is_directory()) return false;
    }
    return true;
  }

  fs::path install_ = dir_ / "install";
  fs::path download_ = dir_ / "temp" / "tarnvale";
  RowKeepingLog log_;
};

TEST_F(ParallelDownloadTest, EveryProgressLineLandsInItsOwnFilesRow) {
  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;

  ASSERT_EQ(log_.rowFile.size(), static_cast<std::size_t>(kFiles)) << "one row per file";
  int lastDone = 0;
  for (const auto& [row, text] : log_.lines) {
    EXPECT_NE(text.find("当前正在下载" + log_.rowFile[static_cast<std::size_t>(row)] + "("),
              std::string::npos)
        << "row " << row << ": " << text;
    // "已下载%d/%d,...": files finished so far, never going back.
    const int done = std::stoi(text.substr(text.find("已下载") + std::string("已下载").size()));
    EXPECT_GE(done, lastDone) << text;
    EXPECT_NE(text.find("/" + std::to_string(kFiles) + ","), std::string::npos) << text;
    lastDone = done;
  }
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(fs::exists(install_ / "data" / "d0000" / FileName(i))) << FileName(i);
    EXPECT_FALSE(fs::exists(Partial(i))) << "a finished file keeps no partial";
  }
}

TEST_F(ParallelDownloadTest, ALimitedUpdateInstallsEveryFileWhole) {
  // About a second at 1000 KB/s for the build's 1 MB; how fast is the benchmark's business.
  store_.Modify([](ConfigValues& v) { v.max_kbps = 1000; });
  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(ReadFileBytes(Installed(i)), ReadFileBytes(Served(i))) << FileName(i);
  }
}

TEST_F(ParallelDownloadTest, AFailedFileStopsTheOtherTransfersAndNothingIsInstalled) {
  // File 3 trickles in a byte a second; file 4 fails at once. The update cannot succeed any
  // more, so it ends on file 4's failure instead of waiting for file 3, whose part file stays.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[
      {"route":"files","fault":"drip","ms":1000,"match":")" +
                             FileName(3) + R"("},
      {"route":"files","fault":"status","status":404,"match":")" +
                             FileName(4) + R"("}]})"));
  InitLog(dir_ / "log", "devbench");
  UpdateContext context;
  EXPECT_EQ(CheckAndUpdate(context), ResultDownloadFailed);
  InitLog({}, {});
  EXPECT_EQ(context.updateFailText, "data/d0000/" + FileName(4) + "下载失败");
  // The log says why, for the support question that follows.
  std::string log;
  for (const auto& file : fs::directory_iterator(dir_ / "log")) log += ReadFileBytes(file.path());
  EXPECT_NE(log.find("data/d0000/" + FileName(4) + "下载失败: HTTP 404"), std::string::npos) << log;
  EXPECT_TRUE(NothingInstalled());
  EXPECT_TRUE(FileRequests(kFiles - 1).empty()) << "no new file starts after a failure";
  ASSERT_TRUE(fs::exists(Partial(3))) << "the stopped transfer keeps its bytes for a resume";
  EXPECT_LT(fs::file_size(Partial(3)), fs::file_size(Served(3)));
}

TEST_F(ParallelDownloadTest, CancellingLetsRunningTransfersFinishAndStartsNoMore) {
  log_.cancelAtFirstProgress = true;
  UpdateContext context;
  EXPECT_EQ(CheckAndUpdate(context), ResultFailed);
  EXPECT_EQ(context.updateFailText, "更新已取消");
  EXPECT_TRUE(NothingInstalled());

  int started = 0;
  for (int i = 0; i < kFiles; ++i) {
    if (FileRequests(i).empty()) continue;
    ++started;
    EXPECT_TRUE(fs::exists(Downloaded(i))) << FileName(i) << " was started and finishes";
    EXPECT_FALSE(fs::exists(Partial(i))) << FileName(i);
  }
  EXPECT_GE(started, 1);
  EXPECT_LE(started, kConnections) << "nothing starts once the flag is up";
}

struct ResumeCase {
  const char* name;
  bool serverHasRanges;
  int continuedWith;  // the status of the second attempt's answer
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumeTest : public ParallelDownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, ACutFileIsContinuedWhereItStopped) {
  if (!GetParam().serverHasRanges) {
    ASSERT_TRUE(sim_.SetSettings(R"({"range":false})"));
  }
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"drop","bytes":10000,"times":1,"match":")" +
      FileName(5) + R"("}]})"));
  UpdateContext first;
  ASSERT_EQ(CheckAndUpdate(first), ResultDownloadFailed);
  ASSERT_TRUE(fs::exists(Partial(5)));
  const std::uintmax_t kept = fs::file_size(Partial(5));
  EXPECT_LE(kept, 10000u);
  ASSERT_GT(kept, 0u) << "the bytes that arrived stay";

  UpdateContext second;
  ASSERT_EQ(CheckAndUpdate(second), ResultOk) << second.updateFailText;
  EXPECT_EQ(ReadFileBytes(Installed(5)), ReadFileBytes(Served(5)));
  const std::vector<Json::Value> requests = FileRequests(5);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["range"].asString(), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(requests[1]["status"].asInt(), GetParam().continuedWith);
  const std::uintmax_t size = fs::file_size(Served(5));
  EXPECT_EQ(requests[1]["sent_bytes"].asUInt64(), GetParam().serverHasRanges ? size - kept : size);
}

INSTANTIATE_TEST_SUITE_P(Servers, ResumeTest,
                         ::testing::Values(ResumeCase{"WithRanges", true, 206},
                                           ResumeCase{"WithoutRanges", false, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParallelDownloadTest, WhatAnotherBuildLeftIsNeverContinuedAndTheDigestDecides) {
  // An older build's copy under the final name, a partial file of another version, and a
  // partial under this version's name whose bytes are wrong all the same.
  WriteFileBytes(Downloaded(2), "the older build of this file");
  const fs::path otherVersion = Downloaded(4).string() + ".0123456789abcdef0123456789abcdef.part";
  WriteFileBytes(otherVersion, std::string(5000, 'o'));
  WriteFileBytes(Partial(6), std::string(5000, 'x'));

  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  for (int index : {2, 4, 6}) {
    EXPECT_EQ(ReadFileBytes(Installed(index)), ReadFileBytes(Served(index))) << FileName(index);
  }
  ASSERT_EQ(FileRequests(2).size(), 1u);
  EXPECT_TRUE(FileRequests(2)[0]["range"].isNull());
  ASSERT_EQ(FileRequests(4).size(), 1u);
  EXPECT_TRUE(FileRequests(4)[0]["range"].isNull()) << "another version's partial is not used";
  EXPECT_FALSE(fs::exists(otherVersion)) << "and it is removed, as nothing can continue it";
  const std::vector<Json::Value> sixth = FileRequests(6);
  ASSERT_EQ(sixth.size(), 2u) << "continued, found wrong by its digest, fetched whole";
  EXPECT_EQ(sixth[0]["range"].asString(), "bytes=5000-");
  EXPECT_TRUE(sixth[1]["range"].isNull());
}

TEST_F(ParallelDownloadTest, AWholePartIsTakenAsItIsAndAnEmpty416StartsOver) {
  // File 2's transfer got every byte but was stopped before the rename: no request is needed.
  WriteFileBytes(Partial(2), ReadFileBytes(Served(2)));
  // File 7's part is as long as the file but wrong, and the server refuses to continue it with
  // an empty 416 answer: it is fetched whole.
  std::string wrong = ReadFileBytes(Served(7));
  wrong[0] = static_cast<char>(wrong[0] ^ 1);
  WriteFileBytes(Partial(7), wrong);
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"status","status":416,"body":"","times":1,"match":")" +
      FileName(7) + R"("}]})"));

  UpdateContext context;
  ASSERT_EQ(CheckAndUpdate(context), ResultOk) << context.updateFailText;
  EXPECT_EQ(ReadFileBytes(Installed(2)), ReadFileBytes(Served(2)));
  EXPECT_TRUE(FileRequests(2).empty());
  EXPECT_EQ(ReadFileBytes(Installed(7)), ReadFileBytes(Served(7)));
  const std::vector<Json::Value> seventh = FileRequests(7);
  ASSERT_EQ(seventh.size(), 2u);
  EXPECT_EQ(seventh[0]["status"].asInt(), 416);
  EXPECT_TRUE(seventh[1]["range"].isNull());
}

}  // namespace
}  // namespace devbench
