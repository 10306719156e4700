#pragma once

#include "account/cloud_account.h"
#include "cli/cli_printer.h"
#include "config/prompts.h"

namespace devbench::cli {

// Puts the engine's questions to the person at the terminal. Without a terminal nothing can be
// asked: the question fails and `Unanswered()` tells the command to say so.
class TerminalPrompts : public Prompts {
 public:
  TerminalPrompts(CliPrinter& printer, bool assumeYes) : printer_(printer), assumeYes_(assumeYes) {}

  void SetAccount(const CloudAccount* account) { account_ = account; }

  std::optional<std::string> AskInstallPath() override;
  std::optional<DeveloperIdentity> AskLogin(const std::string& loginName) override;

  // A yes/no question; --yes answers it, no terminal means no.
  bool Confirm(const std::string& question);
  // The password for `name`, from the terminal without echo, or one line of standard input.
  std::optional<std::string> Password(const std::string& name);

  bool Unanswered() const { return unanswered_; }

 private:
  CliPrinter& printer_;
  const CloudAccount* account_ = nullptr;
  bool assumeYes_;
  bool unanswered_ = false;
};

// Signs in with name and password and asks about a change of developer, as the login dialog
// does. On success the identity is stored and saved; otherwise `failText` says why.
ResultCode SignInAndStore(const CloudAccount& account, TerminalPrompts& prompts,
                          const std::string& name, const std::string& password,
                          DeveloperIdentity& identity, std::string& failText);

}  // namespace devbench::cli
