#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace devbench::platform {
namespace {

std::vector<std::string> SplitAtBlanks(const std::string& params) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = params.find_first_not_of(" \t", start)) != std::string::npos) {
    const std::size_t end = params.find_first_of(" \t", start);
    words.push_back(params.substr(start, end - start));
    start = end;
  }
  return words;
}

// Spawn settings that make the child independent of what this process changed for itself.
class SpawnSettings {
 public:
  explicit SpawnSettings(bool new_session) {
    posix_spawn_file_actions_init(&actions_);
    // Everything we open is close-on-exec, but libraries we use may not be that careful; an
    // inherited lock file would block our own next start.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes_, flags);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    // Ignored signals stay ignored across exec: a script started with SIGPIPE ignored (as network
    // libraries set it) would loop on broken pipes instead of ending.
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // The child's working folder; the folder stays alive with these settings.
  void WorkIn(const std::filesystem::path& folder) {
    folder_ = folder;
    posix_spawn_file_actions_addchdir_np(&actions_, folder_.c_str());
  }

  // Returns the child's pid, or -1 with errno set.
  pid_t Spawn(const std::vector<std::string>& args, bool search_path) const {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error =
        search_path ? posix_spawnp(&pid, argv[0], &actions_, &attributes_, argv.data(), environ)
                    : posix_spawn(&pid, argv[0], &actions_, &attributes_, argv.data(), environ);
    if (error != 0) {
      errno = error;
      return -1;
    }
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  std::filesystem::path folder_;
};

std::optional<int> WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// Somebody has to collect the exit status of a child nobody waits for, or it lingers as a zombie
// until we end.
void ReapInBackground(pid_t pid) {
  try {
    std::thread([pid] { WaitForExit(pid); }).detach();
  } catch (const std::system_error&) {
    // Out of threads: the program runs all the same; it is reaped when we end.
  }
}

bool IsWindowsProgram(const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, sizeof magic) && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// A started child, or why there is none.
struct Spawned {
  pid_t pid = -1;  // -1 with errno set when it was not started
  bool throughWine = false;
  bool needsWine = false;  // a Windows program, and no Wine to run it
};

// Starts `program` with the words of `params`. A Windows program goes to Wine, or nowhere: the
// shell would only complain about its first line ("MZ...: not found"). A file without its run
// bit, or one the kernel cannot execute (a script without "#!"), is handed to /bin/sh, as the
// shell would do. It works in its own folder, whatever ours is.
Spawned SpawnProgram(const std::filesystem::path& given, const std::string& params,
                     bool new_session) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::absolute(given, error);
  struct stat info {};
  if (error || stat(program.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) {
    errno = EACCES;
    return {};
  }
  std::vector<std::string> args = SplitAtBlanks(params);
  args.insert(args.begin(), program.string());
  SpawnSettings settings(new_session);
  settings.WorkIn(program.parent_path());
  if (IsWindowsProgram(program)) {
    const std::optional<std::filesystem::path> wine = FindOnPath("wine");
    if (!wine) return {.needsWine = true};
    args.insert(args.begin(), wine->string());
    return {.pid = settings.Spawn(args, false), .throughWine = true};
  }
  if (faccessat(AT_FDCWD, program.c_str(), X_OK, AT_EACCESS) == 0) {
    const pid_t pid = settings.Spawn(args, false);
    if (pid >= 0 || errno != ENOEXEC) return {.pid = pid};
  }
  args.insert(args.begin(), "/bin/sh");
  return {.pid = settings.Spawn(args, false)};
}

// Waits for `pid`, looking at `abandon` a few times a second.
ProgramWait WaitUnlessAbandoned(pid_t pid, const std::atomic<bool>* abandon) {
  // A short program ends within the first few looks; a long one is looked at ten times a second.
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
    if (abandon && abandon->load()) {
      ReapInBackground(pid);
      return {.end = ProgramWait::End::Abandoned};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
  if (ended < 0 || !WIFEXITED(status)) return {.end = ProgramWait::End::NoStatus};
  return {.end = ProgramWait::End::Exited, .exitCode = WEXITSTATUS(status)};
}

}  // namespace

bool StartProgram(const std::filesystem::path& program, const std::string& params) {
  return StartTool(program, params) == ToolStart::kStarted;
}

ToolStart StartTool(const std::filesystem::path& program, const std::string& params) {
  // Its own session, so that it outlives us and a terminal's Ctrl+C aimed at us spares it.
  const Spawned child = SpawnProgram(program, params, true);
  if (child.needsWine) return ToolStart::kNeedsWine;
  if (child.pid < 0) return ToolStart::kFailed;
  ReapInBackground(child.pid);
  return ToolStart::kStarted;
}

std::optional<int> RunProgramAndWait(const std::filesystem::path& program,
                                     const std::string& params) {
  const Spawned child = SpawnProgram(program, params, false);
  if (child.pid < 0) return std::nullopt;
  return WaitForExit(child.pid);
}

ProgramWait RunProgramUnlessAbandoned(const std::filesystem::path& program,
                                      const std::string& params, const std::atomic<bool>* abandon) {
  // Its own session: the terminal's Ctrl+C goes to our process group, not to it.
  const Spawned child = SpawnProgram(program, params, true);
  if (child.needsWine) return {.end = ProgramWait::End::NeedsWine};
  if (child.pid < 0) return {};
  ProgramWait wait = WaitUnlessAbandoned(child.pid, abandon);
  wait.throughWine = child.throughWine;
  return wait;
}

bool OpenWithDesktop(const std::string& target) {
  const pid_t pid = SpawnSettings(false).Spawn({"xdg-open", target}, true);
  return pid >= 0 && WaitForExit(pid) == 0;
}

}  // namespace devbench::platform
