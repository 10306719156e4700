/*
 * Integration tests for the simulator's account routes: the OAuth token endpoint and developer
 * info. Table-driven cases run as parameterized tests. Each row becomes one curl request built
 * through the shared VendorSimTest fixture. The test then checks the HTTP status and either the
 * error field or the fields of a successful answer. Separate tests follow a refresh token through
 * its single use, and show the token lifetime coming first from a startup flag and then from the
 * settings control route.
 */
#include <gtest/gtest.h>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

// One request to /oauth/token and the answer it must get; the case name also becomes the test
// name, so it must stay unique and alphanumeric.
struct TokenCase {
  const char* name;
  const char* authorization;
  const char* body;
  long status;
  const char* error;  // "" for a grant
};

// WrongPassword differs from Password only by the missing last character of the password, and
// UnknownRefreshToken sends a token the simulator never issued.
const TokenCase kTokenCases[] = {
    {"Password", "Basic ", "grant_type=password&username=dev1%40example.com&password=Passw0rd%21",
     200, ""},
    {"TrialPassword", "Basic ",
     "grant_type=password&username=trial%40example.com&password=Passw0rd%21", 200, ""},
    {"WrongPassword", "Basic ", "grant_type=password&username=dev1%40example.com&password=Passw0rd",
     400, "invalid_grant"},
    {"UnknownUser", "Basic ", "grant_type=password&username=nobody&password=Passw0rd%21", 400,
     "invalid_grant"},
    {"UnknownRefreshToken", "Basic ", "grant_type=refresh_token&refresh_token=abc", 400,
     "invalid_grant"},
    {"WrongClient", "Basic d3Jvbmc6Y2xpZW50", "grant_type=password&username=x&password=y", 401,
     "invalid_client"},
    {"NoGrantType", "Basic ", "username=dev1%40example.com", 400, "invalid_request"},
    {"OtherGrantType", "Basic ", "grant_type=client_credentials", 400, "unsupported_grant_type"},
};

class VendorSimTokenRouteTest : public VendorSimTest,
                                public ::testing::WithParamInterface<TokenCase> {};

TEST_P(VendorSimTokenRouteTest, AnswersInOAuthShape) {
  const TokenCase& c = GetParam();
  std::string authorization = c.authorization;
  // A bare Basic prefix means the fixture's client id is appended; WrongClient carries its own
  // credentials and is sent unchanged.
  if (authorization == "Basic ") authorization += kClientId;
  const CurlResult result =
      Curl({"-H", "Authorization:" + authorization, "--data", c.body, sim_->Https("/oauth/token")});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.status, c.status);
  const Json::Value answer = result.Json();
  // Error cases return early, so the token fields below are checked only for grants, and an error
  // answer must not also carry an access token.
  if (*c.error != '\0') {
    EXPECT_EQ(answer["error"].asString(), c.error);
    EXPECT_FALSE(answer.isMember("access_token"));
    return;
  }
  EXPECT_FALSE(answer.isMember("error"));
  // Issued tokens are 32 characters long, and with no lifetime flag a grant lasts 7200 seconds.
  EXPECT_EQ(answer["access_token"].asString().size(), 32u);
  EXPECT_EQ(answer["refresh_token"].asString().size(), 32u);
  EXPECT_EQ(answer["expires_in"].asInt64(), 7200);
}

// Names each instance after its case, e.g.
// Grants/VendorSimTokenRouteTest.AnswersInOAuthShape/WrongClient.
INSTANTIATE_TEST_SUITE_P(Grants, VendorSimTokenRouteTest, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimTest, RefreshTokenIsSingleUseAndItsGrantWorks) {
  ASSERT_FALSE(SignIn().empty());
  // SignIn leaves the whole grant in last_grant_, which is where the refresh token is read from.
  const std::string refresh = last_grant_["refresh_token"].asString();
  const auto refresh_with = [&](const std::string& token) {
    return Curl({"-H", std::string("Authorization:Basic ") + kClientId, "--data",
                 "grant_type=refresh_token&refresh_token=" + token, sim_->Https("/oauth/token")});
  };
  const CurlResult renewed = refresh_with(refresh);
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  const std::string access = renewed.Json()["access_token"].asString();
  // Reusing the refresh token after it has been exchanged must fail, so this request has to come
  // after the first exchange.
  EXPECT_EQ(refresh_with(refresh).Json()["error"].asString(), "invalid_grant");

  // The access token from the renewed grant must be accepted by developer info just like one from
  // a password sign-in.
  const CurlResult info =
      Curl({"-H", "Authorization:Bearer " + access, sim_->Https("/developer/info.do")});
  EXPECT_EQ(info.Json()["returnCode"].asInt(), 0x30000000);
}

class VendorSimExpiresInTest : public VendorSimTest {
 protected:
  // Starts the simulator with a 60 second lifetime instead of the 7200 seen without the flag.
  std::vector<std::string> SimArgs() const override { return {"--expires-in", "60"}; }
};

TEST_F(VendorSimExpiresInTest, LifetimeComesFromTheFlagThenFromTheControlRoute) {
  SignIn();
  EXPECT_EQ(last_grant_["expires_in"].asInt64(), 60);
  // Changing the setting at runtime overrides the flag for grants issued afterwards, so the second
  // SignIn sees 5 instead of 60.
  SetSettings(R"({"expires_in": 5})");
  SignIn();
  EXPECT_EQ(last_grant_["expires_in"].asInt64(), 5);
}

// How a developer-info case obtains the token it sends.
enum class Bearer { kDeveloper, kTrial, kMadeUp, kNone, kExpired };

struct DeveloperInfoCase {
  const char* name;
  Bearer bearer;
  long status;
  int return_code;    // 0 when the answer carries "error" instead
  const char* error;  // "" when it carries "returnCode"
  const char* role;
  // 4294967298 is 2^32 + 2, so the Developer case checks that devId is read as a full 64-bit
  // value.
  std::uint64_t dev_id;
};

// An expired token still gets HTTP 200, with a returnCode instead of an OAuth error and no data,
// while a made-up token gets 401.
const DeveloperInfoCase kDeveloperInfoCases[] = {
    {"Developer", Bearer::kDeveloper, 200, 0x30000000, "", "ROLE_DEVELOPER", 4294967298ull},
    {"Trial", Bearer::kTrial, 200, 0x30000000, "", "ROLE_TDEVELOPER", 9},
    {"MadeUpToken", Bearer::kMadeUp, 401, 0, "invalid_token", "", 0},
    {"NoAuthorization", Bearer::kNone, 401, 0, "unauthorized", "", 0},
    {"ExpiredToken", Bearer::kExpired, 200, 0x33ffffff, "", "", 0},
};

class VendorSimDeveloperInfoTest : public VendorSimTest,
                                   public ::testing::WithParamInterface<DeveloperInfoCase> {};

TEST_P(VendorSimDeveloperInfoTest, AnswersByToken) {
  const DeveloperInfoCase& c = GetParam();
  std::vector<std::string> args;
  if (c.bearer != Bearer::kNone) {
    // The made-up token is a fixed string the simulator never issued; the other bearers sign in as
    // the trial or the regular developer.
    std::string token = c.bearer == Bearer::kMadeUp
                            ? std::string("0123456789abcdef")
                            : SignIn(c.bearer == Bearer::kTrial ? kTrial : kDeveloper);
    // Expiring after the sign-in leaves a token the simulator knows but treats as expired.
    if (c.bearer == Bearer::kExpired) {
      ASSERT_EQ(Curl({"-X", "POST", sim_->Http("/__sim/tokens/expire")}).status, 200);
    }
    // With kNone no header is added at all, so the request carries no Authorization.
    args = {"-H", "Content-type:application/x-www-form-urlencoded", "-H",
            "Authorization:Bearer " + token};
  }
  args.push_back(sim_->Https("/developer/info.do"));
  const CurlResult result = Curl(args);
  EXPECT_EQ(result.status, c.status);
  const Json::Value answer = result.Json();
  if (*c.error != '\0') {
    EXPECT_EQ(answer["error"].asString(), c.error);
    EXPECT_FALSE(answer.isMember("returnCode"));
    return;
  }
  EXPECT_EQ(answer["returnCode"].asInt(), c.return_code);
  // Only a successful answer carries data; any other returnCode must come without it.
  if (c.return_code == 0x30000000) {
    EXPECT_EQ(answer["data"]["role"].asString(), c.role);
    EXPECT_EQ(answer["data"]["devId"].asUInt64(), c.dev_id);
  } else {
    EXPECT_FALSE(answer.isMember("data"));
  }
}

INSTANTIATE_TEST_SUITE_P(Tokens, VendorSimDeveloperInfoTest,
                         ::testing::ValuesIn(kDeveloperInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devbench::sim_test
