#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "update/update_context.h"

namespace devbench {

// What the update steps work with besides their context.
struct UpdateEnvironment {
  CConfigStore& store;
  const CloudAccount& account;
  MessageSink& window;           // the update log: step lines, progress lines, the final result
  MessageSink* frame = nullptr;  // told to end the program after a self-update hand-over
  const std::atomic<bool>* cancel = nullptr;    // read between steps and before each file
  std::filesystem::path downloadFolder;         // where fetched files wait until they are copied
  std::filesystem::path cookieFile;             // the update service's session, kept by the check
  std::function<void()> releaseSingleInstance;  // lets the updated program start at once
  // Set to abort a request or transfer at once (Ctrl+C at the terminal; during the update the
  // second one): the check or the update then ends as a cancelled one. Only the requests read
  // it, and all of them come before anything is installed.
  const std::atomic<bool>* abortTransfer = nullptr;
  // Set to stop waiting for a program the update runs (uninstaller, marked files, setup): the
  // program goes on running on its own and the update goes on as if it had ended.
  const std::atomic<bool>* abandonWait = nullptr;
  // The update sets it when it begins installing; from then on it runs to its end.
  std::atomic<bool>* installing = nullptr;

  bool Cancelled() const { return cancel && cancel->load(); }
  bool TransferAborted() const { return abortTransfer && abortTransfer->load(); }
};

// The download folder below the machine-wide application data, and the session cookie file.
std::filesystem::path DefaultDownloadFolder();
std::filesystem::path DefaultUpdateCookieFile();

// The access token for a request to the update service; when none can be had, `failText` says
// so (or that the update was cancelled, when a renewal was abandoned) and the result is the
// sign-in's.
ResultCode UpdateServiceToken(const UpdateEnvironment& env, std::string& token,
                              std::string& failText);

// The end of an update that was asked to stop: "更新已取消", ResultFailed.
ResultCode CancelledUpdate(UpdateContext& context);

// Saves the configuration after a step changed it; a failure becomes the step's, with the text
// naming config.ini and the reason.
ResultCode SaveConfiguration(const UpdateEnvironment& env, UpdateContext& context);

// Stores the translated step line in the context and shows it in the update log.
void ReportStep(const UpdateEnvironment& env, UpdateContext& context, const std::string& source);
// The same for a line that is already formatted and translated; `count` places a line about one
// file of many among them.
void SendStepText(const UpdateEnvironment& env, UpdateContext& context, std::string text,
                  const ProgressCount& count = {});

}  // namespace devbench
