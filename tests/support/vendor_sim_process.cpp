/*
 * Starts the vendor simulator as a child process with a state folder of its own, waits for the
 * ports file it writes, and reads the HTTP and HTTPS ports from it. Later calls build URLs from
 * those ports and read requests.jsonl from the state folder as JSON lines. They also change faults
 * or settings by posting JSON through curl to the simulator's HTTP control paths. Stop, also run
 * by the destructor, terminates the child.
 */
#include "tests/support/vendor_sim_process.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace devbench::test {
namespace fs = std::filesystem;

SimProcess::SimProcess(std::vector<std::string> args) {
  std::vector<std::string> argv{DEVBENCH_VENDOR_SIM, "--state-dir", state_.path().string()};
  bool has_catalog = false;
  // Any argument equal to "--catalog" leaves out the demo data; for example {"--catalog",
  // "c.json"} adds no --demo.
  for (const std::string& arg : args) has_catalog = has_catalog || arg == "--catalog";
  if (!has_catalog) argv.push_back("--demo");
#ifdef _WIN32
  // The demo's programs are started by the Windows build: they must be Windows programs.
  if (!has_catalog) argv.insert(argv.end(), {"--recorder", DEVBENCH_TEST_RECORDER});
#endif
  argv.insert(argv.end(), args.begin(), args.end());
  process_ = std::make_unique<ChildProcess>(argv, state_.path() / "sim-output.txt");

  // The ports file appears last, once the server listens.
  const fs::path ports = state_.path() / "ports";
  // Up to 500 polls 20 ms apart, about 10 seconds; if the child ends first, both ports stay 0 and
  // started() is false.
  for (int i = 0; i < 500 && !fs::exists(ports); ++i) {
    if (process_->Ended()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(ports);
  std::string scheme;
  unsigned port = 0;
  // Each entry is a scheme and a port: "https" sets https_port_, and any other scheme sets
  // http_port_. A missing file reads nothing.
  while (in >> scheme >> port) {
    (scheme == "https" ? https_port_ : http_port_) = static_cast<std::uint16_t>(port);
  }
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop() {
  if (!process_) return -1;
  const int status = process_->Terminate();
  process_.reset();
  return status;
}

std::string SimProcess::Https(const std::string& target) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + target;
}

std::string SimProcess::Http(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + target;
}

std::vector<Json::Value> SimProcess::Log() const {
  std::vector<Json::Value> lines;
  std::ifstream in(state_.path() / "requests.jsonl");
  std::string text;
  Json::CharReaderBuilder builder;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    Json::Value value;
    std::string error;
    // Lines that fail to parse are left out of the result.
    if (Json::parseFromStream(builder, line, &value, &error)) lines.push_back(value);
  }
  return lines;
}

std::vector<Json::Value> SimProcess::FinishedLog() const {
  std::vector<Json::Value> lines = Log();
  const auto open = [](const Json::Value& line) { return line["finished"].isNull(); };
  // Rereads the whole log every 20 ms while any line lacks "finished", at most 500 times.
  for (int i = 0; i < 500 && std::any_of(lines.begin(), lines.end(), open); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = Log();
  }
  return lines;
}

bool SimProcess::SetFaults(const std::string& json) const { return Post("/__sim/faults", json); }

bool SimProcess::SetSettings(const std::string& json) const {
  return Post("/__sim/settings", json);
}

// curl -f turns an HTTP error status into a nonzero exit, so a refused request returns false; the
// response body is discarded.
bool SimProcess::Post(const std::string& target, const std::string& json) const {
  const int status =
      RunProgram({"curl", "-sf", "-o", "/dev/null", "-X", "POST", "-H",
                  "Content-Type: application/json", "--data-binary", json, Http(target)},
                 state_.path() / "control-output.txt");
  return status == 0;
}

}  // namespace devbench::test
