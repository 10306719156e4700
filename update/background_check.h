#pragma once

#include <filesystem>
#include <string>

#include "account/clock.h"
#include "config/config_store.h"

namespace devbench {

// What one check for a new build that nobody asked for found.
struct BackgroundCheckOutcome {
  enum class Kind {
    Offered,  // the update service offers `version`
    Current,  // the installed build is the newest
    Skipped,  // no check was made, for `reason`
    Failed,   // the check was made and failed, with `reason`
  };
  Kind kind = Kind::Skipped;
  std::string version;
  std::string reason;  // a log text, not shown to the user
};

// The check the tray program makes now and then, on a worker thread. It asks the update service
// as the update page does, but it is silent: nobody is asked anything (a token that cannot be
// renewed without a sign-in skips the check), no session cookie is kept, and no setting changes
// except the tokens of a renewal, which are stored as every renewal stores them. It is skipped
// when nobody is signed in, when no SDK was installed through us, and while an update or an
// import runs (`downloadFolder` names the lock they hold). Each of its requests ends at the
// configured time limit, so a service that answers a byte now and then cannot keep it running
// and hold back every later check. Writes its log line.
BackgroundCheckOutcome RunBackgroundCheck(CConfigStore& store, const Clock& clock,
                                          const std::filesystem::path& downloadFolder);

// The one log line of a check: "后台检查更新：有新版本 2.0.0.1" and the like.
std::string BackgroundCheckLogLine(const BackgroundCheckOutcome& outcome);

}  // namespace devbench
