/*
 * Tests the main window's gates on commands that need administrator rights or a stored token, and
 * several window behaviours: the update area's button and header, storing a sign-in, offering the
 * guide once, hiding on close, and dragging by the caption. Each gate case sets admin_ and the
 * stored token, builds a new window and triggers the command. It then compares the recorded
 * messages, restart requests and opened dialogs as whole lists, so an extra entry fails a case
 * just as a missing one does.
 */
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

#include "tests/ui/main_window_fixture.h"

namespace devbench::test {
namespace {

// Texts under translator index 0. The rights messages are recorded with an empty caption, so the
// cases below prefix them with "|" alone.
constexpr char kUpdateNeedsAdmin[] = "检测更新需要管理员权限，请以管理员权限重启该程序 ！";
constexpr char kImportNeedsAdmin[] = "离线导入需要管理员权限，请以管理员权限重启该程序 ！";
constexpr char kDownloadNeedsLogin[] = "请先登录账户，再下载离线包，谢谢！";

class GatesTest : public MainWindowFixture {
 protected:
  // The main menu the window loaded, with its command `id` chosen.
  static void ChooseMenuCommand(CDlgMain& window, int id) {
    // Commands are numbered from 1 and map to the menu's actions in order, so command 2 is the
    // second action.
    auto* menu = window.findChild<QMenu*>("MAIN_MENU");
    ASSERT_NE(menu, nullptr);
    menu->actions().at(id - 1)->trigger();
  }
};

// One row per gated action. The three lists hold the exact recordings expected, in order.
struct GateCase {
  const char* what;
  bool admin;
  std::string token;
  int menuCommand;  // 0: the update button instead
  std::vector<std::string> messages;
  std::vector<std::string> restarts;
  std::vector<std::string> opened;
};

TEST_F(GatesTest, ActionsThatNeedRightsOrASignIn) {
  // Every refused rights check records one restart with empty parameters, written {""}. With
  // rights, the update command records nothing in any of the three lists.
  const GateCase cases[] = {
      {"update without rights", false, "", 0, {std::string("|") + kUpdateNeedsAdmin}, {""}, {}},
      {"update as administrator", true, "", 0, {}, {}, {}},
      {"import without rights", false, "", 2, {std::string("|") + kImportNeedsAdmin}, {""}, {}},
      {"import as administrator", true, "", 2, {}, {}, {"import"}},
      {"rollback without rights", false, "", 3, {std::string("|") + kUpdateNeedsAdmin}, {""}, {}},
      {"rollback with no build kept", true, "", 4, {"提示|没有保留的上一版本"}, {}, {}},
      {"download without a token",
       true,
       "",
       1,
       {std::string("提示|") + kDownloadNeedsLogin},
       {},
       {}},
      // Only the token's presence counts, not whether it is still valid.
      {"download with a token", false, "expired", 1, {}, {}, {"download"}},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    admin_ = c.admin;
    messages_.clear();
    restarts_.clear();
    actions_.opened.clear();
    // Only the token changes from case to case; the other stored values carry over.
    Configure([&](ConfigValues& v) { v.access_token = c.token; });
    auto window = MakeWindow();
    if (c.menuCommand == 0) {
      Control<QPushButton>(*window, "btn_left_check_update", "button")->click();
    } else {
      ChooseMenuCommand(*window, c.menuCommand);
    }
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(restarts_, c.restarts);
    EXPECT_EQ(actions_.opened, c.opened);
  }
}

TEST_F(GatesTest, MessagesAreTranslated) {
  // Index 1 gives the English texts. Command 1 is refused for want of a token even though rights
  // are also missing.
  InstallTranslator(1);
  admin_ = false;
  auto window = MakeWindow();
  ChooseMenuCommand(*window, 1);
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "Info|Please login and download offline installation package !"});
}

TEST_F(GatesTest, UpdateButtonOpensTheUpdateArea) {
  auto window = MakeWindow();
  auto* list = Control<QListWidget>(*window, "listbox_left", "listbox");
  auto* pages = Control<QStackedWidget>(*window, "tab_right", "tabctrl");
  // Row 2 is selected first so that the test can see the update button clear the selection. Page 6
  // is the update area.
  list->setCurrentRow(2);
  Control<QPushButton>(*window, "btn_left_check_update", "button")->click();
  EXPECT_EQ(pages->currentIndex(), 6);
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_TRUE(list->selectedItems().isEmpty())
      << "no tool stays highlighted beside the update area";
  // Back to a tool page from the update area.
  list->setCurrentRow(2);
  EXPECT_EQ(pages->currentIndex(), 2);
}

TEST_F(GatesTest, UpdateAreaHeaderFollowsTheInstalledSdk) {
  struct Case {
    const char* sdkVersion;
    bool comboShown;
    const char* button;
  };
  // An empty sdk_version shows the version combo and its tip and hides the plain version text. A
  // stored version does the opposite, and the button's text changes with it.
  const Case cases[] = {{"", true, "下载SDK"}, {"2.2.0.34966", false, "更新SDK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdkVersion);
    Configure([&](ConfigValues& v) { v.sdk_version = c.sdkVersion; });
    auto window = MakeWindow();
    // The update area's page itself is not current, so each control's own state is asked.
    EXPECT_EQ(Control(*window, "cbx_sdkversion", "combobox")->isHidden(), !c.comboShown);
    EXPECT_EQ(Control(*window, "txt_sdk_version_tip", "text")->isHidden(), !c.comboShown);
    EXPECT_EQ(Control(*window, "txt_sdk_version", "text")->isHidden(), c.comboShown);
    EXPECT_EQ(Text(*window, "btn_left_check_update", "button"), ToQ(c.button));
  }
}

TEST_F(GatesTest, SignInIsStoredAndShown) {
  // Clicking the link must store this identity, show its id and write it to config.ini on disk.
  actions_.login = DeveloperIdentity{"Ann Li", "DEV-9", "access", "refresh", 1700000000};
  auto window = MakeWindow();
  Control<QPushButton>(*window, "btn_deveoper_login", "link")->click();
  EXPECT_EQ(actions_.opened, std::vector<std::string>{"login"});
  EXPECT_EQ(store_.Values().access_token, "access");
  EXPECT_EQ(Text(*window, "txt_developer_id", "text"), "DEV-9");
  EXPECT_NE(ReadFileBytes(store_.ConfigFile()).find("DEV-9"), std::string::npos);

  // A cancelled sign-in changes nothing.
  actions_.login.reset();
  Control<QPushButton>(*window, "btn_deveoper_login", "link")->click();
  EXPECT_EQ(store_.Values().developer_id, "DEV-9");
}

// Showing, hiding and showing again must open the guide only on the first show, and only while no
// developer id is stored. The guide's choice decides which dialog follows it.
TEST_F(GatesTest, GuideIsOfferedOnceWhileNoDeveloperIsKnown) {
  struct Case {
    const char* developerId;
    int choice;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"", 1, {"guide", "login"}},
      {"", 2, {"guide", "import"}},
      {"", 0, {"guide"}},
      {"DEV-1", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.developerId) + " " + std::to_string(c.choice));
    actions_.opened.clear();
    actions_.guide = c.choice;
    Configure([&](ConfigValues& v) { v.developer_id = c.developerId; });
    auto window = MakeWindow();
    window->ShowMainWindow();
    // Runs anything the show queued before the window is hidden.
    QCoreApplication::processEvents();
    window->HideMainWindow();
    window->ShowMainWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions_.opened, c.opened);
  }
}

// Row 3 selects page 3. After hiding and showing again, the same page and full opacity must
// return.
TEST_F(GatesTest, CloseHidesAndShowBringsBackThePage) {
  auto window = MakeWindow();
  window->ShowMainWindow();
  Control<QListWidget>(*window, "listbox_left", "listbox")->setCurrentRow(3);
  Control<QPushButton>(*window, "btn_close", "imgbtn")->click();
  // Hiding is awaited with qWaitFor, so it need not finish inside the click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
  window->ShowMainWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowOpacity(), 1.0);
  EXPECT_EQ(Control<QStackedWidget>(*window, "tab_right", "tabctrl")->currentIndex(), 3);

  // Closing the window the usual way hides it too.
  window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
}

TEST_F(GatesTest, DraggingTheCaptionMovesTheWindow) {
  auto window = MakeWindow();
  window->ShowMainWindow();
  window->move(100, 100);
  QWidget* caption = FindControl(window.get(), "caption_title", "");
  ASSERT_NE(caption, nullptr);
  // Press at (300,40), move by (50,30), then release. The window must move from (100,100) to
  // (150,130), the same offset the pointer moved.
  const QPoint grab(300, 40);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // A move reports no causing button but the left button held; a release reports no buttons
    // held.
    QMouseEvent event(type, QPointF(at), QPointF(caption->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(caption, &event);
  };
  send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
  send(QEvent::MouseMove, grab + QPoint(50, 30), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, grab + QPoint(50, 30), Qt::NoButton);
  EXPECT_EQ(window->pos(), QPoint(150, 130));
}

}  // namespace
}  // namespace devbench::test
