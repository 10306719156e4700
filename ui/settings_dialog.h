#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "ui/network_settings_page.h"

namespace Ui {
class XML_SETTING;
}

namespace devbench {

class CConfigStore;

// What the settings dialog cannot do itself.
struct SettingsHooks {
  // Registers openToolHotKey in place of the old hot key (and saves the configuration).
  // Returns the save's result, which the dialog reports.
  std::function<std::error_code()> registerHotKey;
  // Starts the program again with administrator rights and ends this process, or says why it
  // cannot and returns.
  std::function<void(const std::string& params)> restartElevated;
  // The administrator check; empty means platform::IsRunningAsAdmin.
  std::function<bool()> isRunningAsAdmin;
  // Chooses the CA file; empty means the desktop's file dialog.
  FilePicker pickFile;
};

// The hot key as the hot-key text's numbers (Windows key code, modifier flags) and back as a key
// combination for the input. A key without a code gives 0 as its key.
std::uint32_t HotKeyFromSequence(const QKeySequence& sequence);
QKeySequence SequenceFromHotKey(std::uint32_t hotKey);

// The settings window (layout XML_SETTING): language, starting with the system, the background
// check for a new build, the download speed limit, the network (NetworkSettingsPage), the hot key
// that opens the tools, and the program's version. Ends with 2 when closed.
class CDlgSetting : public QDialog {
  Q_OBJECT
 public:
  CDlgSetting(QWidget* owner, CConfigStore& store, SettingsHooks hooks);
  ~CDlgSetting() override;

  void reject() override;

 private:
  void OnLanguageChanged(int index);
  void OnAutoStartToggled(bool ticked);
  void OnBackgroundCheckToggled(bool ticked);
  void OnMaxKbpsEdited();
  void OnHotKeySet();
  bool IsAdmin() const;

  CConfigStore& store_;
  SettingsHooks hooks_;
  std::unique_ptr<Ui::XML_SETTING> ui_;
  std::unique_ptr<NetworkSettingsPage> network_;
};

// Runs the settings window modally over `owner`.
void RunSettingsDialog(QWidget* owner, CConfigStore& store, const SettingsHooks& hooks);

}  // namespace devbench
