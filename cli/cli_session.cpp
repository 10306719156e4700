#include "cli/cli_session.h"

#include "cli/exit_codes.h"
#include "platform/interrupt.h"
#include "platform/path_text.h"

namespace devbench::cli {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> abortNow{false};

// Ctrl+C asks, it never kills: a command ends at a point where nothing is left half done, and a
// request under way is abandoned at once, as nothing depends on it yet. The update and the
// offline download put handlers of their own in place while they run.
void OnInterrupt() {
  interrupted.store(true);
  abortNow.store(true);
}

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
  UpdateEnvironment env{
      store, account, lines, nullptr, cancel, DefaultDownloadFolder(), DefaultUpdateCookieFile(),
      {}};
  env.abortTransfer = &abortNow;
  env.abandonWait = &abortNow;
  return env;
}

std::filesystem::path FileArgument(const std::string& argument) {
  const std::filesystem::path named = platform::PathFromUtf8(argument);
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(named, ec);
  return ec ? named : file;
}

std::atomic<bool>& InterruptFlag() { return interrupted; }

std::atomic<bool>& AbortFlag() { return abortNow; }

void HandleInterrupts() { platform::SetInterruptHandler(OnInterrupt); }

}  // namespace devbench::cli
