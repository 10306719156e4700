/*
 * Checks the request helpers: FormEncode's escaping, the header lines built for each request kind,
 * MapTransferFailure's per-kind mapping of curl codes to ResultCode, ProgressPercent's arithmetic
 * and the order in which CheckLoginInput reports problems.
 */
#include "account/http_request.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "account/sign_in.h"

namespace devbench {
namespace {

TEST(FormEncode, ReservedCharactersSurviveTheRoundTrip) {
  // A space becomes '+', while '&', '=' and '+' are percent-encoded so the value cannot be
  // mistaken for form syntax.
  EXPECT_EQ(FormEncode("a&b=c+d e"), "a%26b%3Dc%2Bd+e");
  EXPECT_EQ(FormEncode("dev1@example.com"), "dev1%40example.com");
  EXPECT_EQ(FormEncode("Passw0rd!"), "Passw0rd%21");
  EXPECT_EQ(FormEncode("中"), "%E4%B8%AD");
  // '-', '.', '_' and '*' stay as they are, but '~' is encoded.
  EXPECT_EQ(FormEncode("-._*~"), "-._*%7E");
}

TEST(RequestHeaders, OrderAndExpectThreshold) {
  HttpRequest request;
  request.kind = RequestKind::TokenRefresh;
  request.authorization = "Basic abc";
  request.body = std::string(1024, 'x');
  EXPECT_EQ(RequestHeaderLines(request),
            (std::vector<std::string>{"Content-type:application/x-www-form-urlencoded",
                                      "Authorization:Basic abc"}));
  // At 1024 bytes of body no Expect line is sent; from 1025 bytes an empty "Expect:" is appended
  // last.
  request.body = std::string(1025, 'x');
  EXPECT_EQ(RequestHeaderLines(request).back(), "Expect:");

  HttpRequest get;
  get.kind = RequestKind::DeveloperInfo;
  get.authorization = "Bearer t";
  EXPECT_EQ(RequestHeaderLines(get),
            (std::vector<std::string>{"Content-type:application/x-www-form-urlencoded",
                                      "Authorization:Bearer t"}));

  HttpRequest package;
  package.kind = RequestKind::OfflinePackageDownload;
  // A package download gets no header lines at all, not even the content type.
  EXPECT_TRUE(RequestHeaderLines(package).empty());
}

// The same curl code maps differently by kind: an unresolved host is ResultHostUnresolved for a
// password sign-in but ResultConnectFailed for package info, and both download kinds give
// ResultDownloadFailed even for CURLE_OK.
TEST(TransferFailures, MapPerRequestKind) {
  struct Case {
    RequestKind kind;
    int curl;
    ResultCode expected;
  } cases[] = {
      {RequestKind::TokenByPassword, CURLE_COULDNT_RESOLVE_HOST, ResultHostUnresolved},
      {RequestKind::TokenRefresh, CURLE_COULDNT_CONNECT, ResultConnectFailed},
      {RequestKind::DeveloperInfo, CURLE_OPERATION_TIMEDOUT, ResultFailed},
      {RequestKind::OfflinePackageInfo, CURLE_COULDNT_RESOLVE_HOST, ResultConnectFailed},
      {RequestKind::OfflinePackageInfo, CURLE_SSL_CACERT_BADFILE, ResultFailed},
      {RequestKind::UpdateCheck, CURLE_COULDNT_CONNECT, ResultConnectFailed},
      {RequestKind::DifferenceUpload, CURLE_OPERATION_TIMEDOUT, ResultFailed},
      {RequestKind::OfflinePackageDownload, CURLE_COULDNT_CONNECT, ResultDownloadFailed},
      {RequestKind::UpdateFileDownload, CURLE_WRITE_ERROR, ResultDownloadFailed},
      {RequestKind::UpdateFileDownload, CURLE_OK, ResultDownloadFailed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapTransferFailure(c.kind, c.curl), c.expected)
        << static_cast<int>(c.kind) << " " << c.curl;
  }
}

TEST(Progress, NothingUntilBothCountsAreKnown) {
  EXPECT_EQ(ProgressPercent(0, 100), std::nullopt);
  EXPECT_EQ(ProgressPercent(10, 0), std::nullopt);
  EXPECT_EQ(ProgressPercent(1, 3), 33);
  // 2 of 3 is 66.67%, reported as 66.
  EXPECT_EQ(ProgressPercent(2, 3), 66) << "truncated, not rounded";
  // Counts above 32 bits must not overflow.
  EXPECT_EQ(ProgressPercent(5'000'000'000, 5'000'000'000), 100);
  // The third argument is what an earlier answer already had: (50 + 1) / (50 + 50) gives 51%.
  EXPECT_EQ(ProgressPercent(1, 50, 50), 51) << "a continued file counts what it had";
  EXPECT_EQ(ProgressPercent(0, 50, 50), std::nullopt) << "nothing of this answer yet";
}

// A tab in the password passes while a space fails. Name length is counted in characters, not
// bytes: two CJK characters fail although "abcde" passes, and 3 to 30 pass while 33 fail.
TEST(LoginInput, FirstProblemWins) {
  struct Case {
    const char* name;
    const char* password;
    std::optional<std::string> expected;
  } cases[] = {
      {"", "", "请输入用户名"},
      {"dev1@example.com", "", "请输入密码"},
      {"dev1@example.com", "a b", "密码中不可包含空格"},
      {"dev1@example.com", "a\tb", std::nullopt},
      {"a@b.", "secret", "用户名格式不正确，请填写有效邮箱或手机号"},
      {"abcde", "secret", std::nullopt},
      {"一二", "secret", "用户名格式不正确，请填写有效邮箱或手机号"},
      {"一二三", "secret", std::nullopt},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", "secret", std::nullopt},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三", "secret",
       "用户名格式不正确，请填写有效邮箱或手机号"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckLoginInput(c.name, c.password), c.expected) << c.name << " / " << c.password;
  }
}

}  // namespace
}  // namespace devbench
