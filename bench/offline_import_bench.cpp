// Imports an offline package the way the import dialog's worker does, for bench/offline-import.sh
// to time against unzip, md5sum and cp. Prints the time the import took, the peak resident
// memory of the whole process and where the time went:
//   unpack_s=<unpacking and the manifest> verify_s=<the digests of the unpacked files>
//   copy_s=<uninstaller and copy, without the flush> flush_s=<writing the copied files through>
//   finish_s=<manifest, config.ini and the rest>
// The phases are cut where the import announces its steps, as its log shows them; the flush is
// what follows the line of the last copied file.
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/translator.h"
#include "offline/offline_import_task.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// The steps that open the verification, the copy and the storing of the manifest.
constexpr std::array<const char*, 3> kPhaseSteps = {
    "开始校验文件的MD5...", "准备拷贝更新文件至安装目录...", "正在更新本地文件描述..."};

// The dialog's place: the lines are not shown, only when each phase begins is noted, and when
// the line of the last file copied came.
class PhaseSink : public devbench::MessageSink {
 public:
  void Send(const devbench::Message& message) override {
    if (message.id != devbench::MessageId::StepText) return;
    const BenchClock::time_point now = BenchClock::now();
    if (message.count.filesTotal > 0) lastFileLine = now;
    for (std::size_t i = 0; i < kPhaseSteps.size(); ++i) {
      if (message.text == devbench::Tr(kPhaseSteps[i])) phaseStarts[i] = now;
    }
  }
  std::array<BenchClock::time_point, kPhaseSteps.size()> phaseStarts{};
  BenchClock::time_point lastFileLine{};
};

double SecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PACKAGE.zip WORK_FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path package = argv[1];
  const fs::path work = argv[2];
  const fs::path install = work / "install";
  fs::create_directories(install);

  devbench::CConfigStore store(work / "config.ini");
  store.Modify([&](devbench::ConfigValues& v) { v.install_path = install.string(); });
  devbench::CloudAccount account(store);
  PhaseSink window;
  const devbench::UpdateEnvironment env{
      store, account, window, nullptr, nullptr, work / "temp" / "tarnvale", {}, {}};
  devbench::OfflineImportTask task(package, install.string());

  const auto start = BenchClock::now();
  devbench::RunOfflineImport(env, task);
  const auto end = BenchClock::now();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (task.result != devbench::ResultOk) {
    std::fprintf(stderr, "%s: import failed with 0x%04x: %s\n", argv[0],
                 static_cast<unsigned>(task.result), task.context.updateFailText.c_str());
    return 1;
  }
  const auto& phase = window.phaseStarts;
  std::printf(
      "import_ns=%lld peak_kb=%ld files=%zu unpack_s=%.3f verify_s=%.3f copy_s=%.3f flush_s=%.3f "
      "finish_s=%.3f\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()),
      usage.ru_maxrss, task.context.files.size(), SecondsBetween(start, phase[0]),
      SecondsBetween(phase[0], phase[1]), SecondsBetween(phase[1], window.lastFileLine),
      SecondsBetween(window.lastFileLine, phase[2]), SecondsBetween(phase[2], end));
  return 0;
}
