#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace devbench::test {

// devbench-vendor-sim started on free ports with its own state folder, stopped with SIGTERM.
class SimProcess {
 public:
  // args follow the program name; "--state-dir DIR" is added. Without --catalog, --demo is.
  explicit SimProcess(std::vector<std::string> args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return https_port_ != 0; }
  // Sends SIGTERM and returns the exit status (-1 when it did not end normally).
  int Stop();

  std::string Https(const std::string& target) const;
  std::string Http(const std::string& target) const;
  std::filesystem::path state_dir() const { return state_.path(); }
  std::filesystem::path ca_file() const { return state_.path() / "ca.pem"; }
  // Every line of requests.jsonl so far.
  std::vector<Json::Value> Log() const;
  // The lines once every answer in them is over ("finished" filled in); after 10 s of waiting
  // for answers still going out, the lines as they are.
  std::vector<Json::Value> FinishedLog() const;
  // Replaces the fault rules while the server runs ({"faults":[...]}); false when refused.
  bool SetFaults(const std::string& json) const;
  // Changes settings such as expires_in or require_cookie; false when refused.
  bool SetSettings(const std::string& json) const;

 private:
  bool Post(const std::string& target, const std::string& json) const;

  TempDir state_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t https_port_ = 0;
  std::uint16_t http_port_ = 0;
};

}  // namespace devbench::test
