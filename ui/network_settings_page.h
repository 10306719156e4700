#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace Ui {
class XML_SETTING;
}

namespace devbench {

class CConfigStore;

// Chooses a file to open; the empty text when the user cancels.
using FilePicker = std::function<std::string(QWidget* owner, const std::string& title)>;

// The network page of the settings window: the proxy, the CA file and the request time limit of
// config.ini's [NETWORK] section, which the next request reads, and the team mirror of
// [DOWNLOAD], which the next update asks first. Each is stored when its input is confirmed or the
// window closes; a CA file that is not there, or an address that names no mirror, is refused with
// a message.
class NetworkSettingsPage {
 public:
  // An empty `pickFile` means the desktop's file dialog.
  NetworkSettingsPage(QWidget* dialog, Ui::XML_SETTING& ui, CConfigStore& store,
                      FilePicker pickFile);

  // Takes what is typed and not yet confirmed, as the window closes.
  void Commit();

 private:
  void OnProxyEdited();
  void OnCaFileEdited();
  void OnTimeoutEdited();
  void OnMirrorEdited();
  void ChooseCaFile();

  QWidget* dialog_;
  Ui::XML_SETTING& ui_;
  CConfigStore& store_;
  FilePicker pickFile_;
};

}  // namespace devbench
