/*
 * Forks a child that writes stdout and stderr to a file, reads stdin from an optional file, gets
 * extra environment assignments and execs the program. The parent keeps the pid; Ended polls and
 * Wait blocks, and both cache the status so the pid is reaped only once.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/child_process.h"

namespace devbench::test {

struct ChildProcess::State {
  pid_t pid = -1;
  int status = -1;
  bool ended = false;
};

namespace {

// A child ended by a signal reports -1.
int ExitStatus(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& output,
                           const std::vector<std::string>& extra_env,
                           const std::filesystem::path& input, Console /*console*/)
    : state_(std::make_unique<State>()) {
  const pid_t pid = fork();
  if (pid != 0) {
    state_->pid = pid;
    // A failed fork counts as ended with status -1, so nothing later waits on pid -1.
    state_->ended = pid < 0;
    return;
  }
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
  }
  if (!input.empty()) {
    const int in = ::open(input.c_str(), O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
  }
  // strdup keeps each string alive, since putenv puts the pointer itself into the environment.
  for (const std::string& assignment : extra_env) putenv(strdup(assignment.c_str()));
  std::vector<std::string> strings = argv;
  std::vector<char*> args;
  for (std::string& s : strings) args.push_back(s.data());
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when exec fails; 127 becomes the status Wait returns.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  if (!state_->ended) Terminate();
}

bool ChildProcess::Ended() {
  int status = 0;
  if (!state_->ended && waitpid(state_->pid, &status, WNOHANG) == state_->pid) {
    state_->ended = true;
    state_->status = ExitStatus(status);
  }
  return state_->ended;
}

int ChildProcess::Wait() {
  int status = 0;
  if (!state_->ended && waitpid(state_->pid, &status, 0) == state_->pid) {
    state_->status = ExitStatus(status);
  }
  // Marked ended even when waitpid fails, which leaves the status at -1.
  state_->ended = true;
  return state_->status;
}

bool ChildProcess::Interrupt() { return !state_->ended && kill(state_->pid, SIGINT) == 0; }

int ChildProcess::Terminate() {
  if (!state_->ended) kill(state_->pid, SIGTERM);
  return Wait();
}

}  // namespace devbench::test
