// Imports an offline package the way the import dialog's worker does, for bench/offline-import.sh
// to time against unzip, md5sum and cp. Prints the time the import took and the peak resident
// memory of the whole process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "offline/offline_import_task.h"

namespace {

// The dialog's place: the lines are not shown anywhere.
class QuietSink : public devbench::MessageSink {
 public:
  void Send(const devbench::Message&) override {}
};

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
  QuietSink window;
  const devbench::UpdateEnvironment env{
      store, account, window, nullptr, nullptr, work / "temp" / "tarnvale", {}, {}};
  devbench::OfflineImportTask task(package, install.string());

  const auto start = std::chrono::steady_clock::now();
  devbench::RunOfflineImport(env, task);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (task.result != devbench::ResultOk) {
    std::fprintf(stderr, "%s: import failed with 0x%04x: %s\n", argv[0],
                 static_cast<unsigned>(task.result), task.context.updateFailText.c_str());
    return 1;
  }
  std::printf(
      "import_ns=%lld peak_kb=%ld files=%zu\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()),
      usage.ru_maxrss, task.context.files.size());
  return 0;
}
