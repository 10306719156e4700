/*
 * Starts child programs for the end-to-end tests and tracks them until they are reaped. Start
 * forks and execs with an environment built by EnvironmentWith. RunningProgram keeps the pid and
 * caches the wait status, so Wait, Kill, Terminate and the destructor reap the child at most once
 * between them. RunForOutput runs a RunningProgram whose output goes to a pipe and reads that pipe
 * until end of file or the deadline.
 */
#include "tests/e2e/running_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace devbench::test {
namespace {

// The pointers point into `strings`, so that vector must stay alive and unchanged until exec; the
// trailing nullptr ends the array as execvpe requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything is prepared before fork; the child only calls what is safe between fork and exec.
pid_t Start(std::vector<std::string> argv, std::vector<std::string> environment, int outputFd) {
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  // The parent gets the child's pid, or -1 when fork fails, which Wait, Kill and Terminate then
  // treat as no process.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (outputFd >= 0) {
    // The copies made by dup2 do not carry O_CLOEXEC, so the output survives exec while the
    // original descriptor is closed by it.
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
  }
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  setpgid(0, 0);
  execvpe(args[0], args.data(), env.data());
  // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers that fork
  // copied from the parent.
  _exit(127);
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Inherited entries whose name is a key of `changes` are dropped, then each key with a value is
// appended: {PATH: "/x", HOME: nullopt} removes both inherited entries and adds only PATH=/x.
std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) result.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

RunningProgram::RunningProgram(std::vector<std::string> argv, std::vector<std::string> environment,
                               const std::filesystem::path& output) {
  // When open fails, fd is -1 and the child keeps this process's standard output and error.
  const int fd = output.empty()
                     ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                     : open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = Start(std::move(argv), std::move(environment), fd);
  if (fd >= 0) close(fd);
}

RunningProgram::~RunningProgram() { Kill(); }

std::optional<int> RunningProgram::Wait(std::chrono::milliseconds timeout) {
  // A cached status is returned as it is, because a reaped pid cannot be waited on a second time.
  if (status_ || pid_ < 0) return status_;
  WaitUntil(
      [this] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
      },
      timeout);
  return status_;
}

void RunningProgram::Kill() {
  if (pid_ < 0 || status_) return;
  // Its own process group: whatever it started goes too.
  kill(-pid_, SIGKILL);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) status_ = status;
}

void RunningProgram::Terminate(std::chrono::milliseconds grace) {
  if (pid_ < 0 || status_) return;
  kill(-pid_, SIGTERM);
  if (!Wait(grace)) Kill();
}

std::string RunForOutput(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout, int* exitCode) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  RunningProgram child(argv, environment, "/dev/fd/" + std::to_string(pipeFds[1]));
  // After this only the child holds the write end, so read sees end of file once the child and its
  // descendants have closed it.
  close(pipeFds[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  // The wait gets its own full timeout, so the whole call can last up to twice `timeout`; a child
  // still running after that is killed by the destructor.
  const std::optional<int> status = child.Wait(timeout);
  if (exitCode) *exitCode = status ? ExitCodeOf(*status) : -1;
  return output;
}

}  // namespace devbench::test
