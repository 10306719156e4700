/*
 * Answers the switches that need no window by writing to standard output, and reports whether it
 * did so the caller can end before any GUI is built. For the version it writes the version text
 * followed by Qt's runtime version; for help it writes the fixed usage text.
 */
#include "app/terminal_switches.h"

#include <QtGlobal>
#include <string>

#include "account/version_text.h"
#include "platform/console_text.h"

namespace devbench {
namespace {

constexpr const char* kHelp =
    "usage: devbench [-hide] [/update | /import]\n"
    "       devbench --help | --version\n"
    "\n"
    "  -hide      start with the tray icon only; the main window stays hidden\n"
    "  /update    first say that the SDK was updated (the updater starts devbench so)\n"
    "  /import    first say that an offline package was imported\n"
    "  --version  the version, its commit, libcurl, OpenSSL and Qt\n"
    "\n"
    "A second start shows the running instance's main window. devbench-cli does the same work\n"
    "from a terminal.\n";

}  // namespace

bool AnswerTerminalSwitches(const StartSwitches& switches) {
  // Checked first, so with both switches only the version is written.
  if (switches.version) {
    platform::WriteStandardText(platform::StandardStream::kOutput,
                                VersionText("devbench") + "Qt " + qVersion() + "\n");
    return true;
  }
  if (switches.help) {
    platform::WriteStandardText(platform::StandardStream::kOutput, kHelp);
    return true;
  }
  return false;
}

}  // namespace devbench
