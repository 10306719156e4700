/*
 * Account commands of the command-line tool, each working on the shared session: login signs in
 * with a prompted password and stores the identity, logout clears the stored name and tokens and
 * saves, and whoami reads the stored values.
 */
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"

namespace devbench::cli {

int RunLogin(CliSession& session) {
  if (session.options.args.size() != 1) {
    session.printer.Note(
        "usage: devbench-cli login USER   (the password is read from the terminal, "
        "or from standard input when that is no terminal)");
    return kExitUsage;
  }
  const std::string& name = session.options.args[0];
  const std::optional<std::string> password = session.prompts.Password(name);
  DeveloperIdentity identity;
  std::string failText;
  // A prompt that yields nothing signs in with an empty password instead of ending here.
  const ResultCode result = SignInAndStore(session.account, session.prompts, name,
                                           password.value_or(""), identity, failText);
  if (result != ResultOk) {
    session.printer.Result(result, failText);
    return session.Failed(result);
  }
  session.printer.Result(ResultOk, identity.name + " " + Tr("开发者ID:") + identity.id);
  return kExitOk;
}

int RunLogout(CliSession& session) {
  // The developer identifier stays: it names the developer the installed SDK was built for.
  session.store.Modify([](ConfigValues& v) {
    v.deveoper_name.clear();
    v.access_token.clear();
    v.refresh_token.clear();
    v.access_token_end_time = 0;
  });
  // A failed save ends with the session's code, printing no success.
  if (const int code = session.SaveConfig(); code != kExitOk) return code;
  session.printer.Result(ResultOk, "");
  return kExitOk;
}

int RunWhoami(CliSession& session) {
  const ConfigValues v = session.store.Values();
  // Only an empty access token counts as signed out; its end time is not checked.
  if (v.access_token.empty()) {
    session.printer.Result(ResultTokenInvalid, "not signed in");
    return kExitAccount;
  }
  session.printer.Result(ResultOk, v.deveoper_name + " " + Tr("开发者ID:") + v.developer_id);
  return kExitOk;
}

}  // namespace devbench::cli
