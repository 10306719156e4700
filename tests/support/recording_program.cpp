#include "tests/support/recording_program.h"

#ifdef _WIN32
#include <fstream>
#include <iterator>

#include "tools/test-recorder/records_as.h"
#endif

namespace devbench::test {

#ifdef _WIN32
namespace {

const std::string& RecorderImage() {
  static const std::string image = [] {
    std::ifstream in(DEVBENCH_TEST_RECORDER, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}

}  // namespace

std::string RecordingProgramBytes(const std::string& rel, const std::string& note) {
  return RecorderImage() + recorder::RecordsAsTrailer(rel, note);
}

std::string ExitingProgramBytes(int status) {
  return RecorderImage() + recorder::ExitsWithTrailer(status);
}
#else
std::string RecordingProgramBytes(const std::string& rel, const std::string& note) {
  return "#!/bin/sh\n# " + note + "\nif [ $# -eq 0 ]; then line='" + rel + "'; else line=\"" + rel +
         " $*\"; fi\nprintf '%s\\n' \"$line\" >> \"$DEVBENCH_RECORD_FILE\"\n";
}

std::string ExitingProgramBytes(int status) {
  return "#!/bin/sh\nexit " + std::to_string(status) + "\n";
}
#endif

}  // namespace devbench::test
