#pragma once

#include <filesystem>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "tests/support/temp_dir.h"
#include "update/update_environment.h"

namespace devbench::fuzz {

// Step lines go nowhere: kept, they would grow with every input until the memory limit.
class DiscardingSink : public MessageSink {
 public:
  void Send(const Message&) override {}
};

// What the update steps need around them, made once per fuzzing process: a configuration in a
// scratch folder naming an installation folder there, a signed-out account and a sink.
class UpdateFixture {
 public:
  UpdateFixture()
      : store_(dir_ / "config.ini"), account_(store_), env_{store_,  account_, sink_, nullptr,
                                                            nullptr, {},       {},    {}} {
    std::filesystem::create_directories(InstallFolder());
    store_.Modify([this](ConfigValues& v) {
      v.install_path = InstallFolder().string();
      v.sdk_version = "2.0.0.1";
    });
  }

  static UpdateFixture& Instance() {
    static UpdateFixture fixture;
    return fixture;
  }

  const UpdateEnvironment& Env() const { return env_; }
  std::filesystem::path InstallFolder() const { return dir_ / "sdk"; }
  std::filesystem::path DownloadFolder() const { return dir_ / "download"; }

 private:
  test::TempDir dir_;
  CConfigStore store_;
  CloudAccount account_;
  DiscardingSink sink_;
  UpdateEnvironment env_;
};

}  // namespace devbench::fuzz
