/*
 * Tests of OfflineDownloadTask against the simulator, run synchronously on the test thread except
 * in the abandon case. The fixture signs in once and builds the environment for the task: the
 * config store, the account, the recording dialog and a cookie file. Download replaces task_ on
 * each call, so task_ always describes the latest run. Results are checked through three things:
 * the TaskFinished and StepText messages the dialog recorded, the simulator's request log and the
 * files on disk. A package lives at its partial path until it is complete and its MD5 matches;
 * only then does it take its final name.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <thread>

#include "account/http_request.h"
#include "account/sign_in.h"
#include "offline/offline_download_task.h"
#include "tests/support/account_fixture.h"
#include "tests/support/small_disk.h"
#include "update/partial_download.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackagePath = "/packages/2.0.0.1/0000000100000002/Kavrin SDK 2.0.0.1.zip";

class OfflineDownloadTest : public test::AccountFixture {
 protected:
  OfflineDownloadTest() {
    InitHttpOnce();
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
  }

  // The cookie file keeps the session the information request opens, which the package request
  // must send back when require_cookie is set.
  OfflineDownloadEnvironment Env() { return {store_, account_, dialog_, dir_ / "cookie_file.dat"}; }

  // Runs a download of the package into `file`, as the dialog's worker thread would.
  ResultCode Download(const fs::path& file) {
    task_ = std::make_unique<OfflineDownloadTask>(file);
    task_->Run(Env());
    // The result is also delivered once to the dialog as a TaskFinished message, which Finished
    // collects.
    return task_->Result();
  }

  // Where the package waits until it is complete and verified.
  static fs::path Partial(const fs::path& file, const OfflineDownloadTask& task) {
    // The partial path depends on the package digest, which is known only once the information
    // request has answered. That is why the task that ran is needed here.
    return PartialDownload(file, task.Package().digest).PartPath();
  }

  std::vector<Message> Finished() const {
    std::vector<Message> finished;
    for (const Message& m : dialog_.Messages()) {
      if (m.id == MessageId::TaskFinished) finished.push_back(m);
    }
    return finished;
  }

  test::RecordingSink dialog_;
  std::unique_ptr<OfflineDownloadTask> task_;
  // Its Desktop folder does not exist until a test creates it.
  const fs::path file_ = dir_ / "Desktop" / "tarn_offline_package.zip";
};

TEST_F(OfflineDownloadTest, FetchesAndVerifiesThePackage) {
  fs::create_directories(file_.parent_path());
  // The download must bring back the session the information request opened.
  ASSERT_TRUE(sim_.SetSettings(R"({"require_cookie":true})"));
  ASSERT_EQ(Download(file_), ResultOk);

  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].result, ResultOk);
  EXPECT_EQ(FileMd5Hex(file_), task_->Package().digest);
  EXPECT_EQ(task_->Package().uri, sim_.Http(kPackagePath));

  const std::vector<std::string> lines = dialog_.Texts(MessageId::StepText);
  // The expected step texts run in order: the URI request, progress from 0% up to 100%, then the
  // MD5 check.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "正在获取最新离线包URI...");
  EXPECT_EQ(lines[1], "请稍等，文件正在下载(0%)...");
  EXPECT_EQ(lines[lines.size() - 2], "请稍等，文件正在下载(100%)...");
  EXPECT_EQ(lines.back(), "正在校验离线安装包的MD5...");

  const auto info = Requests("offline_info");
  ASSERT_EQ(info.size(), 1u);
  // The query carries the access token and the build currently installed.
  EXPECT_EQ(info[0]["query"].asString(),
            "accessToken=" + store_.Values().access_token + "&sdkVersion=2.0.0.0");
  const auto package = Requests("package");
  ASSERT_EQ(package.size(), 1u);
  EXPECT_EQ(package[0]["target"].asString(),
            "/packages/2.0.0.1/0000000100000002/Kavrin%20SDK%202.0.0.1.zip?accessToken=" +
                store_.Values().access_token);
  EXPECT_EQ(package[0]["status"].asInt(), 200);
}

TEST_F(OfflineDownloadTest, APlainAddressIsAskedOverTlsFirst) {
  fs::create_directories(file_.parent_path());
  // The configured address says http, but its port speaks TLS: the token never goes in clear.
  const std::string https = sim_.Https("/sdk/getOfflineSetupInfo.do");
  store_.Modify(
      [&](ConfigValues& v) { v.download_offline_package_url = "http" + https.substr(5); });
  ASSERT_EQ(Download(file_), ResultOk);
  ASSERT_EQ(Requests("offline_info").size(), 1u);
  EXPECT_EQ(Requests("offline_info")[0]["scheme"].asString(), "https");

  // Where no TLS connection can be made, the plain address still works.
  store_.Modify([&](ConfigValues& v) {
    v.download_offline_package_url = sim_.Http("/sdk/getOfflineSetupInfo.do");
  });
  // Removes the first package so the second run downloads it again.
  fs::remove(file_);
  ASSERT_EQ(Download(file_), ResultOk);
  ASSERT_EQ(Requests("offline_info").size(), 2u);
  EXPECT_EQ(Requests("offline_info")[1]["scheme"].asString(), "http");
}

struct FailureCase {
  const char* name;
  const char* faults;  // "%URI%" stands for the package's address
  ResultCode result;
  const char* text;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each row injects one fault into one simulator route. The ServiceBusy row expects the service's
// returnCode 5 to come back unchanged as the result.
const FailureCase kFailures[] = {
    {"ExpiredToken", R"([{"route":"offline_info","fault":"expired_token"}])", ResultTokenInvalid,
     "用户信息已过期，请重新登录账户"},
    {"ServiceBusy", R"([{"route":"offline_info","fault":"body","body":"{\"returnCode\":5}"}])", 5,
     "下载离线安装包失败，请稍后再试"},
    {"NoHash",
     R"([{"route":"offline_info","fault":"body","body":"{\"returnCode\":0,\"data\":{\"uri\":\"%URI%\"}}"}])",
     ResultFieldMissing, "下载离线安装包失败，请稍后再试"},
    {"NotJson", R"([{"route":"offline_info","fault":"not_json"}])", ResultBadResponse,
     "下载离线安装包失败，请稍后再试"},
    {"PackageNotFound", R"([{"route":"package","fault":"status","status":404}])",
     ResultDownloadFailed, "下载文件失败"},
    {"WrongDigest", R"([{"route":"offline_info","fault":"wrong_digest"}])", ResultMd5Mismatch,
     "文件校验MD5失败"},
};

class OfflineDownloadFailureTest : public OfflineDownloadTest,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OfflineDownloadFailureTest, EndsWithItsResultAndText) {
  std::string faults = GetParam().faults;
  if (const std::size_t at = faults.find("%URI%"); at != std::string::npos) {
    // Replaces only the first "%URI%", which is five characters long, with the package's
    // plain-http address.
    faults.replace(at, 5, sim_.Http(kPackagePath));
  }
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":)" + faults + "}"));
  EXPECT_EQ(Download(dir_ / "package.zip"), GetParam().result);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].result, GetParam().result);
  EXPECT_EQ(DownloadFailureText(Finished()[0].result), GetParam().text);
  // The package never appears under its final name unless it was verified.
  EXPECT_FALSE(fs::exists(dir_ / "package.zip")) << "only a verified package takes its name";
}

INSTANTIATE_TEST_SUITE_P(Answers, OfflineDownloadFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineDownloadTest, APackageLargerThanTheDiskIsRefusedBeforeItsFirstByte) {
  test::SmallDisk disk(dir_ / "small", 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "a small disk needs the rights to mount one";
  ASSERT_TRUE(
      sim_.SetFaults(R"({"faults":[{"route":"package","fault":"huge_body","bytes":67108864}]})"));
  EXPECT_EQ(Download(dir_ / "small" / "package.zip"), ResultFileCreateFailed);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_TRUE(Finished()[0].text.starts_with("磁盘空间不足：需要64.0 MB，可用"))
      << Finished()[0].text;
  // The partial file exists but is empty: the space check comes before any byte is written.
  EXPECT_EQ(fs::file_size(Partial(dir_ / "small" / "package.zip", *task_)), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "small" / "package.zip"));
}

TEST_F(OfflineDownloadTest, FileThatCannotBeCreatedFetchesNothing) {
  ASSERT_EQ(Download(dir_ / "no such folder" / "package.zip"), ResultFileCreateFailed);
  EXPECT_EQ(DownloadFailureText(task_->Result()), "文件创建失败");
  // A file that cannot be created fails before the package is requested.
  EXPECT_TRUE(Requests("package").empty());
}

TEST_F(OfflineDownloadTest, UnreachableServiceIsANetworkTimeout) {
  // Nothing listens on port 1, and names under .invalid never resolve. Both must end as
  // ResultConnectFailed.
  for (const char* url : {"https://127.0.0.1:1/sdk/getOfflineSetupInfo.do",
                          "https://no-such-host.invalid/sdk/getOfflineSetupInfo.do"}) {
    SCOPED_TRACE(url);
    store_.Modify([&](ConfigValues& v) { v.download_offline_package_url = url; });
    EXPECT_EQ(Download(dir_ / "package.zip"), ResultConnectFailed);
    EXPECT_EQ(DownloadFailureText(task_->Result()), "网络超时");
  }
}

TEST_F(OfflineDownloadTest, UpperCaseDigestNeverMatches) {
  ASSERT_EQ(Download(dir_ / "first.zip"), ResultOk);
  std::string upper = task_->Package().digest;
  // The cast to unsigned char keeps std::toupper defined for every char value.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A digest made only of digits would be unchanged by the uppercasing, and the test would prove
  // nothing.
  ASSERT_NE(upper, task_->Package().digest) << "the digest has letters to change";
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"offline_info","fault":"body","body":"{\"returnCode\":0,\"data\":{\"uri\":\")" +
      sim_.Http(kPackagePath) + R"(\",\"hash\":\")" + upper + R"(\"}}"}]})"));
  EXPECT_EQ(Download(dir_ / "second.zip"), ResultMd5Mismatch);
  EXPECT_FALSE(fs::exists(dir_ / "second.zip"));
  // The same bytes arrived as for first.zip and stay at the partial path; only the case-sensitive
  // comparison failed.
  EXPECT_EQ(Md5Hex(test::ReadFileBytes(Partial(dir_ / "second.zip", *task_))),
            Md5Hex(test::ReadFileBytes(dir_ / "first.zip")))
      << "the same bytes arrived; only the comparison differs";
}

TEST_F(OfflineDownloadTest, RetryAfterADroppedConnectionContinuesWhereItStopped) {
  for (const bool serverHasRanges : {true, false}) {
    SCOPED_TRACE(serverHasRanges ? "with ranges" : "without ranges");
    ASSERT_TRUE(sim_.SetSettings(serverHasRanges ? R"({"range":true})" : R"({"range":false})"));
    ASSERT_TRUE(sim_.SetFaults(
        R"({"faults":[{"route":"package","fault":"drop","bytes":1000,"times":1}]})"));
    const fs::path file = dir_ / (serverHasRanges ? "ranges.zip" : "whole.zip");
    ASSERT_EQ(Download(file), ResultDownloadFailed);
    EXPECT_EQ(fs::file_size(Partial(file, *task_)), 1000u) << "the part that arrived stays";
    EXPECT_FALSE(fs::exists(file));

    ASSERT_EQ(Download(file), ResultOk);
    EXPECT_EQ(FileMd5Hex(file), task_->Package().digest);
    EXPECT_FALSE(fs::exists(Partial(file, *task_)));
    const Json::Value continued = sim_.FinishedLog().back();
    EXPECT_EQ(continued["range"].asString(), "bytes=1000-");
    // With ranges, the server answers 206 with only the rest of the file. Without them, it answers
    // 200 with the whole body, which the task must take in place of what it kept.
    EXPECT_EQ(continued["status"].asInt(), serverHasRanges ? 206 : 200);
    // With ranges, the bytes sent plus the 1000 already kept equal the file size; without them,
    // the bytes sent alone equal it.
    EXPECT_EQ(continued["sent_bytes"].asUInt64() + (serverHasRanges ? 1000 : 0),
              fs::file_size(file));
  }
}

TEST_F(OfflineDownloadTest, AbandonedDownloadStopsAndReportsNothing) {
  // The package route stalls for 30 seconds, longer than the test waits, so Abandon is what ends
  // the transfer.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"package","fault":"stall","ms":30000}]})"));
  const fs::path file = dir_ / "package.zip";
  OfflineDownloadTask task(file);
  const OfflineDownloadEnvironment env = Env();
  std::thread worker([&] { task.Run(env); });

  // The dialog closes once the package transfer has begun.
  for (int i = 0; i < 500 && Requests("package").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(Requests("package").empty());
  task.Abandon();
  worker.join();

  EXPECT_TRUE(Finished().empty()) << "an abandoned task's result is never delivered";
  ASSERT_TRUE(fs::exists(Partial(file, task))) << "the partly written file stays";
  EXPECT_EQ(fs::file_size(Partial(file, task)), 0u)
      << "the transfer ended before the package arrived";
  // The last step shown is 0%, since no bytes arrived before the abandon.
  EXPECT_EQ(dialog_.Texts(MessageId::StepText).back(), "请稍等，文件正在下载(0%)...");
}

}  // namespace
}  // namespace devbench
