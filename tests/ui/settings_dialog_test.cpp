/*
 * Tests the settings dialog against a configuration file in a temporary folder. Each control opens
 * with the stored value, and each change reaches the disk either at once or when it is confirmed
 * or the window closes. Message boxes are answered by clicking the button named in answer_. The
 * hooks record hot-key registrations, elevated restarts and file picks instead of performing them.
 * The first two tests check that a key sequence, the stored hot-key text and the packed hot key
 * convert into one another without loss.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/hot_key_text.h"
#include "core/translator.h"
#include "tests/support/temp_dir.h"
#include "ui/find_control.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/settings_dialog.h"

namespace devbench {
namespace {

TEST(HotKeySequenceTest, KeysSurviveTheTripThroughTheStoredText) {
  struct Case {
    QKeySequence sequence;
    const char* text;
  } cases[] = {
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), "Ctrl+Shift+F12"},
      {QKeySequence(Qt::ALT | Qt::Key_B), "Alt+B"},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_End), "Ctrl+Alt+End"},
      {QKeySequence(Qt::ALT | Qt::Key_7), "Alt+7"},
      {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), "Num +"},
  };
  for (const Case& c : cases) {
    // The packed hot key holds the modifiers in its upper 16 bits and the key in its lower 16;
    // both halves are split off here to format the text.
    const std::uint32_t hotKey = HotKeyFromSequence(c.sequence);
    const std::string text = FormatHotKeyText(static_cast<std::uint16_t>(hotKey >> 16),
                                              static_cast<std::uint16_t>(hotKey & 0xFFFF));
    EXPECT_EQ(text, c.text);
    // The text must parse back to the same packed value, and that value must give back the
    // original sequence.
    EXPECT_EQ(ParseHotKeyText(text), hotKey) << c.text;
    EXPECT_EQ(SequenceFromHotKey(hotKey), c.sequence) << c.text;
  }
}

// Every punctuation key the stored text can name: from the key press to the text, back through
// the parser to the same hot key, and on to the X key that is grabbed.
TEST(HotKeySequenceTest, PunctuationKeysReachTheirGrab) {
  struct Case {
    QKeySequence sequence;
    const char* text;
    std::uint32_t keysym;  // the character's own code, as X names these keys
  } cases[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Comma), "Ctrl+,", ','},
      {QKeySequence(Qt::ALT | Qt::Key_Semicolon), "Alt+;", ';'},
      {QKeySequence(Qt::ALT | Qt::Key_Equal), "Alt+=", '='},
      {QKeySequence(Qt::ALT | Qt::Key_Minus), "Alt+-", '-'},
      {QKeySequence(Qt::ALT | Qt::Key_Period), "Alt+.", '.'},
      {QKeySequence(Qt::ALT | Qt::Key_Slash), "Alt+/", '/'},
      {QKeySequence(Qt::ALT | Qt::Key_QuoteLeft), "Alt+`", '`'},
      {QKeySequence(Qt::ALT | Qt::Key_BracketLeft), "Alt+[", '['},
      {QKeySequence(Qt::ALT | Qt::Key_Backslash), "Alt+\\", '\\'},
      {QKeySequence(Qt::ALT | Qt::Key_BracketRight), "Alt+]", ']'},
      {QKeySequence(Qt::ALT | Qt::Key_Apostrophe), "Alt+'", '\''},
      // With Shift held the key press names the shifted symbol of the same key.
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Less), "Ctrl+Shift+,", ','},
      {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Question), "Shift+Alt+/", '/'},
  };
  for (const Case& c : cases) {
    // The key half is what reaches the grab, so the X keysym is taken from it alone, without the
    // modifiers.
    const std::uint32_t hotKey = HotKeyFromSequence(c.sequence);
    const auto key = static_cast<std::uint16_t>(hotKey & 0xFFFF);
    const std::string text = FormatHotKeyText(static_cast<std::uint16_t>(hotKey >> 16), key);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ParseHotKeyText(text), hotKey) << c.text;
    EXPECT_EQ(VirtualKeyToKeysym(key), c.keysym) << c.text;
  }
}

// A configuration in a temporary folder, the autostart entry beside it, recorded hooks and
// message boxes answered as the test says.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // store_ is built from temp_, which works only because temp_ is declared before store_ and so is
  // constructed first.
  SettingsDialogTest() : store_(temp_ / "config.ini") {
    InstallTranslator(0);
    // The autostart entry is written under the temporary folder; the final argument 1 overwrites
    // any value left over from an earlier test.
    setenv("DEVBENCH_AUTOSTART_DIR", (temp_ / "autostart").c_str(), 1);
    // Every box the dialog raises is recorded and then answered by clicking the button named in
    // answer_, which is the cancel button unless a test changes it.
    SetMessageBoxHook([this](CMessageBox& box) {
      messages_.push_back(FromQ(box.Text()));
      FindControlAs<QPushButton>(&box, answer_, "imgbtn")->click();
    });
    // As the frame does: registering saves the configuration first.
    hooks_.registerHotKey = [this] {
      ++registered_;
      // The result of the save is returned, so a failed save also counts as a failed registration.
      return store_.Save();
    };
    hooks_.restartElevated = [this](const std::string& params) { restarts_.push_back(params); };
    hooks_.isRunningAsAdmin = [this] { return admin_; };
  }
  ~SettingsDialogTest() override {
    // Clears the hook so that a box raised after this fixture is gone does not call into it.
    SetMessageBoxHook({});
    unsetenv("DEVBENCH_AUTOSTART_DIR");
  }

  template <class T>
  static T* Control(QWidget& dialog, const char* name, const char* kind) {
    return FindControlAs<T>(&dialog, name, kind);
  }

  test::TempDir temp_;
  CConfigStore store_;
  SettingsHooks hooks_;
  const char* answer_ = "btn_cancel";
  bool admin_ = false;
  int registered_ = 0;
  std::vector<std::string> restarts_;
  std::vector<std::string> messages_;
};

TEST_F(SettingsDialogTest, OpensWithTheStoredValuesAndAsksNothing) {
  store_.Modify([](ConfigValues& v) {
    v.language_index = 2;
    v.bBootAutoStart = 1;
    v.openToolHotKey = "Ctrl+Alt+End";
    v.background_check = 0;
    v.max_kbps = 2000;
  });
  // The dialog reads the store when it is constructed, so the values set above must already be in
  // place.
  CDlgSetting dialog(nullptr, store_, hooks_);
  EXPECT_EQ(Control<QComboBox>(dialog, "cbx_lang", "combobox")->currentIndex(), 2);
  EXPECT_TRUE(Control<QCheckBox>(dialog, "ck_auto_start", "check")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(dialog, "ck_background_check", "check")->isChecked());
  EXPECT_EQ(Control<QSpinBox>(dialog, "sp_max_kbps", "spinbox")->value(), 2000);
  EXPECT_EQ(Control<QKeySequenceEdit>(dialog, "ht_open_tool_hot_key", "hotkey")->keySequence(),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_End));
  EXPECT_EQ(Control<QLabel>(dialog, "txt_version", "text")->text(), "2.2.0.34966");
  EXPECT_TRUE(messages_.empty());

  // Choosing row 2 of the list selects the page with the same index.
  Control<QListWidget>(dialog, "lb_main", "listbox")->setCurrentRow(2);
  EXPECT_EQ(Control<QStackedWidget>(dialog, "tab_main", "tabctrl")->currentIndex(), 2);
}

TEST_F(SettingsDialogTest, SetWritesTheHotKeyTextAndRegistersIt) {
  CDlgSetting dialog(nullptr, store_, hooks_);
  Control<QKeySequenceEdit>(dialog, "ht_open_tool_hot_key", "hotkey")
      ->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  Control<QPushButton>(dialog, "btn_hot_key_set", "imgbtn")->click();
  // Clicking Set stores the sequence in its text form and registers it exactly once.
  EXPECT_EQ(store_.Values().openToolHotKey, "Ctrl+Shift+F12");
  EXPECT_EQ(registered_, 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingsDialogTest, LanguageIsSavedAtOnceAndOkRestarts) {
  struct Case {
    const char* answer;
    std::size_t restarts;
  } cases[] = {{"btn_cancel", 0}, {"btn_ok", 1}};
  for (const Case& c : cases) {
    answer_ = c.answer;
    restarts_.clear();
    store_.Modify([](ConfigValues& v) { v.language_index = 0; });
    CDlgSetting dialog(nullptr, store_, hooks_);
    Control<QComboBox>(dialog, "cbx_lang", "combobox")->setCurrentIndex(1);
    // A fresh store on the same file proves the language was written to disk, whichever answer the
    // restart box got.
    EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().language_index, 1) << c.answer;
    EXPECT_EQ(restarts_.size(), c.restarts) << c.answer;
  }
  // One box per case, asking whether to restart.
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(SettingsDialogTest, AutostartChangesOnlyWithAdministratorRights) {
  struct Case {
    bool admin;
    const char* answer;
    int stored;
    bool ticked;
    std::size_t boxes;
    std::size_t restarts;
  } cases[] = {
      {false, "btn_cancel", 0, false, 1, 0},
      {false, "btn_ok", 0, false, 1, 1},
      {true, "btn_cancel", 1, true, 0, 0},
  };
  // A mouse click, and the toggle that the keyboard and assistive technology use, are the same.
  const std::function<void(QCheckBox*)> ways[] = {
      [](QCheckBox* box) { box->click(); },
      [](QCheckBox* box) {
        // An ASSERT inside the lambda only leaves the lambda; the failure is still recorded, and
        // the loop goes on with the box untouched.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
      },
  };
  for (std::size_t way = 0; way < std::size(ways); ++way) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "way " << way << " admin " << c.admin << " " << c.answer);
      admin_ = c.admin;
      answer_ = c.answer;
      messages_.clear();
      restarts_.clear();
      // Autostart is reset to off before each case, so every click tries to switch it on.
      store_.Modify([](ConfigValues& v) { v.bBootAutoStart = 0; });
      // Without administrator rights a box asks for a restart: cancel leaves the tick and the
      // stored value off, and OK only asks for an elevated restart. With rights the change is
      // stored at once and no box appears.
      CDlgSetting dialog(nullptr, store_, hooks_);
      auto* box = Control<QCheckBox>(dialog, "ck_auto_start", "check");
      ways[way](box);
      EXPECT_EQ(box->isChecked(), c.ticked);
      EXPECT_EQ(store_.Values().bBootAutoStart, c.stored);
      EXPECT_EQ(messages_.size(), c.boxes);
      EXPECT_EQ(restarts_.size(), c.restarts);
    }
  }
  // The entry was written by the cases that had administrator rights; it must start the program
  // with -hide.
  const std::string entry = test::ReadFileBytes(temp_ / "autostart" / "devbench.desktop");
  EXPECT_NE(entry.find(" -hide"), std::string::npos) << entry;
}

TEST_F(SettingsDialogTest, BackgroundCheckIsSavedAtOnceWithoutRights) {
  CDlgSetting dialog(nullptr, store_, hooks_);
  auto* box = Control<QCheckBox>(dialog, "ck_background_check", "check");
  // Background checking starts ticked, so the first click stores 0 and the second stores 1.
  ASSERT_TRUE(box->isChecked());
  for (const int stored : {0, 1}) {
    box->click();
    EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().background_check, stored);
  }
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(restarts_.empty());
}

TEST_F(SettingsDialogTest, DownloadLimitIsSavedWhenConfirmedOrWhenTheWindowCloses) {
  CDlgSetting dialog(nullptr, store_, hooks_);
  auto* box = Control<QSpinBox>(dialog, "sp_max_kbps", "spinbox");
  // A value of 0 shows a text instead of a number.
  EXPECT_EQ(box->text(), "不限速") << "0 says that there is no limit";
  box->setValue(2000);
  // Changing the value alone saves nothing; editingFinished stores it, and so does closing the
  // window, even by reject.
  EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().max_kbps, 0) << "not yet confirmed";
  emit box->editingFinished();
  EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().max_kbps, 2000);
  box->setValue(0);
  dialog.reject();
  EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().max_kbps, 0);
  EXPECT_TRUE(messages_.empty());
}

// The limit reads with its unit, steps in proportion to its size, says its maximum, and an
// emptied box means no limit.
TEST_F(SettingsDialogTest, DownloadLimitBoxReadsAsALimit) {
  store_.Modify([](ConfigValues& v) { v.max_kbps = 2000; });
  CDlgSetting dialog(nullptr, store_, hooks_);
  auto* box = Control<QSpinBox>(dialog, "sp_max_kbps", "spinbox");
  EXPECT_EQ(box->text(), "2000 KB/s");
  EXPECT_EQ(Control<QLabel>(dialog, "label_kbps_hint", "text")->text(),
            "最大1000000 KB/s，清空为不限速");
  const struct {
    int from;
    int steps;
    int expected;
  } cases[] = {{0, 1, 1}, {9, 1, 10}, {100, 1, 110}, {2000, -1, 1900}, {1, -1, 0}};
  for (const auto& c : cases) {
    box->setValue(c.from);
    box->stepBy(c.steps);
    EXPECT_EQ(box->value(), c.expected) << c.from << " by " << c.steps;
  }
  // The last case left the value at 0, so the text has no unit.
  EXPECT_EQ(box->text(), "不限速") << "no unit after the words";

  box->setValue(2000);
  emit box->editingFinished();
  // The value is confirmed as 2000 first, so the 0 that is stored on close can only come from the
  // emptied field.
  box->findChild<QLineEdit*>()->clear();
  dialog.reject();
  EXPECT_EQ(box->value(), 0);
  EXPECT_EQ(CConfigStore(temp_ / "config.ini").Values().max_kbps, 0) << "emptied means no limit";
}

// The [NETWORK] keys, until now only in config.ini and `devbench-cli config set`: each is written
// when confirmed or when the window closes, and a CA file that is not there is refused.
TEST_F(SettingsDialogTest, NetworkPageWritesTheNetworkSection) {
  test::WriteFileBytes(temp_ / "ca.pem", "certificate");
  store_.Modify([](ConfigValues& v) { v.request_timeout_seconds = 30; });
  std::vector<std::string> titles;
  // The picker hook records the title it was given and returns the certificate file that the test
  // created.
  hooks_.pickFile = [&](QWidget*, const std::string& title) {
    titles.push_back(title);
    return (temp_ / "ca.pem").string();
  };
  CDlgSetting dialog(nullptr, store_, hooks_);
  auto stored = [this] { return CConfigStore(temp_ / "config.ini").Values(); };
  auto* proxy = Control<QLineEdit>(dialog, "edit_proxy", "edit");
  auto* caFile = Control<QLineEdit>(dialog, "edit_ca_file", "edit");
  auto* timeout = Control<QSpinBox>(dialog, "sp_request_timeout", "spinbox");
  EXPECT_EQ(timeout->text(), "30 秒");

  // Leading and trailing spaces are trimmed before the proxy is stored.
  proxy->setText(" http://proxy.example:3128 ");
  emit proxy->editingFinished();
  EXPECT_EQ(stored().proxy, "http://proxy.example:3128");

  // A certificate file that does not exist is refused with a box, nothing is stored, and the field
  // shows the stored value again, which is still empty here.
  caFile->setText(ToQ((temp_ / "nowhere.pem").string()));
  emit caFile->editingFinished();
  EXPECT_EQ(messages_,
            std::vector<std::string>{"CA证书文件" + (temp_ / "nowhere.pem").string() + "不存在"});
  EXPECT_EQ(stored().ca_file, "");
  EXPECT_EQ(caFile->text(), "") << "the stored file shows again";

  // The choose button goes through pickFile, and the path it returns is stored without any further
  // confirmation.
  Control<QPushButton>(dialog, "btn_choose_ca_file", "imgbtn")->click();
  EXPECT_EQ(titles, std::vector<std::string>{"选择CA证书文件"});
  EXPECT_EQ(stored().ca_file, (temp_ / "ca.pem").string());

  // The team mirror: an address that names none is refused, a folder or a web server is kept.
  auto* mirror = Control<QLineEdit>(dialog, "edit_mirror_url", "edit");
  EXPECT_EQ(mirror->placeholderText(), "为空时直接从厂商下载");
  // An ftp address is refused with the second box, and the mirror stays empty.
  mirror->setText("ftp://mirror.example/sdk");
  emit mirror->editingFinished();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1],
            "镜像地址ftp://mirror.example/sdk无效：请填写http://、https://或file://地址，或文件夹的"
            "完整路径");
  EXPECT_EQ(stored().mirror_url, "");
  mirror->setText(" http://mirror.example/sdk ");
  emit mirror->editingFinished();
  EXPECT_EQ(stored().mirror_url, "http://mirror.example/sdk");

  // Neither change is confirmed here, so both are stored only when the window closes.
  timeout->setValue(90);
  mirror->setText(ToQ(temp_.path().string()));
  dialog.reject();
  EXPECT_EQ(stored().request_timeout_seconds, 90);
  EXPECT_EQ(stored().mirror_url, temp_.path().string());
  const std::string ini = test::ReadFileBytes(temp_ / "config.ini");
  EXPECT_NE(ini.find("[NETWORK]"), std::string::npos);
  EXPECT_NE(ini.find("mirror_url=" + temp_.path().string()), std::string::npos) << ini;
  // The folder path was accepted without a box, so the count is still two.
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(SettingsDialogTest, EveryChangeTellsWhenConfigIniCannotBeWritten) {
  // With rights and OK, the autostart and language changes go on to the save instead of stopping
  // at a question.
  admin_ = true;
  answer_ = "btn_ok";
  std::filesystem::remove(temp_ / "config.ini");
  // A directory stands where config.ini should be, so every save fails with the system's error
  // text.
  std::filesystem::create_directory(temp_ / "config.ini");
  const struct {
    const char* change;
    void (*make)(QWidget& dialog);
  } cases[] = {
      {"language",
       [](QWidget& d) { Control<QComboBox>(d, "cbx_lang", "combobox")->setCurrentIndex(1); }},
      {"autostart", [](QWidget& d) { Control<QCheckBox>(d, "ck_auto_start", "check")->click(); }},
      {"background check",
       [](QWidget& d) { Control<QCheckBox>(d, "ck_background_check", "check")->click(); }},
      {"hot key",
       [](QWidget& d) { Control<QPushButton>(d, "btn_hot_key_set", "imgbtn")->click(); }},
      {"download limit",
       [](QWidget& d) {
         auto* box = Control<QSpinBox>(d, "sp_max_kbps", "spinbox");
         box->setValue(100);
         emit box->editingFinished();
       }},
      {"mirror",
       [](QWidget& d) {
         auto* edit = Control<QLineEdit>(d, "edit_mirror_url", "edit");
         edit->setText("https://mirror.example/sdk");
         emit edit->editingFinished();
       }},
  };
  for (const auto& c : cases) {
    messages_.clear();
    CDlgSetting dialog(nullptr, store_, hooks_);
    // Each change must raise exactly one box, the one naming the file that could not be written.
    c.make(dialog);
    ASSERT_EQ(messages_.size(), 1u) << c.change;
    EXPECT_EQ(messages_[0],
              "配置文件" + (temp_ / "config.ini").string() + "保存失败：Is a directory")
        << c.change;
  }
  EXPECT_TRUE(restarts_.empty()) << "nothing stored, so nothing to restart for";
  // The autostart entry is not written when the configuration could not be saved.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "autostart" / "devbench.desktop"));
}

}  // namespace
}  // namespace devbench
