#pragma once

#include <string>

namespace devbench::test {

// The bytes of a program that stands in for one of the SDK's programs: run, it appends
// "<rel> <arguments>" (or "<rel>" alone) to the file named by DEVBENCH_RECORD_FILE. On Linux a
// shell script; on Windows the test recorder, a Windows program, with `rel` after its image.
// `note` goes into the bytes, so that two builds of one program differ.
std::string RecordingProgramBytes(const std::string& rel, const std::string& note = "");

// The bytes of a program that only ends, with exit status `status`.
std::string ExitingProgramBytes(int status);

}  // namespace devbench::test
