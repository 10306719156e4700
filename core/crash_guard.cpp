/*
 * Ties the process's crash handlers to this object's lifetime: construction installs them for a
 * report folder, and destruction restores them.
 */
#include "core/crash_guard.h"

#include "platform/crash_handler.h"
#include "platform/folders.h"

namespace devbench {

CCrashGuard::CCrashGuard() : CCrashGuard(platform::CommonAppDataFolder() / "tarnvale" / "sdk") {}

CCrashGuard::CCrashGuard(const std::filesystem::path& reportFolder) {
  platform::InstallCrashHandlers(reportFolder);
}

CCrashGuard::~CCrashGuard() { platform::RestoreCrashHandlers(); }

}  // namespace devbench
