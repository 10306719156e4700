#pragma once

#include <QWidget>
#include <system_error>

namespace devbench {

class CConfigStore;

// Saves the configuration right after the user changed it; when config.ini cannot be written,
// tells the user so over `owner`, naming the file and the system's reason. False then.
bool SaveConfigOrTell(QWidget* owner, CConfigStore& store);

// The same telling, for a save that someone else made and whose result is `error`.
bool TellIfSaveFailed(QWidget* owner, const CConfigStore& store, const std::error_code& error);

}  // namespace devbench
