/*
 * Reads the diagnostic switches from the environment and schedules each one on the Qt event loop
 * with single-shot timers, so none runs before the loop has started. The ready file and the
 * screenshot are both written under a ".part" name first and then renamed into place, and a failed
 * rename is ignored. The test-only switches start detached worker threads that either crash or
 * loop until the process ends. The script is played directly, without a timer.
 */
#include "app/diagnostic_hooks.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "app/main_frame_work.h"
#ifdef DEVBENCH_TEST_HOOKS
#include "app/test_script.h"
#include "config/config_store.h"
#include "core/log.h"
#include "platform/crash_handler.h"
#endif
#include "platform/path_text.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

// Long enough for the window's first paint and the pictures it loads after showing.
constexpr int kScreenshotDelayMs = 300;

// An unset variable and an empty one both give an empty string, which every caller treats as
// switched off.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path PartFile(const std::filesystem::path& file) {
  std::filesystem::path part = file;
  part += ".part";
  return part;
}

void WriteReadyFile(const std::filesystem::path& file) {
  // The monotonic clock (CLOCK_MONOTONIC on Linux), which the start-up benchmark reads too.
  const std::int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
  {
    // Scoped so the stream is closed and flushed before the rename makes the file visible.
    std::ofstream out(PartFile(file), std::ios::trunc);
    out << nanoseconds << '\n';
  }
  std::error_code ignored;
  std::filesystem::rename(PartFile(file), file, ignored);
}

void SaveScreenshot(const CMainFrameWork& frame, const std::filesystem::path& file) {
  // No main window means no screenshot and no message on stderr.
  QWidget* window = frame.MainWindow();
  if (!window) return;
  const QString part = ToQ(platform::PathToUtf8(PartFile(file)));
  // When the save fails, nothing is renamed, so no file appears under the requested name.
  if (!window->grab().toImage().save(part, "PNG")) {
    std::fprintf(stderr, "devbench: could not save the screenshot to %s\n",
                 platform::PathToUtf8(file).c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::rename(PartFile(file), file, ignored);
  std::fprintf(stderr, "devbench: screenshot of the main window saved to %s\n",
               platform::PathToUtf8(file).c_str());
}

#ifdef DEVBENCH_TEST_HOOKS
void CrashOnWorker() {
  std::thread([] {
    platform::PrepareThreadForCrashReports();
    // Read through a volatile so the compiler cannot see the null and drop the write.
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
  }).detach();
}

void KeepWorkerBusy() {
  std::thread([] {
    platform::PrepareThreadForCrashReports();
    // Never returns: the thread runs until the process ends under it.
    for (unsigned long round = 0;; ++round) {
      const ConfigValues values = CConfigStore::Instance().Values();
      // Every round would write megabytes of log a second.
      if (round % 1000 == 0) WriteLog("busy worker " + values.openToolHotKey);
    }
  }).detach();
}
#endif

}  // namespace

void ArmDiagnosticHooks(CMainFrameWork& frame) {
  if (const std::string file = Environment("DEVBENCH_READY_FILE"); !file.empty()) {
    // A zero-delay timer fires only once the event loop handles events, which is the moment the
    // file records.
    QTimer::singleShot(0, [file] { WriteReadyFile(file); });
  }
  if (const std::string file = Environment("DEVBENCH_SCREENSHOT"); !file.empty()) {
    // The frame is captured by reference, so it must outlive the timer, while the path is copied
    // into the lambda.
    QTimer::singleShot(kScreenshotDelayMs, [&frame, file] { SaveScreenshot(frame, file); });
  }
#ifdef DEVBENCH_TEST_HOOKS
  if (Environment("DEVBENCH_TEST_CRASH_WORKER") == "1") QTimer::singleShot(0, CrashOnWorker);
  if (Environment("DEVBENCH_TEST_BUSY_WORKER") == "1") QTimer::singleShot(0, KeepWorkerBusy);
  if (const std::string file = Environment("DEVBENCH_TEST_SCRIPT"); !file.empty()) {
    PlayTestScript(file);
  }
#endif
}

}  // namespace devbench
