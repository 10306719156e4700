#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMovie>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTextEdit>

#include "tests/ui/main_window_fixture.h"
#include "ui/update_pages.h"

namespace devbench::test {
namespace {

struct IdentityCase {
  const char* name;
  const char* id;
  const char* shownName;
  const char* shownId;
  const char* link;
};

using IdentityTest = MainWindowFixture;

TEST_F(IdentityTest, ShowsTheStoredDeveloper) {
  const IdentityCase cases[] = {
      {"", "", "------", "------", "登录"},
      {"Ann Li", "DEV-0042", "Ann Li", "DEV-0042", "切换账号"},
      {"", "DEV-0042", "------", "DEV-0042", "切换账号"},
      // Without an id the link keeps the layout's text, even with a name stored.
      {"Ann Li", "", "Ann Li", "------", "登录"},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.id);
    Configure([&](ConfigValues& v) {
      v.deveoper_name = c.name;
      v.developer_id = c.id;
    });
    auto window = MakeWindow();
    EXPECT_EQ(Text(*window, "txt_developer_name", "text"), ToQ(c.shownName));
    EXPECT_EQ(Text(*window, "txt_developer_id", "text"), ToQ(c.shownId));
    EXPECT_EQ(Text(*window, "btn_deveoper_login", "link"), ToQ(c.link));
  }
}

TEST_F(IdentityTest, RefreshReadsTheStoreAgain) {
  InstallTranslator(1);
  auto window = MakeWindow();
  EXPECT_EQ(Text(*window, "btn_deveoper_login", "link"), "Login");
  Configure([](ConfigValues& v) {
    v.deveoper_name = "张伟";
    v.developer_id = "DEV-7";
  });
  window->RefreshIdentity();
  EXPECT_EQ(Text(*window, "txt_developer_name", "text"), ToQ("张伟"));
  EXPECT_EQ(Text(*window, "txt_developer_id", "text"), "DEV-7");
  EXPECT_EQ(Text(*window, "btn_deveoper_login", "link"), "Switch Account");
}

// Waits, handling events, until `window` is the active window (or is not, with `active` false).
bool BecomesActive(QWidget& window, bool active = true) {
  for (int i = 0; i < 200 && window.isActiveWindow() != active; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return window.isActiveWindow() == active;
}

// devbench-cli signs in, updates or signs out while the window stands open: once the window is
// active again it shows what config.ini holds, and a save of its own keeps what the other
// process wrote.
TEST_F(IdentityTest, ActivationShowsWhatAnotherProcessSaved) {
  struct Case {
    const char* name;
    const char* id;
    const char* version;
    const char* shownName;
    const char* shownId;
  };
  const Case cases[] = {
      {"Ann Li", "DEV-0042", "2.0.0.1", "Ann Li", "DEV-0042"},
      {"", "", "2.0.0.1", "------", "------"},
  };
  Configure([](ConfigValues& v) {
    v.deveoper_name = "Old Name";
    v.developer_id = "DEV-0001";
    v.sdk_version = "2.0.0.0";
  });
  ASSERT_FALSE(store_.Save());
  auto window = MakeWindow();
  window->show();
  QWidget elsewhere;
  elsewhere.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    elsewhere.activateWindow();
    ASSERT_TRUE(BecomesActive(*window, false));
    CConfigStore cli(store_.ConfigFile());
    cli.Modify([&c](ConfigValues& v) {
      v.deveoper_name = c.name;
      v.developer_id = c.id;
      v.sdk_version = c.version;
    });
    ASSERT_FALSE(cli.Save());

    window->activateWindow();
    ASSERT_TRUE(BecomesActive(*window));
    EXPECT_EQ(Text(*window, "txt_developer_name", "text"), ToQ(c.shownName));
    EXPECT_EQ(Text(*window, "txt_developer_id", "text"), ToQ(c.shownId));
    EXPECT_EQ(Text(*window, "txt_sdk_version", "text"), ToQ(c.version));
    ASSERT_FALSE(store_.Save());
    EXPECT_EQ(CConfigStore(store_.ConfigFile()).Values().developer_id, c.id);
  }
}

// The glyph-only caption buttons and the main menu have names a screen reader can say, and the
// menu button loses its hover look when its menu closes away from it.
TEST_F(IdentityTest, CaptionButtonsAreNamedAndTheMenuButtonLetsGo) {
  InstallTranslator(1);
  auto window = MakeWindow();
  const struct {
    const char* button;
    const char* name;
  } cases[] = {{"btn_mainmenu", "Main menu"},
               {"btn_settings", "Settings"},
               {"btn_min", "Minimise"},
               {"btn_close", "Close"}};
  for (const auto& c : cases) {
    QWidget* button = FindControl(window.get(), c.button, "imgbtn");
    ASSERT_NE(button, nullptr) << c.button;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), c.name);
  }
  auto* menu = window->findChild<QMenu*>("MAIN_MENU");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->accessibleName(), "Main menu");

  QWidget* button = FindControl(window.get(), "btn_mainmenu", "imgbtn");
  button->setAttribute(Qt::WA_UnderMouse, true);
  QCursor::setPos(window->mapToGlobal(QPoint(-100, -100)));
  emit menu->aboutToHide();
  EXPECT_FALSE(button->underMouse());
}

// Clicked, the main menu opens at the pointer; opened from the keyboard, with the pointer
// elsewhere, below its button, not somewhere across the screen.
TEST_F(IdentityTest, TheMainMenuOpensAtThePointerOrBelowItsButton) {
  auto window = MakeWindow();
  window->show();
  auto* menu = window->findChild<QMenu*>("MAIN_MENU");
  auto* button =
      qobject_cast<QAbstractButton*>(FindControl(window.get(), "btn_mainmenu", "imgbtn"));
  ASSERT_TRUE(menu != nullptr && button != nullptr);

  // Its top at the point; moved sideways as the screen's edge asks (the test's screen is narrower
  // than the window).
  const auto opensAt = [menu](QPoint point) {
    EXPECT_EQ(menu->y(), point.y());
    EXPECT_LE(menu->x(), point.x());
    menu->hide();
  };
  const QPoint inside = button->mapToGlobal(button->rect().center());
  QCursor::setPos(inside);
  button->click();
  opensAt(inside);

  QCursor::setPos(window->mapToGlobal(QPoint(window->width() + 200, window->height() + 200)));
  button->click();
  opensAt(button->mapToGlobal(QPoint(0, button->height())));
}

// The caption's link stays light text on the caption's blue in every state: hovered, pressed
// and disabled it must not get the framed button's pale box, which leaves it unreadable.
TEST_F(IdentityTest, CaptionLinkKeepsTheCaptionBehindItInEveryState) {
  auto window = MakeWindow();
  window->show();
  auto* link = Control<QPushButton>(*window, "btn_deveoper_login", "link");
  ASSERT_NE(link, nullptr);
  const auto paleBoxPixels = [link] {
    const QImage image = link->grab().toImage();
    int pale = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, y)).lightness() > 225) ++pale;
      }
    }
    return pale;
  };
  link->setAttribute(Qt::WA_UnderMouse, true);
  const int hovered = paleBoxPixels();
  link->setAttribute(Qt::WA_UnderMouse, false);
  link->setEnabled(false);
  const int disabled = paleBoxPixels();
  // The text's own light strokes are a small part of the link; a box fills all of it.
  const int area = link->width() * link->height();
  EXPECT_LT(hovered, area / 3);
  EXPECT_LT(disabled, area / 3);
}

// The checking page's animation is our GIF, and it plays only while that page shows.
TEST_F(IdentityTest, CheckingAnimationPlaysOnlyOnItsPage) {
  auto window = MakeWindow();
  window->show();
  auto* picture = Control<QLabel>(*window, "img_checking", "img");
  ASSERT_NE(picture, nullptr);
  QMovie* movie = picture->movie();
  ASSERT_NE(movie, nullptr);
  EXPECT_TRUE(movie->isValid());
  EXPECT_EQ(movie->frameCount(), 12);
  EXPECT_NE(movie->state(), QMovie::Running) << "the window shows another page";

  auto* pages = Control<QStackedWidget>(*window, "tab_update", "tabctrl");
  auto* area = Control<QStackedWidget>(*window, "tab_right", "tabctrl");
  ASSERT_TRUE(pages != nullptr && area != nullptr);
  QWidget* page = pages;
  while (page->parentWidget() != area) page = page->parentWidget();
  area->setCurrentWidget(page);
  pages->setCurrentIndex(1);
  EXPECT_EQ(movie->state(), QMovie::Running);
  pages->setCurrentIndex(0);
  EXPECT_NE(movie->state(), QMovie::Running);
}

// A log row under the mouse keeps its text where the other rows have theirs.
TEST_F(IdentityTest, LogRowsStayInPlaceUnderTheMouse) {
  auto window = MakeWindow();
  window->show();
  window->OpenUpdateArea();
  auto* pages = Control<QStackedWidget>(*window, "tab_update", "tabctrl");
  auto* log = Control<QListView>(*window, "lv_log_fix", "listview");
  ASSERT_TRUE(pages != nullptr && log != nullptr);
  pages->setCurrentIndex(kPageLog);
  QStringListModel rows({"正在校验安装...", "正在校验安装..."});
  log->setModel(&rows);
  const QPoint hovered = log->visualRect(rows.index(1)).center();
  QHoverEvent move(QEvent::HoverMove, hovered, log->viewport()->mapToGlobal(hovered), hovered);
  QCoreApplication::sendEvent(log->viewport(), &move);

  const QImage image = log->viewport()->grab().toImage();
  // Where the first dark pixel of the row's text stands.
  const auto textStart = [&image, log, &rows](int row) {
    const QRect band = log->visualRect(rows.index(row));
    for (int x = band.left(); x <= band.right(); ++x) {
      for (int y = band.top(); y <= band.bottom(); ++y) {
        if (QColor(image.pixel(x, y)).lightness() < 128) return x;
      }
    }
    return -1;
  };
  EXPECT_GT(textStart(0), 0);
  EXPECT_EQ(textStart(1), textStart(0));
}

// The first page of the update area says which build the background check keeps quiet about,
// unless that build is the one installed; its link forgets it.
TEST_F(IdentityTest, SkippedBuildShowsOnTheUpdatePageUntilUndone) {
  struct Case {
    const char* skipped;
    const char* installed;
    bool shown;
  };
  const Case cases[] = {
      {"", "2.0.0.0", false}, {"2.0.0.1", "2.0.0.0", true}, {"2.0.0.1", "2.0.0.1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skipped + std::string(" over ") + c.installed);
    Configure([&c](ConfigValues& v) {
      v.skipped_version = c.skipped;
      v.sdk_version = c.installed;
    });
    auto window = MakeWindow();
    window->show();
    window->OpenUpdateArea();
    auto* text = Control<QLabel>(*window, "txt_skipped_version", "text");
    auto* undo = Control<QPushButton>(*window, "link_undo_skip", "link");
    ASSERT_TRUE(text != nullptr && undo != nullptr);
    EXPECT_EQ(text->isVisible(), c.shown);
    EXPECT_EQ(undo->isVisible(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(text->text(), "已跳过版本2.0.0.1");
    undo->click();
    EXPECT_FALSE(text->isVisible());
    CConfigStore saved(store_.ConfigFile());
    EXPECT_EQ(saved.Values().skipped_version, "");
  }
}

// An installation with some tools and not others, plus the runtime's user tool in a folder of
// its own that vq.conf names.
class ToolPagesTest : public MainWindowFixture {
 protected:
  ToolPagesTest() {
    AddFile("sdk/Tool/KavrinProtect/bin/kavrinprotector.exe");  // its batch starter is missing
    AddFolder("sdk/Tool/KavrinProtect/help");
    AddFile("sdk/Tool/AssistTool/vqapihelptool.exe");
    AddFile("sdk/Doc/readme.txt");  // the folder, but not the API help file
    AddFile("sdk/Service/tarn_vale_installer_pub.exe");
    AddFile("vq/Tools/vqclient.exe");
    AddFile("xdg/tarnvale/vq.conf", "[vq]\nInstallDir=" + (temp_ / "vq").string() + "\n");
    const char* old = std::getenv("XDG_CONFIG_DIRS");
    if (old != nullptr) oldConfigDirs_ = old;
    setenv("XDG_CONFIG_DIRS", (temp_ / "xdg").c_str(), 1);
  }
  ~ToolPagesTest() override {
    if (oldConfigDirs_) {
      setenv("XDG_CONFIG_DIRS", oldConfigDirs_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_DIRS");
    }
  }

  void UseInstallPath(const std::string& path) {
    Configure([&](ConfigValues& v) { v.install_path = path; });
  }

  // The developer management tool, as a real executable with a version stamp.
  void AddStampedTool() {
    std::filesystem::create_directories(Install() / "Tool/LicMgr");
    std::filesystem::copy_file(DEVBENCH_STAMPED_TOOL, Install() / "Tool/LicMgr/vendorconsole.exe");
  }

  std::optional<std::string> oldConfigDirs_;
};

struct EnabledCase {
  const char* button;
  bool enabled;
};

TEST_F(ToolPagesTest, ButtonsFollowWhatIsInstalled) {
  const EnabledCase cases[] = {
      {"btn_start_net_tool", true},  // the executable counts, not the batch file
      {"btn_start_net_tool_qd", false},
      {"btn_start_net_tool_doc", true},
      {"btn_start_developer_management_tool", false},
      {"btn_start_api_help_tool", true},
      {"btn_start_api_doc", false},
      {"btn_open_api_dir", false},
      {"btn_open_doc_dir", true},
      {"btn_open_kavrin_vq_dir", true},
      {"btn_start_kavrin_user_tool", true},
  };
  // A configured folder ending in a separator gives doubled separators, which still work.
  for (const std::string& base :
       {Install().string(), Install().string() + "/", Install().string() + "\\"}) {
    SCOPED_TRACE(base);
    UseInstallPath(base);
    auto window = MakeWindow();
    for (const EnabledCase& c : cases) {
      QWidget* button = Control(*window, c.button, "button");
      if (button != nullptr) {
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.button;
        // A tool missing from an installed SDK is not the SDK missing.
        EXPECT_TRUE(button->toolTip().isEmpty()) << c.button;
      }
    }
  }
}

TEST_F(ToolPagesTest, NoInstallFolderDisablesItsTools) {
  UseInstallPath("");
  auto window = MakeWindow();
  for (const char* name : {"btn_start_net_tool", "btn_open_doc_dir", "btn_open_kavrin_vq_dir"}) {
    EXPECT_FALSE(Control(*window, name, "button")->isEnabled()) << name;
    // The newcomer is told why.
    EXPECT_EQ(Control(*window, name, "button")->toolTip(),
              ToQ("SDK未安装，请先检测更新或导入离线包"))
        << name;
  }
  EXPECT_TRUE(Control(*window, "btn_start_kavrin_user_tool", "button")->isEnabled());
  EXPECT_TRUE(Control(*window, "btn_start_kavrin_user_tool", "button")->toolTip().isEmpty());
}

TEST_F(ToolPagesTest, ButtonsStartTheirTargets) {
  AddStampedTool();
  UseInstallPath(Install().string());
  auto window = MakeWindow();
  const std::string sdk = Install().string();
  const std::pair<const char*, std::string> cases[] = {
      {"btn_start_net_tool",
       "program " + sdk + "/Tool/KavrinProtect/KavrinProtectorStartup.bat kavrinprotector.exe"},
      {"btn_start_net_tool_doc", "open " + sdk + "/Tool/KavrinProtect/help/"},
      {"btn_start_developer_management_tool", "program " + sdk + "/Tool/LicMgr/vendorconsole.exe "},
      {"btn_start_api_help_tool", "program " + sdk + "/Tool/AssistTool/vqapihelptool.exe "},
      {"btn_open_doc_dir", "open " + sdk + "/Doc/"},
      {"btn_open_kavrin_vq_dir", "folder " + sdk + "/Service/"},
      {"btn_start_kavrin_user_tool", "program " + (temp_ / "vq").string() + "/Tools/vqclient.exe "},
  };
  for (const auto& [button, call] : cases) {
    launcher_.calls.clear();
    Control<QPushButton>(*window, button, "button")->click();
    EXPECT_EQ(launcher_.calls, std::vector<std::string>{call}) << button;
  }
}

TEST_F(ToolPagesTest, AWindowsToolWithoutWineIsExplained) {
  AddStampedTool();
  UseInstallPath(Install().string());
  auto window = MakeWindow();
  launcher_.startResult = platform::ToolStart::kNeedsWine;
  Control<QPushButton>(*window, "btn_start_api_help_tool", "button")->click();
  EXPECT_EQ(messages_,
            std::vector<std::string>{"提示|该工具是Windows程序，需要先安装Wine才能运行"});
}

TEST_F(ToolPagesTest, VersionsComeFromTheToolFiles) {
  AddStampedTool();
  UseInstallPath(Install().string());
  auto window = MakeWindow();
  EXPECT_EQ(Text(*window, "txt_dev_tool_version", "text"), DEVBENCH_STAMPED_VERSION);
  // Files without a version and missing files alike; the documentation keeps its layout text.
  EXPECT_EQ(Text(*window, "txt_net_tool_version", "text"), "x.x.x.x");
  EXPECT_EQ(Text(*window, "txt_api_version", "text"), "x.x.x.x");
  EXPECT_EQ(Text(*window, "txt_kavrin_vq_version", "text"), "x.x.x.x");
  EXPECT_EQ(Text(*window, "txt_doc_version", "text"), "2.0.0.0");
}

using DescriptionTest = MainWindowFixture;

TEST_F(DescriptionTest, DocumentsFollowTheLanguageIndex) {
  const std::pair<int, const char*> cases[] = {
      {0, "_ch"}, {1, "_en"}, {2, "_tch"}, {3, "_ch"}, {-1, "_ch"}};
  const std::pair<const char*, const char*> controls[] = {
      {"edit_net_description", "net_ProtectTool"},
      {"edit_dvlg_tool_description", "developer_tool"},
      {"edit_api_tool_description", "api_help_tool"},
      {"edit_api_description", "api"},
      {"edit_doc_description", "doc"},
      {"edit_kavrin_vq_description", "vq"},
      {"richedit_check_update_sdkversion", "update"}};
  for (const auto& [language, suffix] : cases) {
    Configure([&](ConfigValues& v) { v.language_index = language; });
    auto window = MakeWindow();
    for (const auto& [name, topic] : controls) {
      SCOPED_TRACE(std::to_string(language) + " " + name);
      auto* control = Control<QTextEdit>(*window, name, "richedit");
      if (control == nullptr) continue;
      EXPECT_EQ(control->property("rtf").toString(),
                QStringLiteral("rtf:rtf_%1%2").arg(topic, suffix));
      const QString text = control->toPlainText();
      EXPECT_FALSE(text.isEmpty());
      // English documents are written in Latin letters, the others in Chinese characters.
      const bool english = QString(suffix) == "_en";
      EXPECT_EQ(text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), !english);
    }
  }
}

TEST_F(DescriptionTest, ListSelectionChoosesThePage) {
  auto window = MakeWindow();
  auto* list = Control<QListWidget>(*window, "listbox_left", "listbox");
  auto* pages = Control<QStackedWidget>(*window, "tab_right", "tabctrl");
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(pages->currentIndex(), 0);
  for (int row : {2, 5, 0}) {
    list->setCurrentRow(row);
    EXPECT_EQ(pages->currentIndex(), row);
  }
}

}  // namespace
}  // namespace devbench::test
