#include "tests/support/recording_program.h"

#include <cstdlib>

#include "tools/test-recorder/records_as.h"

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include "tools/test-recorder/windows_program.h"
#endif

namespace devbench::test {
namespace {

#ifdef _WIN32
// The test recorder records itself and ends with the status its trailer names.
const std::string& ProgramImage(int) {
  static const std::string image = [] {
    std::ifstream in(DEVBENCH_TEST_RECORDER, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}
#else
// Windows programs, as the SDK's are; the Wine stand-in reads the same trailer the recorder does.
std::string ProgramImage(int status) { return recorder::MinimalWindowsProgram(status); }
#endif

}  // namespace

std::string RecordingProgramBytes(const std::string& rel, const std::string& note) {
  return ProgramImage(0) + recorder::RecordsAsTrailer(rel, note);
}

std::string ExitingProgramBytes(int status) {
  return ProgramImage(status) + recorder::ExitsWithTrailer(status);
}

std::string PathWithWine() {
  const char* path = std::getenv("PATH");
#ifdef _WIN32
  return path ? path : "";
#else
  return std::string(DEVBENCH_WINE_STAND_IN) + (path ? std::string(":") + path : "");
#endif
}

}  // namespace devbench::test
