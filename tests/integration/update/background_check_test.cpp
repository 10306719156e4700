/*
 * Runs RunBackgroundCheck over a table of cases that vary sign-in state, installation, token
 * expiry, the update lock, simulator faults and settings, the request timeout and a config change
 * made by another store. SetUp builds that state and saves it before the check runs. The single
 * test checks the outcome kind, its log line and the number of update_check requests. It then
 * checks that nothing was asked of the developer, that no cookie file remains, and that the config
 * file is unchanged byte for byte unless a silent renewal spent the refresh token.
 */
#include "update/background_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "account/sign_in.h"
#include "tests/support/account_fixture.h"
#include "update/manifest.h"
#include "update/update_environment.h"
#include "update/update_lock.h"

namespace devbench {
namespace {

using Kind = BackgroundCheckOutcome::Kind;

// kCases fills these fields by position, so reordering them silently changes every row; kind,
// logLine and checkRequests have no default and every row must give them.
struct BackgroundCase {
  const char* name;
  bool signedIn = true;
  bool installed = true;
  bool tokenExpiredHere = false;  // the stored access token's end time has passed
  bool lockHeld = false;          // an update or import runs
  const char* faults = nullptr;   // simulator fault rules
  const char* settings = nullptr;
  Kind kind;
  const char* logLine;
  // Zero for rows that decide before contacting the update server, such as no sign-in, no
  // installation, a held lock or a refused renewal.
  std::size_t checkRequests;
  std::int32_t requestTimeout = 0;           // [NETWORK] request_timeout_seconds, when set
  const char* installedElsewhere = nullptr;  // another process installed this version meanwhile
};

// Trailing fields keep their defaults; UpdatedElsewhere must pass 0 as requestTimeout to reach
// installedElsewhere.
const BackgroundCase kCases[] = {
    {"Offered", true, true, false, false, nullptr, nullptr, Kind::Offered,
     "后台检查更新：有新版本 2.0.0.1", 1},
    {"Current", true, true, false, false, nullptr, R"({"offer_version":"2.0.0.0"})", Kind::Current,
     "后台检查更新：已是最新", 1},
    {"RenewedSilently", true, true, true, false, nullptr, nullptr, Kind::Offered,
     "后台检查更新：有新版本 2.0.0.1", 1},
    {"RenewalRefused", true, true, true, false,
     R"({"faults":[{"route":"token","fault":"expired_token"}]})", nullptr, Kind::Skipped,
     "后台检查更新：跳过（无法静默续期登录）", 0},
    {"TokenRefusedByTheCheck", true, true, false, false,
     R"({"faults":[{"route":"update_check","fault":"expired_token"}]})", nullptr, Kind::Skipped,
     "后台检查更新：跳过（登录已失效）", 1},
    {"BrokenAnswer", true, true, false, false,
     R"({"faults":[{"route":"update_check","fault":"not_json"}]})", nullptr, Kind::Failed,
     "后台检查更新：失败（0x1002）", 1},
    // A byte every 0.9 s would take most of an hour; the check ends at its time limit and so
    // does not hold up the next one.
    {"DrippingAnswerEndsAtTheTimeLimit", true, true, false, false,
     R"({"faults":[{"route":"update_check","fault":"drip","ms":900}]})", nullptr, Kind::Failed,
     "后台检查更新：失败（0x0201）", 1, 2},
    {"NotSignedIn", false, true, false, false, nullptr, nullptr, Kind::Skipped,
     "后台检查更新：跳过（未登录）", 0},
    {"NothingInstalled", true, false, false, false, nullptr, nullptr, Kind::Skipped,
     "后台检查更新：跳过（未安装SDK）", 0},
    {"UpdateRunning", true, true, false, true, nullptr, nullptr, Kind::Skipped,
     "后台检查更新：跳过（另一个更新或导入正在进行）", 0},
    {"UpdatedElsewhere", true, true, false, false, nullptr, nullptr, Kind::Current,
     "后台检查更新：已是最新", 1, 0, "2.0.0.1"},
};

// A developer with 2.0.0.0 installed through us; whoever asks for a sign-in would get one, so a
// check that asked would show.
class BackgroundCheckTest : public test::AccountFixture,
                            public ::testing::WithParamInterface<BackgroundCase> {
 protected:
  // Steps are ordered: identity, timeout and installation go into store_ and are saved, and only
  // then does a second store write the file, so the file holds the other version while store_'s
  // memory still says 2.0.0.0.
  void SetUp() override {
    const BackgroundCase& c = GetParam();
    prompts_.installPath = (dir_ / "asked").string();
    prompts_.login = DeveloperIdentity{"asked", test::kDeveloperId, "asked", "asked", INT32_MAX};
    if (c.signedIn) {
      DeveloperIdentity identity;
      ASSERT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
      // An end time equal to the fixture clock's now, the same clock RunBackgroundCheck receives.
      if (c.tokenExpiredHere) identity.accessTokenEndTime = static_cast<std::int32_t>(clock_.now);
      store_.SetDeveloperIdentity(identity);
    }
    if (c.requestTimeout != 0) {
      store_.Modify([&c](ConfigValues& v) { v.request_timeout_seconds = c.requestTimeout; });
    }
    if (c.installed) {
      // An empty manifest plus install_path and sdk_version is all that separates these rows from
      // NothingInstalled.
      test::WriteFileBytes(dir_ / "install" / kManifestFileName, "{}");
      store_.Modify([this](ConfigValues& v) {
        v.install_path = (dir_ / "install").string() + "/";
        v.sdk_version = "2.0.0.0";
      });
    }
    // Saving first means fileBefore in the test holds exactly what the check starts from.
    ASSERT_FALSE(store_.Save());
    if (c.installedElsewhere) {
      // A second store on the same file, written after store_ saved.
      CConfigStore elsewhere(store_.ConfigFile());
      elsewhere.Modify([&c](ConfigValues& v) { v.sdk_version = c.installedElsewhere; });
      ASSERT_FALSE(elsewhere.Save());
    }
    if (c.faults) {
      ASSERT_TRUE(sim_.SetFaults(c.faults));
    }
    if (c.settings) {
      ASSERT_TRUE(sim_.SetSettings(c.settings));
    }
  }
};

TEST_P(BackgroundCheckTest, DecidesSilentlyAndChangesNothing) {
  const BackgroundCase& c = GetParam();
  const ConfigValues before = store_.Values();
  const std::string fileBefore = test::ReadFileBytes(store_.ConfigFile());
  const std::filesystem::path download = dir_ / "temp" / "tarnvale";
  std::optional<UpdateLock> update;
  // Held for the whole check and released only when `update` leaves scope at the end of the test.
  if (c.lockHeld) update.emplace(download);

  const BackgroundCheckOutcome outcome = RunBackgroundCheck(store_, clock_, download);

  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(BackgroundCheckLogLine(outcome), c.logLine);
  EXPECT_EQ(Requests("update_check").size(), c.checkRequests);
  EXPECT_TRUE(prompts_.loginNames.empty()) << "asked for a sign-in";
  EXPECT_EQ(prompts_.installPathAsked, 0);
  EXPECT_FALSE(std::filesystem::exists(DefaultUpdateCookieFile())) << "kept a session cookie";
  // A fresh store reads what reached the file, not store_'s memory.
  const ConfigValues after = CConfigStore(store_.ConfigFile()).Values();
  if (c.tokenExpiredHere && c.kind == Kind::Offered) {
    // The refresh token it used is spent: the renewed pair must reach the file.
    EXPECT_NE(after.refresh_token, before.refresh_token);
    // The renewed token must also be in store_, not only in the file.
    EXPECT_EQ(after.refresh_token, store_.Values().refresh_token);
    EXPECT_GT(after.access_token_end_time, clock_.now);
  } else {
    EXPECT_EQ(test::ReadFileBytes(store_.ConfigFile()), fileBefore);
    EXPECT_EQ(store_.Values().refresh_token, before.refresh_token);
  }
  EXPECT_EQ(after.sdk_version, c.installedElsewhere ? c.installedElsewhere : before.sdk_version);
  EXPECT_EQ(after.force_update, before.force_update);
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devbench
