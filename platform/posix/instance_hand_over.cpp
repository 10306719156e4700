// The hand-over to a running instance keeps no state of its own, so the small devbench launcher
// (app/main.cpp) links it without the lock that the program module holds.
#include "platform/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/descriptor.h"

namespace devbench::platform {
namespace {

// $XDG_RUNTIME_DIR is private to the user and emptied at log-out; /tmp is shared, so names
// there carry the user id.
std::filesystem::path SessionFile(std::string_view stem, std::string_view extension) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return std::filesystem::path(runtime) / (std::string(stem) + std::string(extension));
  }
  return std::filesystem::path("/tmp") /
         (std::string(stem) + "-" + std::to_string(getuid()) + std::string(extension));
}

// Reads until the peer closes or the time is up; true when it closed.
bool WaitForClose(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char discard[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = read(fd, discard, sizeof discard);
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return errno == ECONNRESET;
  }
}

}  // namespace

std::filesystem::path SingleInstanceLockFile() { return SessionFile("TARNDEVBENCH", ".lock"); }

std::filesystem::path FrameSocketPath() { return SessionFile("TARNDEVBENCHMAINFRAME", ""); }

bool SendToRunningInstance(const std::filesystem::path& socketPath, std::string_view line,
                           std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socketPath.native();
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return false;
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  // MSG_NOSIGNAL: a listener that vanished between connect and send must not end us by SIGPIPE.
  const std::string message = std::string(line) + "\n";
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n =
        send(socket.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  shutdown(socket.get(), SHUT_WR);
  WaitForClose(socket.get(), timeout);
  return true;
}

}  // namespace devbench::platform
