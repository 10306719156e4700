#pragma once

#include <optional>
#include <string>

#include "config/config_values.h"

namespace devbench {

// Questions a worker has to put to the user. The window layer answers them with modal dialogs
// on the GUI thread while the worker waits; tests and the command line answer them directly.
class Prompts {
 public:
  virtual ~Prompts() = default;

  // The installation folder the user chose, or nullopt when the dialog was closed or cancelled.
  virtual std::optional<std::string> AskInstallPath() = 0;

  // The login dialog, with `loginName` filled in and locked when not empty. The identity the
  // developer signed in with, or nullopt when the dialog was closed or cancelled.
  virtual std::optional<DeveloperIdentity> AskLogin(const std::string& loginName) = 0;
};

}  // namespace devbench
