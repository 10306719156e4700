#pragma once

#include <QWidget>

namespace devbench {

class CConfigStore;

// Saves the configuration right after the user changed it; when config.ini cannot be written,
// tells the user so over `owner`, naming the file and the system's reason. False then.
bool SaveConfigOrTell(QWidget* owner, CConfigStore& store);

}  // namespace devbench
