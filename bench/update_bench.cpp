// Runs one whole update headless against a running simulator, as the update page would, and
// prints what the benchmark scripts measure:
//   seconds=<update time> peak_mb=<peak resident memory> progress_lines=<lines the window saw>
//   kept_bytes=<what the build it replaced keeps beside the installation>
//   check_s=<check, manifests, difference and addresses> download_s=<the transfers>
//   verify_s=<the digests of the fetched files> copy_s=<uninstaller, copy and the rest>
// The phases are cut where the update announces its steps, as its log shows them.
// Usage: devbench_update_bench <config file> <install folder> <version> <progress|silent>
// The configuration's service addresses must point at the simulator; CURL_CA_BUNDLE names its CA.
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "account/http_request.h"
#include "account/sign_in.h"
#include "core/translator.h"
#include "update/kept_build.h"
#include "update/run_update.h"
#include "update/update_check.h"

namespace {

using namespace devbench;
using BenchClock = std::chrono::steady_clock;

// The steps that open the download, the verification and the copy.
constexpr std::array<const char*, 3> kPhaseSteps = {
    "开始下载需更新的文件...", "开始校验文件的MD5...", "准备拷贝更新文件至安装目录..."};

// Does what the update log does with each line: keeps a copy of the text. Notes when each phase
// begins.
class WindowStandIn : public MessageSink {
 public:
  explicit WindowStandIn(bool keepProgress) : keepProgress_(keepProgress) {}
  void Send(const Message& message) override {
    if (message.id == MessageId::Progress) {
      ++progressLines;
      if (keepProgress_) lastLine = message.text;
      return;
    }
    lastLine = message.text;
    if (message.id != MessageId::StepText) return;
    for (std::size_t i = 0; i < kPhaseSteps.size(); ++i) {
      if (message.text == Tr(kPhaseSteps[i])) phaseStarts[i] = BenchClock::now();
    }
  }
  long progressLines = 0;
  std::string lastLine;
  std::array<BenchClock::time_point, kPhaseSteps.size()> phaseStarts{};

 private:
  bool keepProgress_;
};

double SecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s CONFIG INSTALL_FOLDER VERSION progress|silent\n", argv[0]);
    return 2;
  }
  InitHttpOnce();
  CConfigStore store(argv[1]);
  store.Modify([&](ConfigValues& v) { v.install_path = argv[2]; });
  CloudAccount account(store);
  DeveloperIdentity identity;
  if (ResultCode r = SignIn(account, "dev1@example.com", "Passw0rd!", identity); r != ResultOk) {
    std::fprintf(stderr, "sign-in failed: 0x%04x\n", r);
    return 1;
  }
  store.SetDeveloperIdentity(identity);

  WindowStandIn window(std::string(argv[4]) == "progress");
  const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
  UpdateEnvironment env{
      store, account, window, nullptr, nullptr, folder / "download", folder / "cookie_code.dat",
      {}};
  UpdateContext context;
  context.chosenSdkVersion = argv[3];
  const auto start = BenchClock::now();
  CheckForUpdate(env, context);
  if (context.checkResult != ResultNewVersion) {
    std::fprintf(stderr, "check: 0x%04x %s\n", context.checkResult, context.checkFailText.c_str());
    return 1;
  }
  RunUpdate(env, context);
  const auto end = BenchClock::now();
  if (context.updateResult != ResultOk) {
    std::fprintf(stderr, "update: 0x%04x %s\n", context.updateResult,
                 context.updateFailText.c_str());
    return 1;
  }
  const auto kept = FindConfiguredKeptBuild(store);
  const auto& phase = window.phaseStarts;
  std::printf(
      "seconds=%.3f peak_mb=%.1f progress_lines=%ld kept_bytes=%ju check_s=%.3f download_s=%.3f "
      "verify_s=%.3f copy_s=%.3f\n",
      SecondsBetween(start, end), PeakResidentMegabytes(), window.progressLines,
      static_cast<std::uintmax_t>(kept ? KeptBuildBytes(*kept) : 0),
      SecondsBetween(start, phase[0]), SecondsBetween(phase[0], phase[1]),
      SecondsBetween(phase[1], phase[2]), SecondsBetween(phase[2], end));
  return 0;
}
