/*
 * Drives ParseTokenAnswer and ParseDeveloperInfoAnswer with table-driven bodies and checks both
 * the returned ResultCode and which fields of the passed DeveloperIdentity changed. Each case
 * starts from a pre-filled identity, so a failed parse is seen leaving the old values in place.
 * The token parser is given a fixed clock, from which it derives the token's end time.
 */
#include "account/account_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace devbench {
namespace {

// A fixed "now" makes the derived end times exact numbers instead of depending on the real clock.
constexpr std::int64_t kNow = 1'700'000'000;

TEST(TokenAnswer, Results) {
  struct Case {
    const char* body;
    ResultCode expected;
  } cases[] = {
      {R"({"access_token":"A","refresh_token":"R","expires_in":7200})", ResultOk},
      {"not json", ResultBadResponse},
      {"", ResultBadResponse},
      {R"({"error":"invalid_grant","access_token":"A","refresh_token":"R","expires_in":7200})",
       ResultInvalidGrant},
      {R"({"error":"unauthorized_client"})", ResultFailed},
      {R"({"error":null,"access_token":"A","refresh_token":"R","expires_in":7200})", ResultOk},
      {R"({"access_token":"A","refresh_token":"R"})", ResultFailed},
      {R"({"access_token":"A","expires_in":7200,"refresh_token":null})", ResultFailed},
      {R"([1,2])", ResultFailed},
      {R"({"access_token":"A","refresh_token":"R","expires_in":-5})", ResultBadResponse},
      {R"({"access_token":{"x":1},"refresh_token":"R","expires_in":5})", ResultBadResponse},
  };
  for (const Case& c : cases) {
    // Known old values (token "old", end time 7) let a failing case prove that nothing was
    // written.
    DeveloperIdentity target{"name", "id", "old", "oldr", 7};
    EXPECT_EQ(ParseTokenAnswer(c.body, kNow, target), c.expected) << c.body;
    // Only failures are checked for untouched fields; a successful case may overwrite them.
    if (c.expected != ResultOk) {
      EXPECT_EQ(target.accessToken, "old") << "a failed answer stores nothing: " << c.body;
      EXPECT_EQ(target.accessTokenEndTime, 7);
    }
  }
}

TEST(TokenAnswer, EndTimeIsHalfAnHourEarly) {
  DeveloperIdentity target;
  ASSERT_EQ(ParseTokenAnswer(R"({"access_token":"A","refresh_token":"R","expires_in":7200})", kNow,
                             target),
            ResultOk);
  EXPECT_EQ(target.accessToken, "A");
  EXPECT_EQ(target.refreshToken, "R");
  // The stored end time is 1800 seconds before expiry: 1'700'000'000 + 7200 - 1800 =
  // 1'700'005'400.
  EXPECT_EQ(target.accessTokenEndTime, kNow + 7200 - 1800);

  ASSERT_EQ(ParseTokenAnswer(R"({"access_token":"A","refresh_token":"R","expires_in":600})", kNow,
                             target),
            ResultOk);
  // With expires_in 600 the end time is kNow + 600 - 1800 = kNow - 1200, already past, yet the
  // answer still counts as ResultOk.
  EXPECT_LT(target.accessTokenEndTime, kNow) << "short lifetimes end in the past";
}

TEST(TokenAnswer, DeepNestingIsUnusableNotFatal) {
  // 100000 nested arrays; both parsers must return ResultBadResponse rather than fail in some
  // other way.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  DeveloperIdentity target;
  EXPECT_EQ(ParseTokenAnswer(deep, kNow, target), ResultBadResponse);
  EXPECT_EQ(ParseDeveloperInfoAnswer(deep, target), ResultBadResponse);
}

// devId is written as 16 uppercase hex digits: 255 gives "00000000000000FF", 4294967298 (2^32 + 2)
// gives "0000000100000002". ROLE_TDEVELOPER yields its own fixed id whatever devId says, and a
// success without "data" yields all zeros.
TEST(DeveloperInfoAnswer, ResultsAndIdentifiers) {
  struct Case {
    const char* body;
    ResultCode expected;
    const char* id;
  } cases[] = {
      {R"({"returnCode":805306368,"data":{"role":"ROLE_DEVELOPER","devId":255}})", ResultOk,
       "00000000000000FF"},
      {R"({"returnCode":805306368,"data":{"role":"ROLE_DEVELOPER","devId":4294967298}})", ResultOk,
       "0000000100000002"},
      {R"({"returnCode":805306368,"data":{"role":"ROLE_TDEVELOPER","devId":255}})", ResultOk,
       "0300000000000009"},
      {R"({"returnCode":805306368})", ResultOk, "0000000000000000"},
      {R"({"returnCode":872415231})", ResultTokenInvalid, "unchanged"},
      {R"({"returnCode":1,"data":{"devId":3}})", ResultFailed, "unchanged"},
      {R"({"error":"invalid_token"})", ResultTokenInvalid, "unchanged"},
      {R"({"error":"access_denied"})", ResultAccessDenied, "unchanged"},
      {R"({"error":"server_error"})", ResultFailed, "unchanged"},
      {R"({})", ResultFailed, "unchanged"},
      {"<html>500</html>", ResultBadResponse, "unchanged"},
      {R"({"returnCode":805306368,"data":{"devId":-1}})", ResultBadResponse, "unchanged"},
      {R"({"returnCode":"805306368"})", ResultBadResponse, "unchanged"},
  };
  for (const Case& c : cases) {
    // The id starts as "unchanged" so every rejected case can expect that exact string back; the
    // access token must stay "a" in every case.
    DeveloperIdentity target{"n", "unchanged", "a", "r", 1};
    EXPECT_EQ(ParseDeveloperInfoAnswer(c.body, target), c.expected) << c.body;
    EXPECT_EQ(target.id, c.id) << c.body;
    EXPECT_EQ(target.accessToken, "a");
  }
}

}  // namespace
}  // namespace devbench
