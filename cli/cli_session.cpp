#include "cli/cli_session.h"

#include <csignal>

#include "cli/exit_codes.h"

namespace devbench::cli {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) {
  if (interrupted.exchange(true)) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

}  // namespace

int CliSession::Failed(ResultCode result) const {
  if (prompts.Unanswered()) return kExitNeedsInput;
  if (interrupted.load()) return kExitCancelled;
  return ExitCodeFor(result);
}

std::atomic<bool>& InterruptFlag() { return interrupted; }

void HandleInterrupts() { std::signal(SIGINT, OnInterrupt); }

}  // namespace devbench::cli
