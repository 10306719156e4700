/*
 * Shared setup for main-window tests. RecordingLauncher and ScriptedActions write down what the
 * window would start, open or show, and answer with scripted values. MainWindowFixture builds
 * CDlgMain over a configuration in a temporary folder and wires these recorders into
 * MainWindowServices. Tests set admin_, the actions_ answers, launcher_.startResult or the stored
 * values first and then call MakeWindow, because the window receives its services when it is
 * constructed. Message boxes are recorded as "caption|text" and answered with OK, and each
 * elevated restart is recorded by its parameters.
 */
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/translator.h"
#include "tests/support/temp_dir.h"
#include "ui/find_control.h"
#include "ui/main_window.h"
#include "ui/main_window_actions.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/tool_launcher.h"

namespace devbench::test {

// Writes down every start instead of starting anything.
class RecordingLauncher : public ToolLauncher {
 public:
  // Each call becomes one line, "program <path> <params>". With empty params the line ends in a
  // space, and the expected strings in the tests include that space.
  platform::ToolStart StartProgram(const std::filesystem::path& program,
                                   const std::string& params) override {
    calls.push_back("program " + program.string() + " " + params);
    return startResult;
  }
  void Open(const std::string& target) override { calls.push_back("open " + target); }
  void ShowFolder(const std::filesystem::path& folder) override {
    calls.push_back("folder " + folder.string());
  }
  void ShowItem(const std::filesystem::path& file) override {
    calls.push_back("item " + file.string());
  }
  std::vector<std::string> calls;
  // What every StartProgram returns. Tests set kNeedsWine to check how the window explains a
  // failed start.
  platform::ToolStart startResult = platform::ToolStart::kStarted;
};

// Dialogs that answer what the test scripted and write down that they ran.
class ScriptedActions : public MainWindowActions {
 public:
  // Returns the scripted login; an empty optional acts as a cancelled sign-in.
  std::optional<DeveloperIdentity> RunLoginDialog(QWidget*) override {
    opened.push_back("login");
    return login;
  }
  void RunSettingsDialog(QWidget*) override { opened.push_back("settings"); }
  void RunOfflineDownloadDialog(QWidget*) override { opened.push_back("download"); }
  void RunOfflineImportDialog(QWidget*) override { opened.push_back("import"); }
  // The gates tests use 1 for the login choice, 2 for import and 0 for neither.
  int RunGuideDialog(QWidget*) override {
    opened.push_back("guide");
    return guide;
  }
  std::optional<DeveloperIdentity> login;
  int guide = 0;
  std::vector<std::string> opened;
};

// A configuration in a temporary folder, an installation folder to point it at, recorders for
// what the window starts, opens, asks and restarts, and message boxes answered with OK.
class MainWindowFixture : public ::testing::Test {
 protected:
  // store_ is initialised from temp_, which is declared before it and so already exists at that
  // point.
  MainWindowFixture() : store_(temp_ / "config" / "config.ini") {
    SetMessageBoxHook([this](CMessageBox& box) {
      messages_.push_back(FromQ(box.Caption()) + "|" + FromQ(box.Text()));
      FindControlAs<QPushButton>(&box, "btn_ok", "imgbtn")->click();
    });
  }
  // The hook captures this, so it is cleared. The translator goes back to index 0 because some
  // tests switch to index 1.
  ~MainWindowFixture() override {
    SetMessageBoxHook({});
    InstallTranslator(0);
  }

  std::filesystem::path Install() const { return temp_ / "sdk"; }

  void AddFile(const std::filesystem::path& relative, const std::string& bytes = "") {
    WriteFileBytes(temp_ / relative, bytes);
  }
  void AddFolder(const std::filesystem::path& relative) {
    std::filesystem::create_directories(temp_ / relative);
  }

  void Configure(const std::function<void(ConfigValues&)>& change) { store_.Modify(change); }

  std::unique_ptr<CDlgMain> MakeWindow() {
    MainWindowServices services;
    services.store = &store_;
    // Both callbacks read or write the fixture each time they are called, so restarts_ and admin_
    // stay live after MakeWindow.
    services.restartElevated = [this](const std::string& params) { restarts_.push_back(params); };
    services.actions = &actions_;
    services.launcher = &launcher_;
    services.isRunningAsAdmin = [this] { return admin_; };
    return std::make_unique<CDlgMain>(std::move(services));
  }

  // A missing control fails the current test with its name, but the function still returns null,
  // so callers check the result before using it.
  template <class T = QWidget>
  static T* Control(CDlgMain& window, const char* name, const char* kind) {
    T* control = FindControlAs<T>(&window, name, kind);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // Reads the generic "text" property, so the same call serves labels, buttons and links. A
  // missing control gives an empty string.
  static QString Text(CDlgMain& window, const char* name, const char* kind) {
    auto* control = FindControl(&window, name, kind);
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr ? control->property("text").toString() : QString();
  }

  TempDir temp_;
  CConfigStore store_;
  RecordingLauncher launcher_;
  ScriptedActions actions_;
  // Defaults to administrator, so only tests about rights need to change it.
  bool admin_ = true;
  std::vector<std::string> restarts_;
  std::vector<std::string> messages_;
};

}  // namespace devbench::test
