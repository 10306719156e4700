#include <string>

#include "cli/cli_session.h"
#include "cli/exit_codes.h"

namespace devbench::cli {

int RunConfig(CliSession& session) {
  const std::vector<std::string>& args = session.options.args;
  const bool get = !args.empty() && args[0] == "get" && args.size() <= 2;
  const bool set = !args.empty() && args[0] == "set" && args.size() == 3;
  if (!get && !set) {
    session.printer.Note("usage: devbench-cli config get [KEY] | config set KEY VALUE");
    return kExitUsage;
  }
  const ConfigValues values = session.store.Values();
  if (get && args.size() == 1) {
    for (const ConfigKey& key : ConfigKeys()) {
      // A listing ends up in terminals, scrollback and bug reports: the tokens sign the developer
      // in and a proxy or mirror address may carry a password, so only a script that asks for
      // one by name gets it.
      const std::string value = ConfigValueText(values, key);
      const bool address = key.name == "proxy" || key.name == "mirror_url";
      const bool secret = key.name == "access_token" || key.name == "refresh_token" ||
                          (address && value.find('@') != std::string::npos);
      session.printer.Info(ConfigKeyPath(key) + "=" +
                           (secret && !value.empty() ? "<hidden>" : value));
    }
    return kExitOk;
  }
  const ConfigKey* key = FindConfigKey(args[1]);
  if (!key) {
    session.printer.Note("unknown key " + args[1] + "; devbench-cli config get lists them");
    return kExitUsage;
  }
  if (get) {
    session.printer.Info(ConfigValueText(values, *key));
    return kExitOk;
  }
  session.store.Modify([&](ConfigValues& v) { SetConfigValueText(v, *key, args[2]); });
  if (const int code = session.SaveConfig(); code != kExitOk || key->name != "bBootAutoStart") {
    return code;
  }
  // Starting with the system is a machine-wide entry, written like the settings window does.
  if (const int error = session.store.ApplyAutoStart(); error != 0) {
    session.printer.Note("the autostart entry could not be written (error " +
                         std::to_string(error) + "); it needs administrator rights");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace devbench::cli
