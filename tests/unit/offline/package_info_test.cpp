/*
 * Checks ParsePackageInfo against a table of server answers, and DownloadFailureText against the
 * dialog text for each result code. The parse cases fall into three groups. A non-zero returnCode
 * comes back as the result itself, even when data is present. An absent or null field gives
 * ResultFieldMissing. Text that is not JSON, or a field of the wrong type, gives
 * ResultBadResponse.
 */
#include <gtest/gtest.h>

#include "offline/offline_download_task.h"
#include "offline/package_info.h"

namespace devbench {
namespace {

TEST(PackageInfo, AnswersAndTheirResults) {
  const struct {
    const char* answer;
    ResultCode expected;
  } kCases[] = {
      {R"({"returnCode":0,"data":{"uri":"https://h/p/SDK pack.zip","hash":"ab12","size":3}})",
       ResultOk},
      {R"({"returnCode":3,"returnMsg":"expired"})", ResultTokenInvalid},
      {R"({"returnCode":5,"data":{"uri":"u","hash":"h"}})", 5},
      {R"({"returnCode":-7})", -7},
      {R"({"returnMsg":"busy"})", ResultFieldMissing},
      {R"({"returnCode":null})", ResultFieldMissing},
      {R"({"returnCode":0})", ResultFieldMissing},
      {R"({"returnCode":0,"data":null})", ResultFieldMissing},
      {R"({"returnCode":0,"data":{"uri":"u"}})", ResultFieldMissing},
      {R"({"returnCode":0,"data":{"hash":"h"}})", ResultFieldMissing},
      {R"({"returnCode":0,"data":{"uri":"u","hash":null}})", ResultFieldMissing},
      {R"({"returnCode":0,"data":"u"})", ResultFieldMissing},
      {"<html>502 Bad Gateway</html>", ResultBadResponse},
      {"", ResultBadResponse},
      {R"({"returnCode":"three"})", ResultBadResponse},
      {R"({"returnCode":0,"data":{"uri":{"a":1},"hash":"h"}})", ResultBadResponse},
  };
  for (const auto& c : kCases) {
    // Both fields start as a marker, so a failing parse can be seen to leave the output as it was.
    PackageInfo info{"unchanged", "unchanged"};
    EXPECT_EQ(ParsePackageInfo(c.answer, info), c.expected) << c.answer;
    if (c.expected != ResultOk) {
      EXPECT_EQ(info.uri, "unchanged") << c.answer;
      EXPECT_EQ(info.digest, "unchanged") << c.answer;
    }
  }
  // A fresh struct for the success case: the uri comes back verbatim, space included, and the hash
  // lands in digest.
  PackageInfo info;
  ASSERT_EQ(ParsePackageInfo(kCases[0].answer, info), ResultOk);
  EXPECT_EQ(info.uri, "https://h/p/SDK pack.zip");
  EXPECT_EQ(info.digest, "ab12");
}

TEST(PackageInfo, FailureTextsOfTheDownloadDialog) {
  const struct {
    ResultCode result;
    const char* text;
  } kCases[] = {
      {ResultOk, ""},
      {ResultConnectFailed, "网络超时"},
      {ResultTokenInvalid, "用户信息已过期，请重新登录账户"},
      {ResultDownloadFailed, "下载文件失败"},
      {ResultMd5Mismatch, "文件校验MD5失败"},
      {ResultFileCreateFailed, "文件创建失败"},
      {ResultHostUnresolved, "下载离线安装包失败，请稍后再试"},
      {ResultFieldMissing, "下载离线安装包失败，请稍后再试"},
      {5, "下载离线安装包失败，请稍后再试"},
  };
  // ResultOk maps to an empty text; codes without a text of their own, such as 5, share the
  // generic one.
  for (const auto& c : kCases) EXPECT_EQ(DownloadFailureText(c.result), c.text) << c.result;
}

}  // namespace
}  // namespace devbench
