/*
 * One-way process-wide flag, set at exit and read from any thread.
 */
#include "core/process_exit.h"

#include <atomic>

namespace devbench {
namespace {

std::atomic<bool> exitBegun{false};

}  // namespace

void BeginProcessExit() { exitBegun.store(true); }

bool ProcessExitBegun() { return exitBegun.load(); }

}  // namespace devbench
