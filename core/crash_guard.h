#pragma once

#include <filesystem>

namespace devbench {

// While it lives, a crash on any thread, an uncaught exception or a pure virtual call writes a
// report named by the local crash time into the configuration folder, and the system's own crash
// handling (the core dump) follows. One per process, made and destroyed on the main thread.
class CCrashGuard {
 public:
  CCrashGuard();
  explicit CCrashGuard(const std::filesystem::path& reportFolder);
  ~CCrashGuard();
  CCrashGuard(const CCrashGuard&) = delete;
  CCrashGuard& operator=(const CCrashGuard&) = delete;
};

}  // namespace devbench
