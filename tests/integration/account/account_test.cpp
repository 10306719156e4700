#include <gtest/gtest.h>

#include "account/sign_in.h"
#include "tests/support/account_fixture.h"

namespace devbench {
namespace {

using test::kDeveloper;
using test::kDeveloperId;
using test::kPassword;
using test::kTrial;

class AccountTest : public test::AccountFixture {
 protected:
  // Signs in for real and stores the identity, as the login dialog's opener does.
  void SignInStored() {
    DeveloperIdentity identity;
    ASSERT_EQ(SignIn(account_, kDeveloper, kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
  }
  // Keeps the headers in the order the simulator logged them, so iterator positions can be
  // compared for order.
  std::vector<std::string> HeadersOf(const Json::Value& request) {
    std::vector<std::string> headers;
    for (const Json::Value& h : request["headers"]) headers.push_back(h.asString());
    return headers;
  }
};

TEST_F(AccountTest, SignInSendsTheExactRequestsAndFillsTheIdentity) {
  DeveloperIdentity identity;
  ASSERT_EQ(SignIn(account_, kDeveloper, kPassword, identity), ResultOk);
  EXPECT_EQ(identity.name, kDeveloper);
  EXPECT_EQ(identity.id, kDeveloperId);
  EXPECT_FALSE(identity.accessToken.empty());
  EXPECT_FALSE(identity.refreshToken.empty());
  // The end time is the token's lifetime minus an 1800-second margin. The simulator's default of
  // 7200 seconds gives an end 5400 seconds after sign-in, the figure the later tests step the
  // clock to.
  EXPECT_EQ(identity.accessTokenEndTime, clock_.now + 7200 - 1800);

  const auto token = Requests("token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0]["method"].asString(), "POST");
  // The form body is percent-encoded, which is why the name's '@' and the password's '!' show up
  // as escapes.
  EXPECT_EQ(token[0]["body"].asString(),
            "grant_type=password&username=dev1%40example.com&password=Passw0rd%21");
  const auto headers = HeadersOf(token[0]);
  const auto contentType =
      std::find(headers.begin(), headers.end(), "Content-type:application/x-www-form-urlencoded");
  const auto basic =
      std::find(headers.begin(), headers.end(), "Authorization:Basic " + store_.Values().client_id);
  ASSERT_NE(contentType, headers.end());
  ASSERT_NE(basic, headers.end());
  EXPECT_LT(contentType, basic) << "the content type comes first";
  // No Expect header means the body goes out at once, without a 100-continue handshake.
  for (const std::string& h : headers) EXPECT_FALSE(h.starts_with("Expect")) << h;

  const auto info = Requests("developer_info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0]["method"].asString(), "GET");
  const auto infoHeaders = HeadersOf(info[0]);
  EXPECT_NE(std::find(infoHeaders.begin(), infoHeaders.end(),
                      "Content-type:application/x-www-form-urlencoded"),
            infoHeaders.end())
      << "a GET still carries the content type";
  EXPECT_NE(std::find(infoHeaders.begin(), infoHeaders.end(),
                      "Authorization:Bearer " + identity.accessToken),
            infoHeaders.end());
}

TEST_F(AccountTest, SignInResultsForEachKindOfAccountAndFailure) {
  struct Case {
    const char* name;
    const char* password;
    const char* faults;
    ResultCode expected;
    const char* id;
  } cases[] = {
      {kTrial, kPassword, R"({"faults":[]})", ResultOk, "0300000000000009"},
      {kDeveloper, "wrong", R"({"faults":[]})", ResultInvalidGrant, ""},
      {kDeveloper, kPassword, R"({"faults":[{"route":"token","fault":"not_json"}]})",
       ResultBadResponse, ""},
      {kDeveloper, kPassword,
       R"({"faults":[{"route":"token","fault":"status","status":500,"body":"{\"error\":\"server_error\"}"}]})",
       ResultFailed, ""},
      {kDeveloper, kPassword, R"({"faults":[{"route":"token","fault":"truncate","bytes":10}]})",
       ResultFailed, ""},
      {kDeveloper, kPassword, R"({"faults":[{"route":"developer_info","fault":"access_denied"}]})",
       ResultAccessDenied, ""},
      {kDeveloper, kPassword, R"({"faults":[{"route":"developer_info","fault":"not_json"}]})",
       ResultDeveloperIdFailed, ""},
      {kDeveloper, kPassword, R"({"faults":[{"route":"developer_info","fault":"expired_token"}]})",
       ResultDeveloperIdFailed, ""},
  };
  // An empty fault list in the first two cases clears whatever fault the case before had set.
  // Every failed sign-in must leave identity.id empty.
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults)) << c.faults;
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, c.name, c.password, identity), c.expected) << c.faults;
    EXPECT_EQ(identity.id, c.id) << c.faults;
  }
}

// These calls go straight to QueryDeveloperId, where expired and unknown tokens map to
// ResultTokenInvalid. The same expired_token fault reached through SignIn comes out as
// ResultDeveloperIdFailed instead.
TEST_F(AccountTest, DeveloperInfoFailuresMapToTheirCodes) {
  DeveloperIdentity identity;
  ASSERT_EQ(account_.RequestToken(kDeveloper, kPassword, identity), ResultOk);
  struct Case {
    const char* faults;
    ResultCode expected;
  } cases[] = {
      {R"({"faults":[{"route":"developer_info","fault":"access_denied"}]})", ResultAccessDenied},
      {R"({"faults":[{"route":"developer_info","fault":"expired_token"}]})", ResultTokenInvalid},
      {R"({"faults":[{"route":"developer_info","fault":"unknown_token"}]})", ResultTokenInvalid},
      {R"({"faults":[{"route":"developer_info","fault":"status","status":500,"body":"<h1>500</h1>"}]})",
       ResultBadResponse},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    DeveloperIdentity target;
    EXPECT_EQ(account_.QueryDeveloperId(identity.accessToken, target), c.expected) << c.faults;
  }
}

TEST_F(AccountTest, DeveloperChangeIgnoresLetterCaseAndSetsForceUpdateWhenDelivered) {
  store_.Modify([](ConfigValues& v) { v.developer_id = "0000000100000002"; });
  DeveloperIdentity identity;
  EXPECT_EQ(SignIn(account_, kDeveloper, kPassword, identity), ResultOk);

  store_.Modify([](ConfigValues& v) { v.developer_id = "00000001000000ab"; });
  const ResultCode result = SignIn(account_, kDeveloper, kPassword, identity);
  EXPECT_EQ(result, ResultDeveloperChanged);
  EXPECT_EQ(identity.id, kDeveloperId);
  // force_update changes only in DeliverSignInResult, so a sign-in that is never delivered leaves
  // the stored flag alone.
  EXPECT_EQ(store_.Values().force_update, 0) << "a sign-in may still be abandoned";
  DeliverSignInResult(store_, result);
  EXPECT_EQ(store_.Values().force_update, 1);
}

// The three cases are a ".invalid" host, which never resolves; loopback port 1, which nothing
// listens on; and the simulator's plain address with its "http" prefix replaced by "ftp", which
// gives only a generic failure.
TEST_F(AccountTest, UnreachableServicesMapToNetworkCodes) {
  struct Case {
    std::string url;
    ResultCode expected;
  } cases[] = {
      {"https://nonexistent.invalid/oauth/token", ResultHostUnresolved},
      {"https://127.0.0.1:1/oauth/token", ResultConnectFailed},
      {sim_.Http("/oauth/token").replace(0, 4, "ftp"), ResultFailed},
  };
  for (const Case& c : cases) {
    store_.Modify([&](ConfigValues& v) { v.login_url = c.url; });
    DeveloperIdentity identity;
    EXPECT_EQ(account_.RequestToken(kDeveloper, kPassword, identity), c.expected) << c.url;
  }
}

TEST_F(AccountTest, LargeBodiesAreSentWithoutWaitingForContinue) {
  DeveloperIdentity identity;
  // The body is larger than the 1,100,000-byte token because the form prefix is added to it. The
  // simulator refuses that token, hence ResultInvalidGrant.
  EXPECT_EQ(account_.RefreshToken(std::string(1100000, 'r'), identity), ResultInvalidGrant);
  const auto token = Requests("token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_GT(token[0]["body_size"].asUInt64(), 1100000u);
  for (const std::string& h : HeadersOf(token[0])) EXPECT_FALSE(h.starts_with("Expect")) << h;
}

TEST_F(AccountTest, StalledAnswerEndsTheRequest) {
  // The 120-second stall must end in ResultFailed, so the request gives up before the answer
  // comes.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"token","fault":"stall","ms":120000}]})"));
  DeveloperIdentity identity;
  EXPECT_EQ(account_.RequestToken(kDeveloper, kPassword, identity), ResultFailed);
}

TEST_F(AccountTest, CertificateOutsideTheTrustFileIsRefused) {
  // Without CURL_CA_BUNDLE the simulator's certificate has no trusted issuer here, so the
  // handshake fails and nothing is logged.
  test::UnsetEnv("CURL_CA_BUNDLE");
  DeveloperIdentity identity;
  EXPECT_EQ(account_.RequestToken(kDeveloper, kPassword, identity), ResultFailed);
  EXPECT_TRUE(Requests("token").empty()) << "nothing may reach an unverified server";
}

TEST_F(AccountTest, ValidTokenIsUsedWithoutAnyRequest) {
  SignInStored();
  const std::size_t before = sim_.Log().size();
  clock_.now += 5399;  // one second before the end time
  std::string token;
  EXPECT_EQ(account_.GetValidAccessToken(token), ResultOk);
  EXPECT_EQ(token, store_.Values().access_token);
  EXPECT_EQ(sim_.Log().size(), before);
}

TEST_F(AccountTest, ExpiredTokenIsRenewedAndSaved) {
  SignInStored();
  const std::string oldToken = store_.Values().access_token;
  clock_.now += 5400;  // exactly the end time: expired
  std::string token;
  ASSERT_EQ(account_.GetValidAccessToken(token), ResultOk);
  EXPECT_NE(token, oldToken);
  // rfind with position 0 checks for a prefix: the last token request must be a refresh_token
  // grant.
  EXPECT_EQ(Requests("token").back()["body"].asString().rfind("grant_type=refresh_token&", 0), 0u);
  // A fresh CConfigStore reads the file itself, which proves the renewal was saved and not only
  // kept in memory.
  const ConfigValues saved = CConfigStore(store_.ConfigFile()).Values();
  EXPECT_EQ(saved.access_token, token);
  EXPECT_EQ(saved.deveoper_name, kDeveloper);
  EXPECT_TRUE(prompts_.loginNames.empty());
  EXPECT_TRUE(frame_.Messages().empty());
}

TEST_F(AccountTest, ShortLifetimeIsUsedOnceThenRenewed) {
  ASSERT_TRUE(sim_.SetSettings(R"({"expires_in":600})"));
  SignInStored();
  // With a 600-second lifetime, 600 - 1800 puts the end time 1200 seconds before sign-in, so the
  // stored token is already expired.
  EXPECT_LT(store_.Values().access_token_end_time, clock_.now);
  std::string token;
  ASSERT_EQ(account_.GetValidAccessToken(token), ResultOk);
  // The two token requests are the sign-in's own and one renewal.
  EXPECT_EQ(Requests("token").size(), 2u) << "the next use renews it";
}

TEST_F(AccountTest, RefusedRenewalAsksForASignInAndStoresIt) {
  SignInStored();
  // Ending the validity at 0 forces a renewal, and the "revoked" refresh token makes that renewal
  // fail.
  store_.Modify([](ConfigValues& v) {
    v.refresh_token = "revoked";
    v.access_token_end_time = 0;
  });
  // This is the identity the prompt hands back. The prompt is asked with the stored name, and the
  // result must reach the file and post one IdentityChanged message.
  prompts_.login = DeveloperIdentity{kDeveloper, kDeveloperId, "new-access", "new-refresh", 42};
  std::string token;
  ASSERT_EQ(account_.GetValidAccessToken(token), ResultOk);
  EXPECT_EQ(token, "new-access");
  EXPECT_EQ(prompts_.loginNames, std::vector<std::string>{kDeveloper});
  EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().refresh_token, "new-refresh");
  ASSERT_EQ(frame_.Messages().size(), 1u);
  EXPECT_EQ(frame_.Messages()[0].id, MessageId::IdentityChanged);
}

TEST_F(AccountTest, CancelledSignInReturnsTheRenewalsCodeAndChangesNothing) {
  SignInStored();
  store_.Modify([](ConfigValues& v) {
    v.refresh_token = "revoked";
    v.access_token_end_time = 0;
  });
  // Here prompts_.login is left unset, so the prompt yields no identity and the call keeps the
  // renewal's own error code.
  const ConfigValues before = store_.Values();
  std::string token;
  EXPECT_EQ(account_.GetValidAccessToken(token), ResultInvalidGrant);
  EXPECT_EQ(prompts_.loginNames.size(), 1u);
  EXPECT_EQ(store_.Values().access_token, before.access_token);
  EXPECT_TRUE(frame_.Messages().empty());
}

TEST_F(AccountTest, NetworkFailureWithAStoredTokenAsksNobody) {
  SignInStored();
  store_.Modify([](ConfigValues& v) {
    v.access_token_end_time = 0;
    v.login_url = "https://127.0.0.1:1/oauth/token";
  });
  std::string token;
  // A connection failure with a refresh token on hand ends the call without prompting.
  EXPECT_EQ(account_.GetValidAccessToken(token), ResultConnectFailed);
  EXPECT_TRUE(prompts_.loginNames.empty());
}

TEST_F(AccountTest, NetworkFailureWithoutAStoredTokenStillAsksForASignIn) {
  store_.Modify([](ConfigValues& v) { v.login_url = "https://127.0.0.1:1/oauth/token"; });
  std::string token;
  EXPECT_EQ(account_.GetValidAccessToken(token), ResultConnectFailed);
  // With no stored identity the prompt is still shown, with an empty name.
  EXPECT_EQ(prompts_.loginNames, std::vector<std::string>{""});
}

// The tokens this process loaded are stale: another process signed out, or renewed them, and
// saved. The file's tokens count, and a renewal never brings back tokens that were signed out.
TEST_F(AccountTest, TokensAnotherProcessStoredCount) {
  struct Case {
    const char* what;
    bool signedOutThere;
    ResultCode expected;
    std::size_t tokenRequests;  // after the sign-in
  } cases[] = {
      {"signed out there", true, ResultInvalidGrant, 1},
      {"renewed there", false, ResultOk, 0},
  };
  for (const Case& c : cases) {
    SignInStored();
    // Saving first puts this process's tokens on file, so the other store below starts from them.
    store_.Modify([](ConfigValues& v) { v.access_token_end_time = 0; });
    ASSERT_FALSE(store_.Save());
    DeveloperIdentity there = store_.GetDeveloperIdentity();
    if (c.signedOutThere) {
      // After logout only the developer id is left.
      there = {"", there.id, "", "", 0};  // what logout leaves
    } else {
      ASSERT_EQ(account_.RefreshToken(there.refreshToken, there), ResultOk);
    }
    {
      CConfigStore elsewhere(store_.ConfigFile());
      elsewhere.SetDeveloperIdentity(there);
      ASSERT_FALSE(elsewhere.Save());
    }
    const std::size_t tokenRequests = Requests("token").size();
    std::string token;
    // When signed out there, one renewal request is made and refused with nothing in its place, so
    // the token comes back empty. When renewed there, the file's fresh token is used without any
    // request.
    EXPECT_EQ(account_.GetValidAccessToken(token), c.expected) << c.what;
    EXPECT_EQ(Requests("token").size() - tokenRequests, c.tokenRequests) << c.what;
    EXPECT_EQ(token, there.accessToken) << c.what;
    // Saving this process's store afterwards must not overwrite the file's tokens: tokens that
    // were signed out stay empty.
    ASSERT_FALSE(store_.Save());
    const ConfigValues saved = CConfigStore(store_.ConfigFile()).Values();
    EXPECT_EQ(saved.access_token, there.accessToken) << c.what;
    EXPECT_EQ(saved.refresh_token, there.refreshToken) << c.what;
  }
}

}  // namespace
}  // namespace devbench
