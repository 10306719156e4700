#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "account/cloud_account.h"
#include "cli/cli_printer.h"
#include "cli/terminal_prompts.h"
#include "config/config_store.h"
#include "update/update_environment.h"

namespace devbench::cli {

struct CliOptions {
  std::string command;
  std::vector<std::string> args;  // the words after the sub-command that are not options
  bool json = false;
  bool yes = false;
  bool help = false;
  std::string sdkVersion;  // the version a first installation asks about
};

// What every sub-command works with: the same configuration, log and folders as devbench.
struct CliSession {
  CliSession(const CliOptions& options, CConfigStore& store)
      : options(options),
        printer(options.json),
        store(store),
        prompts(printer, options.yes),
        account(store) {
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

// Set by Ctrl+C: the update stops between steps, a download is abandoned.
std::atomic<bool>& InterruptFlag();
// From now on Ctrl+C sets the flag instead of ending the program.
void HandleInterrupts();

int RunLogin(CliSession& session);
int RunLogout(CliSession& session);
int RunWhoami(CliSession& session);
int RunCheck(CliSession& session);
int RunUpdate(CliSession& session);
int RunConfig(CliSession& session);
int RunOfflineDownload(CliSession& session);
int RunOfflineImport(CliSession& session);
int RunRollback(CliSession& session);
int RunStatus(CliSession& session);

}  // namespace devbench::cli
