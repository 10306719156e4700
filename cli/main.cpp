// devbench-cli: the engine of devbench from a terminal, for build machines and scripts. It uses
// the same configuration, log and folders as the tray program and prints the same lines.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/http_request.h"
#include "account/version_text.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "config/config_store.h"
#include "core/crash_guard.h"
#include "core/log.h"
#include "core/shared_folders.h"
#include "core/translator.h"
#include "platform/command_line.h"
#include "platform/console_text.h"
#include "update/copy_journal.h"

namespace {

using namespace devbench;
using namespace devbench::cli;

// One row of the command table: the name matched against the first plain word, the function that
// runs the command, and the usage and help text that PrintHelp lays out.
struct Command {
  const char* name;
  int (*run)(CliSession&);
  const char* usage;
  const char* help;
};

// Lookup in main takes the first row whose name matches, so both mirror rows run RunMirror; they
// differ only in their help text, and help on mirror prints both.
const Command kCommands[] = {
    {"login", RunLogin, "login USER",
     "Signs in; the password is read from the terminal without echo, or from standard input."},
    {"logout", RunLogout, "logout", "Forgets the stored tokens."},
    {"whoami", RunWhoami, "whoami", "Shows the signed-in developer and identifier."},
    {"check", RunCheck, "check [--sdk-version V]",
     "Asks the update service for a new build; V is the version a first installation asks about."},
    {"update", RunUpdate, "update [--sdk-version V] [--dry-run]",
     "Checks, then installs the offered build. Ctrl+C stops it between steps; a second Ctrl+C "
     "aborts a download, or stops waiting for a program the update runs, at once. --dry-run "
     "only says what the update would fetch, replace, add, remove and run, and changes nothing "
     "(not even an interrupted update is undone)."},
    {"offline-download", RunOfflineDownload, "offline-download FILE",
     "Downloads the offline package into FILE and verifies it. Ctrl+C abandons it."},
    {"offline-import", RunOfflineImport, "offline-import FILE [--yes]",
     "Installs an offline package; --yes answers the overwrite question."},
    {"verify", RunVerify, "verify",
     "Checks every installed file against the installed manifest's digests and lists files no "
     "entry names; exit 11 when something is damaged."},
    {"repair", RunRepair, "repair [--yes] [--update] [--from FILE]",
     "Verifies, then fetches only the damaged files again, from the update service or from the "
     "offline package FILE; --update installs the offered build when it is another one. Ctrl+C "
     "as in update."},
    {"offline-verify", RunOfflineVerify, "offline-verify FILE",
     "Checks an offline package where it lies (archive, entry names, every digest); exit 11 "
     "when it would not import cleanly."},
    {"status", RunStatus, "status",
     "Shows the installed build and the previous build kept beside it, with its size."},
    {"rollback", RunRollback, "rollback [--yes]",
     "Goes back to the previous build; run again, it goes forward again. --yes answers the "
     "question. Ctrl+C cannot stop it once it runs."},
    {"config", RunConfig, "config get [KEY] | config set KEY VALUE",
     "Reads or changes config.ini, the file devbench uses."},
    {"mirror", RunMirror, "mirror sync DIR [--keep N]",
     "Fetches the newest build into the team mirror DIR, which any web server or file share can "
     "serve ([DOWNLOAD] mirror_url): only files whose digest it lacks, each under its digest. "
     "Keeps the files of the newest N builds (2), removing the others once the new one is "
     "complete; --sdk-version V asks about another version line than 2.0.0.0. Ctrl+C stops "
     "it; the next sync continues."},
    {"mirror", RunMirror, "mirror status DIR | mirror verify DIR",
     "Lists the mirror's builds, files and bytes; checks every file against its digest (exit 11 "
     "when one is damaged)."},
};

// Printed after the command list; rollback gives some codes a meaning of its own, listed
// separately.
const char* kExitCodes =
    "exit codes: 0 success, 1 failure, 2 usage, 3 network, 4 account, 5 service answer,\n"
    "            6 download or digest, 7 installation or a file we write, 8 cancelled, 9 input\n"
    "            needed but no terminal, 10 (check, repair) a new build is offered,\n"
    "            11 (verify, offline-verify, mirror verify) the installation, the package or\n"
    "            the mirror is damaged\n"
    "rollback:   1 no previous build kept or another update running, 6 the kept build is\n"
    "            damaged (the files are listed), 7 installing it failed (the copy is undone)\n";

// With a command, only the rows of that name are printed (both rows for mirror); with null, every
// row is printed.
void PrintHelp(const Command* only) {
  std::printf("usage: devbench-cli [--json] COMMAND ...\n\n");
  for (const Command& c : kCommands) {
    if (only && std::string_view(only->name) != c.name) continue;
    // The usage column is padded to 42 characters so that the help texts line up.
    std::printf("  %-42s %s\n", c.usage, c.help);
  }
  std::printf(
      "\n  --json     one JSON object per line: {\"type\":\"step\"|\"progress\"|\"info\"|"
      "\"result\", \"text\":...}\n  --version  the version, its commit, libcurl and OpenSSL\n\n%s",
      kExitCodes);
}

// Options may stand anywhere among the words; returns false, after a message on standard error,
// only for an unknown word that starts with two dashes.
bool ParseOptions(const std::vector<std::string>& words, CliOptions& options) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A value-taking option given as the last word has no value; it then fails every value branch
    // and is reported as an unknown option.
    const bool hasValue = i + 1 < words.size();
    if (word == "--json") {
      options.json = true;
    } else if (word == "--yes") {
      options.yes = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--sdk-version" && hasValue) {
      options.sdkVersion = words[++i];
    } else if (word == "--keep" && hasValue) {
      const std::string& count = words[++i];
      // At most four digits keeps stoi within int; anything else, a sign or an empty word
      // included, becomes 0, which RunMirror rejects as below 1. Example: "--keep 3" gives 3,
      // while "--keep -1" and "--keep 12345" both give 0.
      const bool digits = !count.empty() && count.size() <= 4 &&
                          count.find_first_not_of("0123456789") == std::string::npos;
      options.keep = digits ? std::stoi(count) : 0;
    } else if (word == "--from" && hasValue) {
      options.from = words[++i];
    } else if (word == "--update") {
      options.update = true;
    } else if (word == "--dry-run") {
      options.dryRun = true;
    } else if (word.starts_with("--")) {
      platform::WriteStandardText(platform::StandardStream::kError,
                                  "unknown option " + word + "\n");
      return false;
    } else if (options.command.empty()) {
      options.command = word;
    } else {
      options.args.push_back(word);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  // A bad command line ends the program here, before the log or the configuration is touched.
  if (!ParseOptions(platform::CommandLineArguments(argc, argv), options)) return kExitUsage;
  // --version is checked before help and before the command lookup, so it needs no command.
  if (options.version) {
    platform::WriteStandardText(platform::StandardStream::kOutput, VersionText("devbench-cli"));
    return kExitOk;
  }
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    // Keeps the first match; later rows with the same name are never chosen.
    if (!command && options.command == c.name) command = &c;
  }
  // Help on a known command prints its rows and exits 0; a missing or unknown command prints the
  // whole table, and exits 0 only when --help was given, otherwise with the usage code.
  if (options.help || !command) {
    PrintHelp(command);
    return options.help ? kExitOk : kExitUsage;
  }

  // With administrator rights nothing is read or written in shared folders others could have
  // made or changed, the log included; only the language of the text comes from config.ini.
  if (const std::optional<std::filesystem::path> refused = GuardSharedFolders()) {
    // Only the language is read from config.ini, so that the refusal below is shown translated.
    InstallTranslator(CConfigStore::StoredLanguage(CConfigStore::DefaultConfigFile()));
    platform::WriteStandardText(platform::StandardStream::kError,
                                "devbench-cli: " + RefusedSharedFolderText(*refused) + "\n");
    return kExitFailed;
  }
  // The log is opened only after the guard has passed, since the comment above counts it among the
  // files in shared folders.
  InitLog();
  // A crash leaves a report beside config.ini, as it does for the tray program.
  const CCrashGuard crashGuard;
  // Done once, before any command can make a request.
  InitHttpOnce();
  CConfigStore& store = CConfigStore::Instance();
  // From here on the language comes from the loaded configuration, not from the stored-language
  // lookup used on refusal.
  InstallTranslator(store.Values().language_index);
  // An update, import or rollback that was killed half-way is undone before any command runs;
  // a preview changes nothing, and leaves that to the next command that does.
  if (!options.dryRun) RecoverInstallationAtStart(store);
  // Installed before the session is built, so from here Ctrl+C only sets flags; a task may swap in
  // its own handler and then restore this one.
  HandleInterrupts();
  CliSession session(options, store);
  // The command's exit code becomes the process's; the session is destroyed before returning,
  // which detaches the prompts from the store.
  const int code = command->run(session);
  return code;
}
