/*
 * Runs the offline package download and import from a terminal. Both pass the task's lines through
 * TaskLines, which forwards step and progress lines to the printer and keeps the finishing text
 * for the result line. The download swaps in its own Ctrl+C handler, which abandons the running
 * task through an atomic pointer, and puts the session's handler back when the task returns.
 */
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "offline/offline_download_task.h"
#include "offline/offline_import_task.h"
#include "offline/unique_path.h"
#include "platform/interrupt.h"
#include "platform/path_text.h"

namespace devbench::cli {
namespace {

// Passes step and progress lines on and keeps the text a failed task finished with.
class TaskLines : public MessageSink {
 public:
  explicit TaskLines(CliPrinter& printer) : printer_(printer) {}
  void Send(const Message& message) override {
    // The finishing message is held back; its text becomes the result line only when the task
    // failed.
    if (message.id == MessageId::TaskFinished) {
      finished = true;
      failText = message.text;
    } else {
      printer_.Send(message);
    }
  }
  bool finished = false;
  std::string failText;

 private:
  CliPrinter& printer_;
};

// Read by the Ctrl+C handler; it points at a task only while Run is under way.
std::atomic<OfflineDownloadTask*> runningDownload{nullptr};

// Ctrl+C abandons the download as closing its dialog does: an atomic store, safe in a handler.
void AbandonDownload() {
  InterruptFlag().store(true);
  AbortFlag().store(true);  // a token renewal under way
  if (OfflineDownloadTask* task = runningDownload.load()) task->Abandon();
}

}  // namespace

int RunOfflineDownload(CliSession& session) {
  if (session.options.args.size() != 1) {
    session.printer.Note("usage: devbench-cli offline-download FILE");
    return kExitUsage;
  }
  const std::filesystem::path file = FileArgument(session.options.args[0]);
  // A problem with the target path is reported before the task starts, with the usage exit code.
  if (const auto problem = CheckDownloadPath(file)) {
    session.printer.Result(ResultFailed, Tr(*problem));
    return kExitUsage;
  }
  TaskLines lines(session.printer);
  const OfflineDownloadEnvironment env{session.store, session.account, lines,
                                       DefaultOfflineCookieFile()};
  OfflineDownloadTask task(file);
  // The pointer is stored before the handler is installed, so an immediate Ctrl+C already finds
  // the task.
  runningDownload.store(&task);
  platform::SetInterruptHandler(AbandonDownload);
  task.Run(env);
  // The session's handler comes back before the pointer is cleared, so the download's handler
  // stops being called before the task pointer goes away.
  HandleInterrupts();
  runningDownload.store(nullptr);

  // An abandoned download exits as cancelled, whatever result the task reports.
  if (task.Abandoned()) {
    session.printer.Result(ResultFailed, Tr("文件下载失败!"));
    return kExitCancelled;
  }
  if (task.Result() != ResultOk) {
    session.printer.Result(task.Result(), lines.failText);
    return session.Failed(task.Result());
  }
  session.printer.Result(ResultOk, Tr("文件下载成功!") + " " + file.string());
  return kExitOk;
}

int RunOfflineImport(CliSession& session) {
  if (session.options.args.size() != 1) {
    session.printer.Note("usage: devbench-cli offline-import FILE [--yes]");
    return kExitUsage;
  }
  // Asked only when an SDK version is recorded; --yes answers it.
  if (!session.store.Values().sdk_version.empty() &&
      !session.prompts.Confirm(Tr("检测到当前已安装SDK,是否覆盖安装？"))) {
    session.printer.Result(ResultFailed, Tr("离线安装失败!"));
    return session.prompts.Unanswered() ? kExitNeedsInput : kExitCancelled;
  }
  const std::string installFolder = session.store.Values().install_path;
  const std::filesystem::path package = FileArgument(session.options.args[0]);
  if (const auto problem = CheckImportInput(package, installFolder)) {
    session.printer.Result(ResultFailed, Tr(*problem));
    return kExitUsage;
  }
  TaskLines lines(session.printer);
  // No cancel flag, so Ctrl+C does not stop the import between steps, though the session's abort
  // flag still reaches its transfers and waits.
  const UpdateEnvironment env = session.Environment(lines, nullptr);
  OfflineImportTask task(package, installFolder);
  RunOfflineImport(env, task);
  if (task.result != ResultOk) {
    session.printer.Result(task.result, lines.failText);
    return session.Failed(task.result);
  }
  session.printer.Result(ResultOk, Tr("安装成功!"));
  return kExitOk;
}

}  // namespace devbench::cli
