/*
 * Tests the install-path dialog in four areas: how InstallFolderBelow turns a parent into its
 * tarnvale/sdk folder, how the dialog's OK, Cancel, Close and Browse buttons behave, the tips
 * shown for unusable input, and GuiPrompts::AskInstallPath called from a worker thread and from
 * the GUI thread. The fixture points DEVBENCH_PROGRAM_FILES at a temporary folder, so the proposed
 * folder and anything that accepting it creates stay inside that folder. Modal runs are answered
 * by callbacks given to test::AnswerModalDialog, which click a button. Other tests build
 * CDlgSetInstallPath directly and click its buttons.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/translator.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/modal_answer.h"
#include "ui/find_control.h"
#include "ui/gui_prompts.h"
#include "ui/install_path_dialog.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

// Each result is normalised and ends in a separator. Repeated slashes collapse and ".." is
// resolved, so "/data/x/../y" gives "/data/y/tarnvale/sdk/". An empty parent gives the same result
// as "/".
TEST(InstallFolderBelowTest, AppendsOneSdkFolderBelowTheParent) {
  struct Case {
    const char* parent;
    const char* folder;
  } cases[] = {
      {"/data", "/data/tarnvale/sdk/"},          {"/data/", "/data/tarnvale/sdk/"},
      {"/data//", "/data/tarnvale/sdk/"},        {"/", "/tarnvale/sdk/"},
      {"/data/x/../y", "/data/y/tarnvale/sdk/"}, {"", "/tarnvale/sdk/"},
  };
  // The parent is streamed on failure so that a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(InstallFolderBelow(c.parent), c.folder) << c.parent;
}

// Program files in a temporary folder, so that accepting the proposal creates folders there.
class InstallPathDialogTest : public ::testing::Test {
 protected:
  // Translator index 0 matches the tip and title texts that the tests compare against. The
  // variable is overwritten (third argument 1) so that a value from the shell cannot move the
  // proposal outside temp_.
  InstallPathDialogTest() {
    InstallTranslator(0);
    setenv("DEVBENCH_PROGRAM_FILES", (temp_ / "programs").c_str(), 1);
  }
  // Unset on teardown so that a later test does not inherit this test's program-files folder.
  ~InstallPathDialogTest() override { unsetenv("DEVBENCH_PROGRAM_FILES"); }

  static QLineEdit* Path(QWidget& dialog) {
    return FindControlAs<QLineEdit>(&dialog, "edit_path", "edit");
  }
  static void Click(QWidget& dialog, const char* name) {
    FindControlAs<QPushButton>(&dialog, name, "imgbtn")->click();
  }
  static std::string Tip(QWidget& dialog) {
    return FromQ(FindControlAs<QLabel>(&dialog, "txt_tip", "text")->text());
  }

  // The constructor body can use temp_ because members are initialised before the body runs.
  test::TempDir temp_;
};

// The expected proposal is the program-files folder plus tarnvale/sdk with a trailing slash. The
// read-only check shows the user cannot type into the path.
TEST_F(InstallPathDialogTest, AcceptingTheProposalCreatesTheFolderAndReturnsIt) {
  const std::string proposed = (temp_ / "programs" / "tarnvale" / "sdk").string() + "/";
  test::AnswerModalDialog([](QWidget& dialog) {
    EXPECT_TRUE(Path(dialog)->isReadOnly());
    Click(dialog, "btn_ok");
  });
  EXPECT_EQ(RunInstallPathDialog(nullptr), proposed);
  EXPECT_TRUE(std::filesystem::is_directory(proposed));
}

// Both closers run against the same fixture, so the final check covers both: neither may leave a
// tarnvale folder behind.
TEST_F(InstallPathDialogTest, CancelAndCloseReturnNothingAndCreateNothing) {
  for (const char* closer : {"btn_cancel", "btn_close"}) {
    test::AnswerModalDialog([closer](QWidget& dialog) { Click(dialog, closer); });
    EXPECT_EQ(RunInstallPathDialog(nullptr), std::nullopt) << closer;
  }
  EXPECT_FALSE(std::filesystem::exists(temp_ / "programs" / "tarnvale"));
}

// A picker callback replaces the real folder chooser. It checks the title it receives and returns
// whatever answer holds at that moment. Because answer is captured by reference, clearing it
// changes the result of the second click.
TEST_F(InstallPathDialogTest, BrowsingReplacesThePathUnlessThePickerWasCancelled) {
  std::string answer = (temp_ / "chosen").string() + "/";
  CDlgSetInstallPath dialog(nullptr, [&answer](QWidget*, const std::string& title) {
    EXPECT_EQ(title, "请选择安装目录");
    return answer;
  });
  Click(dialog, "btn_browser");
  // The picked parent receives the same tarnvale/sdk suffix that InstallFolderBelow adds.
  const std::string chosen = (temp_ / "chosen" / "tarnvale" / "sdk").string() + "/";
  EXPECT_EQ(dialog.Folder(), chosen);

  // An empty string from the picker is what a cancelled picker returns.
  answer.clear();
  Click(dialog, "btn_browser");
  EXPECT_EQ(dialog.Folder(), chosen) << "a cancelled picker changes nothing";
}

// A regular file stands where the parent folder would be, so the folder below it cannot be
// created. In both cases OK must leave the dialog visible and put the reason in the tip.
TEST_F(InstallPathDialogTest, AFolderThatCannotBeMadeOrIsEmptyKeepsTheDialogOpen) {
  test::WriteFileBytes(temp_ / "file", "not a folder");
  struct Case {
    std::string parent;
    const char* tip;
  } cases[] = {
      {(temp_ / "file").string(), "选择的目录不存在"},
      {"", "请输入安装目录"},
  };
  for (const Case& c : cases) {
    CDlgSetInstallPath dialog(nullptr);
    dialog.show();
    // An empty parent leaves the edit truly empty, rather than holding "/tarnvale/sdk/", which
    // InstallFolderBelow would give for "".
    Path(dialog)->setText(c.parent.empty() ? QString() : ToQ(InstallFolderBelow(c.parent)));
    Click(dialog, "btn_ok");
    EXPECT_EQ(Tip(dialog), c.tip) << c.parent;
    EXPECT_TRUE(dialog.isVisible()) << c.parent;
  }
}

// The worker's call must be forwarded to the GUI thread, and the worker must block until the
// dialog has been answered.
TEST_F(InstallPathDialogTest, AWorkerAsksThroughTheGuiThreadAndWaitsForTheAnswer) {
  CConfigStore store(temp_ / "config.ini");
  CloudAccount account(store);
  GuiPrompts prompts(account);
  std::optional<std::string> answer;
  std::atomic<bool> answered = false;
  bool waitedForTheDialog = false;
  // The dialog runs its own loop inside the queued call: it is answered from a timer in there.
  QTimer clicker;
  // The timer clicks only once a modal widget exists. Reading !answered at that moment shows the
  // worker had not yet returned while the dialog was open.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      waitedForTheDialog = !answered;
      Click(*dialog, "btn_ok");
    }
  });
  clicker.start(10);
  std::thread worker([&] {
    answer = prompts.AskInstallPath();
    answered = true;
  });
  while (!answered) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  worker.join();
  clicker.stop();
  EXPECT_TRUE(waitedForTheDialog) << "the worker waits while the dialog is open";
  EXPECT_EQ(answer, (temp_ / "programs" / "tarnvale" / "sdk").string() + "/");

  // Asked on the GUI thread itself, the dialog runs directly instead of waiting on itself.
  test::AnswerModalDialog([](QWidget& dialog) { Click(dialog, "btn_cancel"); });
  EXPECT_EQ(prompts.AskInstallPath(), std::nullopt);
}

}  // namespace
}  // namespace devbench
