#pragma once

#include "core/command_line.h"

namespace devbench {

// Answers "--help" and "--version" on standard output: neither needs a display, so both are
// answered before anything of the GUI is made. True when one was asked for.
bool AnswerTerminalSwitches(const StartSwitches& switches);

}  // namespace devbench
