#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace devbench::test {

// A program the tests start, with its output going to a file. On Linux it is a child process.
// Under Wine a program whose name ends in ".exe" is a Windows child process; any other is a Linux
// program (the simulator, curl, sh), which Wine starts natively: its arguments that are absolute
// Windows paths reach it as the Linux paths Wine maps them to.
class ChildProcess {
 public:
  // Windows: a program runs without a console unless it gets one of its own, which only a
  // program that is to get a Ctrl+C needs (Interrupt). Each console is a conhost.exe process
  // with a window, which Wine starts for every such program. Linux: no difference.
  enum class Console { kNone, kOwn };

  // extra_env holds NAME=VALUE assignments added to the environment. A program reads its
  // standard input from `input` when one is given, else nothing (a Linux program under Wine
  // reads nothing).
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output,
               const std::vector<std::string>& extra_env = {},
               const std::filesystem::path& input = {}, Console console = Console::kNone);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether it has ended, without waiting.
  bool Ended();
  // Waits for its end; returns its exit status (-1 when it could not start or did not end
  // normally).
  int Wait();
  // Asks it to stop (SIGTERM for a Linux program) and waits; returns as Wait does.
  int Terminate();
  // Presses Ctrl+C for it: SIGINT on Linux; on Windows a Ctrl+C event on its own console. False
  // when the event could not be sent (a Linux program under Wine, a program without a console of
  // its own, or a system that refuses).
  bool Interrupt();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs a program to its end; returns its exit status (or -1). Output goes to the given file.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& output,
                      const std::vector<std::string>& extra_env = {},
                      const std::filesystem::path& input = {}) {
  return ChildProcess(argv, output, extra_env, input).Wait();
}

}  // namespace devbench::test
