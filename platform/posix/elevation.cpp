#include "platform/elevation.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/folders.h"
#include "platform/posix/elevated_command.h"

extern char** environ;

namespace devbench::platform {
namespace {

void PassOn(std::vector<std::string>& command, const char* name, const std::string& value) {
  if (!value.empty()) command.push_back(std::string(name) + "=" + value);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string XAuthorityFile() {
  if (std::string file = Environment("XAUTHORITY"); !file.empty()) return file;
  const std::string home = Environment("HOME");
  if (home.empty()) return {};
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(home) / ".Xauthority";
  return std::filesystem::exists(file, ec) ? file.string() : std::string();
}

}  // namespace

bool TrustedByRoot(const std::filesystem::path& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && info.st_uid == 0 &&
         (info.st_mode & S_IWOTH) == 0;
}

std::vector<std::string> ElevatedCommand(const std::filesystem::path& program,
                                         const std::string& params) {
  std::vector<std::string> command = {"pkexec", "env"};
  PassOn(command, "DISPLAY", Environment("DISPLAY"));
  PassOn(command, "XAUTHORITY", XAuthorityFile());
  // The single-instance lock and the listening socket live there: without it the new instance
  // would lock another file, and the user's next start would not find it.
  PassOn(command, "XDG_RUNTIME_DIR", Environment("XDG_RUNTIME_DIR"));
  // As root the setup would be machine-wide: the new instance keeps ours, folder for folder.
  // Root takes none of them from an environment anybody could have set, though: a folder or CA
  // file that the user could change would let the user steer what root installs and trusts.
  const InstallationSetup setup = ResolveSetup();
  const auto passTrusted = [&](const char* name, const std::filesystem::path& path) {
    if (TrustedByRoot(path)) PassOn(command, name, path.string());
  };
  passTrusted("DEVBENCH_COMMON_APPDATA", setup.app_data_root);
  passTrusted("DEVBENCH_PROGRAM_FILES", setup.program_files);
  passTrusted("DEVBENCH_AUTOSTART_DIR", setup.autostart);
  passTrusted("CURL_CA_BUNDLE", Environment("CURL_CA_BUNDLE"));
  command.push_back(program.string());
  std::istringstream words(params);
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

bool StartElevated(const std::filesystem::path& program, const std::string& params) {
  std::vector<std::string> command = ElevatedCommand(program, params);

  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Our lock and sockets are close-on-exec already; this also covers descriptors that libraries
  // opened less carefully, which the new instance must not hold.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: it outlives us, since we end right after starting it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0;
}

}  // namespace devbench::platform
