#include <curl/curl.h>
#include <gtest/gtest.h>

#include "account/network_settings.h"
#include "account/sign_in.h"
#include "tests/support/account_fixture.h"
#include "tests/support/environment.h"

namespace devbench {
namespace {

using NetworkSettingsTest = test::AccountFixture;

// A program started by the desktop's autostart has neither CURL_CA_BUNDLE nor https_proxy: what
// config.ini says about the network does their work, and verification stays on.
TEST_F(NetworkSettingsTest, ConfiguredAuthoritiesAndProxyReachTheRequests) {
  const std::string simulatorCa = sim_.ca_file().string();
  // Another authority, which never signed the simulator's certificate.
  const test::SimProcess other;
  const struct {
    const char* name;
    std::string bundle;  // CURL_CA_BUNDLE
    std::string caFile;
    std::string proxy;
    ResultCode signIn;
    int transferCode;
  } cases[] = {
      {"the simulator's CA besides the system's", "", simulatorCa, "", ResultOk, CURLE_OK},
      {"the system's authorities alone", "", "", "", ResultFailed, CURLE_PEER_FAILED_VERIFICATION},
      {"the bundle of the environment stays trusted beside the file", simulatorCa,
       other.ca_file().string(), "", ResultOk, CURLE_OK},
      {"a CA file that is not there", "", (dir_ / "missing.pem").string(), "", ResultFailed,
       CURLE_SSL_CACERT_BADFILE},
      {"a file without certificates", "", sim_.state_dir().string() + "/ports", "", ResultFailed,
       CURLE_SSL_CACERT_BADFILE},
      {"a proxy nobody answers on", "", simulatorCa, "http://127.0.0.1:1", ResultConnectFailed,
       CURLE_COULDNT_CONNECT},
      // The simulator's plain port answers a tunnel request with 400.
      {"a proxy that refuses the tunnel", "", simulatorCa, sim_.Http("/"), ResultFailed,
       CURLE_RECV_ERROR},
  };
  // A configured proxy carries every request, the simulator's on 127.0.0.1 included.
  test::SetEnv("no_proxy", "127.0.0.1,localhost");
  for (const auto& c : cases) {
    if (c.bundle.empty()) {
      test::UnsetEnv("CURL_CA_BUNDLE");
    } else {
      test::SetEnv("CURL_CA_BUNDLE", c.bundle);
    }
    store_.Modify([&](ConfigValues& v) {
      v.ca_file = c.caFile;
      v.proxy = c.proxy;
    });
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), c.signIn) << c.name;

    HttpRequest request;
    request.kind = RequestKind::DeveloperInfo;
    request.url = store_.Values().query_developer_info_url;
    request.network = ConfiguredNetwork(store_.Values());
    std::string answer;
    int transferCode = -1;
    PerformTextRequest(request, answer, &transferCode);
    EXPECT_EQ(transferCode, c.transferCode) << c.name;
  }
  test::UnsetEnv("no_proxy");
}

}  // namespace
}  // namespace devbench
