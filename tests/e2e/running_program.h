#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devbench::test {

// This process's environment with `changes` applied: a value sets the variable, nullopt removes
// it. As "NAME=value" entries, ready for RunningProgram.
std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes);

// A program running beside the test. It is killed and reaped when the object goes, so a failed
// assertion never leaves it behind.
class RunningProgram {
 public:
  // `argv[0]` is a path or a name found along PATH. Standard output and error go to `output`
  // (appended) when given, else to /dev/null. The child has no core limit, so a crash test
  // leaves no core file behind.
  RunningProgram(std::vector<std::string> argv, std::vector<std::string> environment,
                 const std::filesystem::path& output = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once it ended within `timeout`; nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill();
  // SIGTERM, then SIGKILL when it has not ended after `grace`.
  void Terminate(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end (killing it after `timeout`) and returns its standard output; the
// exit code goes to `exitCode` when given (-1 when it did not end normally).
std::string RunForOutput(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout, int* exitCode = nullptr);

// Sleeps for one polling interval.
void PauseBriefly();

// Polls `condition` every few milliseconds until it holds or `timeout` has passed.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    PauseBriefly();
  }
}

}  // namespace devbench::test
