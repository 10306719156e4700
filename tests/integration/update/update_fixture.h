#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "account/json_text.h"
#include "account/sign_in.h"
#include "platform/self_replacement.h"
#include "tests/support/account_fixture.h"
#include "tests/support/recording_program.h"
#include "tests/unit/platform/scoped_env.h"
#include "update/run_update.h"
#include "update/update_check.h"

namespace devbench {

// The update log: records every line and, when told, asks for cancellation at a given step or
// does something else there.
class UpdateLog : public test::RecordingSink {
 public:
  void Send(const Message& message) override {
    if (!cancelAtStep.empty() && message.text == cancelAtStep) cancel.store(true);
    if (!atStep.empty() && message.text == atStep) std::exchange(whenAtStep, {})();
    RecordingSink::Send(message);
  }
  std::string cancelAtStep;
  std::atomic<bool> cancel{false};
  std::string atStep;
  std::function<void()> whenAtStep;
};

class UpdateTest : public test::AccountFixture {
 protected:
  UpdateTest() {
    test::SetEnv("DEVBENCH_RECORD_FILE", calls_.string());
    store_.Modify([this](ConfigValues& v) { v.install_path = install_.string() + "/"; });
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
  }
  ~UpdateTest() override { test::UnsetEnv("DEVBENCH_RECORD_FILE"); }

  UpdateEnvironment Env() {
    return {
        store_, account_, log_, &frame_, &log_.cancel, download_, dir_ / "cookie_code.dat", [this] {
          ++released_;
        }};
  }

  // A check for the installed version (or `firstVersion` when none is installed), as the update
  // page starts it.
  UpdateContext Check(const std::string& firstVersion = "2.0.0.0") {
    UpdateContext context;
    context.chosenSdkVersion =
        ChooseSdkVersion(store_.Values().sdk_version, firstVersion == "3.0.0.0" ? 1 : 0);
    CheckForUpdate(Env(), context);
    return context;
  }

  ResultCode Update(UpdateContext& context) {
    RunUpdate(Env(), context);
    return context.updateResult;
  }

  // Installs the older build, as a developer who started with 2.0.0.0 would have it.
  void InstallOldBuild() {
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    UpdateContext context = Check();
    ASSERT_EQ(context.checkResult, ResultNewVersion) << context.checkFailText;
    ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
    // An updater it started records itself without being waited for: not in the next calls.
    CallsOnceUpdaterRan();
    std::filesystem::remove(calls_);
  }

  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::ifstream in(calls_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The updater, where there is a hand-over, is started without waiting; give it a moment to
  // record itself.
  std::vector<std::string> CallsOnceUpdaterRan() const {
    if (!platform::ReplacedThroughUpdater()) return Calls();
    for (int i = 0; i < 200; ++i) {
      const auto lines = Calls();
      if (!lines.empty() && lines.back().find("devbench_updater") != std::string::npos) {
        return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Calls();
  }

  // Where the updater puts the program's own folder in place, the setup with it, it does so here.
  void PlaceTheProgramsOwnFolderAsTheUpdaterWould() const {
    if (!platform::ReplacedThroughUpdater()) return;
    for (const auto& item : std::filesystem::recursive_directory_iterator(download_ / "tool")) {
      if (!item.is_regular_file()) continue;
      const auto target = install_ / std::filesystem::relative(item.path(), download_);
      std::filesystem::create_directories(target.parent_path());
      // Removed first: mingw's copy_file refuses to overwrite ("File exists").
      std::filesystem::remove(target);
      std::filesystem::copy_file(item.path(), target);
    }
  }

  // An updater the last update started works in its own folder there, which Windows keeps until
  // the updater has ended.
  void RemoveDownloadFolder() const {
    std::error_code error;
    for (int i = 0; i < 1000; ++i) {
      std::filesystem::remove_all(download_, error);
      if (!error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << download_ << ": " << error.message();
  }

  std::vector<std::string> FetchedPaths() const {
    std::vector<std::string> paths;
    for (const Json::Value& r : Requests("files")) paths.push_back(r["path"].asString());
    return paths;
  }

  // The SDK's programs are Windows programs, run as where Wine is installed.
  test::ScopedEnv path_{"PATH", test::PathWithWine()};
  std::filesystem::path install_ = dir_ / "install";
  std::filesystem::path download_ = dir_ / "temp" / "tarnvale";
  std::filesystem::path calls_ = dir_ / "calls.log";
  UpdateLog log_;
  int released_ = 0;  // how often the update let go of the single-instance lock
};

}  // namespace devbench
