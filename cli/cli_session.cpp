#include "cli/cli_session.h"

#include "cli/exit_codes.h"
#include "platform/interrupt.h"

namespace devbench::cli {
namespace {

std::atomic<bool> interrupted{false};

// Ctrl+C asks, it never kills: a command ends at a point where nothing is left half done. The
// update and the offline download put handlers of their own in place while they run.
void OnInterrupt() { interrupted.store(true); }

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

void HandleInterrupts() { platform::SetInterruptHandler(OnInterrupt); }

}  // namespace devbench::cli
