#pragma once

#include <string>

namespace devbench::test {

// The bytes of a program that stands in for one of the SDK's programs, a Windows program as the
// vendor's are: run, it appends "<rel> <arguments>" (or "<rel>" alone) to the file named by
// DEVBENCH_RECORD_FILE. On Windows the test recorder with `rel` after its image; on Linux a
// minimal Windows program with the same trailer, which the Wine stand-in (PathWithWine) records.
// `note` goes into the bytes, so that two builds of one program differ.
std::string RecordingProgramBytes(const std::string& rel, const std::string& note = "");

// The bytes of a Windows program that only ends, with exit status `status`.
std::string ExitingProgramBytes(int status);

// PATH for running those programs as if Wine were installed: on Linux the folder of a stand-in
// for Wine with the test recorder (tools/test-recorder/wine-stand-in) comes first; on Windows,
// which runs them itself, PATH as it is.
std::string PathWithWine();

}  // namespace devbench::test
