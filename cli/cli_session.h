#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "account/cloud_account.h"
#include "cli/cli_printer.h"
#include "cli/terminal_prompts.h"
#include "config/config_store.h"
#include "platform/terminal.h"
#include "update/update_environment.h"

namespace devbench::cli {

struct CliOptions {
  std::string command;
  std::vector<std::string> args;  // the words after the sub-command that are not options
  bool json = false;
  bool yes = false;
  bool help = false;
  bool version = false;
  std::string sdkVersion;  // the version a first installation asks about
  std::string from;        // repair: the offline package to take the files from
  bool update = false;     // repair: update when the service offers another build
  bool dryRun = false;     // update: say what would be done, and do nothing
  int keep = 2;            // mirror sync: the builds whose files stay in the mirror
};

// A file or folder named on the command line without a folder ("sdk.zip") is in the working
// directory.
std::filesystem::path FileArgument(const std::string& argument);

// Set by Ctrl+C: the update stops between steps, a download is abandoned.
std::atomic<bool>& InterruptFlag();
// Set when whatever runs is to stop at once: every request of the account and the update service
// watches it, and so does the update's wait for a program it started. Ctrl+C sets it outside the
// update; inside, the second Ctrl+C does.
std::atomic<bool>& AbortFlag();
// From now on Ctrl+C sets the flag instead of ending the program.
void HandleInterrupts();

// What every sub-command works with: the same configuration, log and folders as devbench.
struct CliSession {
  CliSession(const CliOptions& options, CConfigStore& store)
      : options(options),
        printer(options.json, platform::StdoutIsTerminal()),
        store(store),
        prompts(printer, options.yes),
        account(store, LocalClock(), nullptr, nullptr, &AbortFlag()) {
    prompts.SetAccount(&account);
    store.SetPrompts(&prompts);
  }
  ~CliSession() { store.SetPrompts(nullptr); }

  // The exit code for a failure; questions nobody could answer get their own.
  int Failed(ResultCode result) const;
  // Saves the configuration: kExitOk, or the failure printed with config.ini's path and the
  // reason, and its exit code.
  int SaveConfig();

  // What the update and the import work with from a terminal. Without a tray frame there is
  // nothing to end after a self-update hand-over: the updater is started and the command ends.
  UpdateEnvironment Environment(MessageSink& lines, const std::atomic<bool>* cancel);

  const CliOptions& options;
  CliPrinter printer;
  CConfigStore& store;
  TerminalPrompts prompts;
  CloudAccount account;
};

// Runs `work` (an update or a repair) with Ctrl+C handled as an update handles it: the first
// stops it between steps, a second aborts a transfer or a wait for a program at once, and once
// installing has begun it runs to its end.
void WithUpdateInterrupts(UpdateEnvironment& env, const std::function<void()>& work);

int RunLogin(CliSession& session);
int RunLogout(CliSession& session);
int RunWhoami(CliSession& session);
int RunCheck(CliSession& session);
int RunUpdate(CliSession& session);
int RunConfig(CliSession& session);
int RunOfflineDownload(CliSession& session);
int RunOfflineImport(CliSession& session);
int RunVerify(CliSession& session);
int RunRepair(CliSession& session);
int RunOfflineVerify(CliSession& session);
int RunRollback(CliSession& session);
int RunStatus(CliSession& session);
int RunMirror(CliSession& session);

}  // namespace devbench::cli
