#include "cli/cli_session.h"

#include <csignal>

#include "cli/exit_codes.h"

namespace devbench::cli {
namespace {

std::atomic<bool> interrupted{false};

// Ctrl+C asks, it never kills: an update stopped in the middle of copying would leave the
// installation half replaced, so even a second Ctrl+C only repeats the request.
extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

int CliSession::Failed(ResultCode result) const {
  if (prompts.Unanswered()) return kExitNeedsInput;
  if (interrupted.load()) return kExitCancelled;
  return ExitCodeFor(result);
}

int CliSession::SaveConfig() {
  const std::error_code error = store.Save();
  if (!error) return kExitOk;
  printer.Result(ResultFileCreateFailed, store.SaveFailureText(error));
  return ExitCodeFor(ResultFileCreateFailed);
}

UpdateEnvironment CliSession::Environment(MessageSink& lines, const std::atomic<bool>* cancel) {
  return {
      store, account, lines, nullptr, cancel, DefaultDownloadFolder(), DefaultUpdateCookieFile(),
      {}};
}

std::atomic<bool>& InterruptFlag() { return interrupted; }

void HandleInterrupts() { std::signal(SIGINT, OnInterrupt); }

}  // namespace devbench::cli
