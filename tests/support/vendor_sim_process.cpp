#include "tests/support/vendor_sim_process.h"

#include <fcntl.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace devbench::test {
namespace fs = std::filesystem;
namespace {

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(std::vector<std::string> argv, const fs::path& output,
            const std::vector<std::string>& extra_env) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
  }
  for (const std::string& assignment : extra_env) putenv(strdup(assignment.c_str()));
  std::vector<char*> args = CStrings(argv);
  execvp(args[0], args.data());
  _exit(127);
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const fs::path& output,
               const std::vector<std::string>& extra_env) {
  return WaitFor(Spawn(argv, output, extra_env));
}

SimProcess::SimProcess(std::vector<std::string> args) {
  std::vector<std::string> argv{DEVBENCH_VENDOR_SIM, "--state-dir", state_.path().string()};
  bool has_catalog = false;
  for (const std::string& arg : args) has_catalog = has_catalog || arg == "--catalog";
  if (!has_catalog) argv.push_back("--demo");
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, state_.path() / "sim-output.txt", {});

  // The ports file appears last, once the server listens.
  const fs::path ports = state_.path() / "ports";
  for (int i = 0; i < 500 && !fs::exists(ports); ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(ports);
  std::string scheme;
  unsigned port = 0;
  while (in >> scheme >> port) {
    (scheme == "https" ? https_port_ : http_port_) = static_cast<std::uint16_t>(port);
  }
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = WaitFor(pid_);
  pid_ = -1;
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
    if (Json::parseFromStream(builder, line, &value, &error)) lines.push_back(value);
  }
  return lines;
}

std::vector<Json::Value> SimProcess::FinishedLog() const {
  std::vector<Json::Value> lines = Log();
  const auto open = [](const Json::Value& line) { return line["finished"].isNull(); };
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

bool SimProcess::Post(const std::string& target, const std::string& json) const {
  const int status =
      RunProgram({"curl", "-sf", "-o", "/dev/null", "-X", "POST", "-H",
                  "Content-Type: application/json", "--data-binary", json, Http(target)},
                 state_.path() / "control-output.txt");
  return status == 0;
}

}  // namespace devbench::test
