/*
 * Puts the engine's questions to the person at the terminal, with sign-in helpers. Every question
 * first checks whether standard input is a terminal. Without one it marks the prompts unanswered
 * and prints the command to use instead, so the caller can choose its exit code. AskLogin gathers
 * a name and password, then hands over to SignInAndStore. That function checks the input, signs
 * in, confirms a change of developer, and stores and saves the identity.
 */
#include "cli/terminal_prompts.h"

#include "account/sign_in.h"
#include "core/translator.h"
#include "platform/folders.h"
#include "platform/terminal.h"

namespace devbench::cli {

std::optional<std::string> TerminalPrompts::AskInstallPath() {
  // The proposal ends in a slash and is both shown as the default and returned for an empty
  // answer.
  const std::string proposal = (platform::ProgramFilesFolder() / "tarnvale" / "sdk").string() + "/";
  if (!platform::StdinIsTerminal()) {
    unanswered_ = true;
    printer_.Note(
        "No installation folder is configured; set one with: devbench-cli config set "
        "install_path " +
        proposal);
    return std::nullopt;
  }
  printer_.Note(Tr("请选择安装路径") + " [" + proposal + "]: ");
  const std::optional<std::string> line = platform::ReadInputLine();
  // A failed read, such as end of input, returns nothing without marking the prompts unanswered,
  // so it counts as cancelled.
  if (!line) return std::nullopt;
  return line->empty() ? proposal : *line;
}

std::optional<DeveloperIdentity> TerminalPrompts::AskLogin(const std::string& loginName) {
  // A missing account is treated like a missing terminal: the user is told to run the login
  // command.
  if (!platform::StdinIsTerminal() || !account_) {
    unanswered_ = true;
    printer_.Note("The sign-in has expired; sign in again with: devbench-cli login " +
                  (loginName.empty() ? std::string("NAME") : loginName));
    return std::nullopt;
  }
  std::string name = loginName;
  if (name.empty()) {
    printer_.Note(Tr("用户名:"));
    // At end of input the name stays empty; CheckLoginInput in SignInAndStore then judges it.
    name = platform::ReadInputLine().value_or("");
  }
  const std::optional<std::string> password = Password(name);
  if (!password) return std::nullopt;
  DeveloperIdentity identity;
  std::string failText;
  if (SignInAndStore(*account_, *this, name, *password, identity, failText) != ResultOk) {
    printer_.Note(failText);
    return std::nullopt;
  }
  return identity;
}

bool TerminalPrompts::Confirm(const std::string& question) {
  // Checked before the terminal, so --yes works in scripts with no terminal attached.
  if (assumeYes_) return true;
  if (!platform::StdinIsTerminal()) {
    unanswered_ = true;
    printer_.Note(question + " (answer with --yes when no terminal is attached)");
    return false;
  }
  printer_.Note(question + " [y/N] ");
  const std::string answer = platform::ReadInputLine().value_or("");
  // Only exact "y", "Y" or "yes" count; "YES", " y" or an empty line mean no.
  return answer == "y" || answer == "Y" || answer == "yes";
}

std::optional<std::string> TerminalPrompts::Password(const std::string& name) {
  // Without a terminal the password is one line read from standard input, so it can be piped in.
  if (!platform::StdinIsTerminal()) return platform::ReadInputLine();
  printer_.Note(Tr("密码:") + " (" + name + ")");
  return platform::ReadSecretLine();
}

ResultCode SignInAndStore(const CloudAccount& account, TerminalPrompts& prompts,
                          const std::string& name, const std::string& password,
                          DeveloperIdentity& identity, std::string& failText) {
  if (const auto problem = CheckLoginInput(name, password)) {
    failText = Tr(*problem);
    return ResultFailed;
  }
  ResultCode result = SignIn(account, name, password, identity);
  // The raw result is delivered before the developer-change question may turn it into success.
  DeliverSignInResult(account.Store(), result);
  if (result == ResultDeveloperChanged &&
      prompts.Confirm(Tr("检测到该账号开发者ID和之前的不一致，是否继续？"))) {
    result = ResultOk;
  }
  if (result != ResultOk) {
    failText = Tr(SignInResultText(result));
    return result;
  }
  account.Store().SetDeveloperIdentity(identity);
  // The identity is already set in memory when the save fails; the caller only gets the file
  // error.
  if (const std::error_code error = account.Store().Save()) {
    failText = account.Store().SaveFailureText(error);
    return ResultFileCreateFailed;
  }
  return ResultOk;
}

}  // namespace devbench::cli
