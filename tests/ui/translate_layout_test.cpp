#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/translator.h"
#include "ui/find_control.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/translate_layout.h"

namespace devbench {
namespace {

class TranslateLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { InstallTranslator(0); }
};

struct Case {
  int language;
  const char* source;
  const char* shown;
};

// Every place a layout keeps text gets the same source; all of them must show the same result.
TEST_F(TranslateLayoutTest, TranslatesEveryTextOfTheTree) {
  const Case cases[] = {
      {1, "开发者工具盒", "Kavrin SDK Tools"},
      {1, "关      于", "About"},
      // No English entry: the install-path dialog's title stays Chinese.
      {1, "请选择安装路径", "请选择安装路径"},
      // Only the Traditional Chinese table knows this one.
      {1, "请稍等，正在更新...", "请稍等，正在更新..."},
      {2, "请稍等，正在更新...", "請稍等，正在更新..."},
      // The Traditional Chinese table keeps this one simplified.
      {2, "请选择", "请选择"},
      {2, "登录", "登錄"},
      // Whole-string matches only.
      {1, "登录 ", "登录 "},
      {0, "登录", "登录"},
      {3, "登录", "登录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " " + c.source);
    InstallTranslator(c.language);
    const QString source = ToQ(c.source);
    const QString shown = ToQ(c.shown);

    QWidget window;
    window.setWindowTitle(source);
    auto* label = new QLabel(source, &window);
    label->setToolTip(source);
    auto* button = new QPushButton(source, &window);
    auto* combo = new QComboBox(&window);
    combo->addItem(source);
    auto* list = new QListWidget(new QWidget(&window));
    list->addItem(source);

    TranslateLayout(&window);
    EXPECT_EQ(window.windowTitle(), shown);
    EXPECT_EQ(label->text(), shown);
    EXPECT_EQ(label->toolTip(), shown);
    EXPECT_EQ(button->text(), shown);
    EXPECT_EQ(combo->itemText(0), shown);
    EXPECT_EQ(list->item(0)->text(), shown);
  }
}

// The main window's own layout, as built: title, list, buttons and links per language.
TEST_F(TranslateLayoutTest, MainWindowShowsTheChosenLanguage) {
  struct Expected {
    int language;
    const char* title;
    const char* firstItem;
    const char* startQd;
    const char* website;
    const char* loginTip;  // the layout's text must be the tables' source
  };
  const Expected cases[] = {
      {0, "开发者工具盒", "加壳工具", "启动QD工具", "Kavrin 官网",
       "开发商登录或切换账号，若切换登录了开发商ID不一致的账号后，将删除旧账号的部分文件，请谨慎操"
       "作！"},
      {1, "Kavrin SDK Tools", "KavrinProtector", "Start QD Tool", "Kavrin Website",
       "WARNING! Logging another developer account will cause files of old account removed! "},
      {2, "開發者工具盒", "加殼工具", "啓動QD工具", "Kavrin 官網",
       "開發者登錄或切換賬號，若切換登錄了開發者ID不一致的賬號後，將刪除舊賬號的部分文件，請謹慎操"
       "作！"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.language);
    InstallTranslator(c.language);
    CDlgMain window(MainWindowServices{});
    EXPECT_EQ(window.windowTitle(), ToQ(c.title));
    auto* list = FindControlAs<QListWidget>(&window, "listbox_left", "listbox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item(0)->text(), ToQ(c.firstItem));
    auto* qd = FindControlAs<QPushButton>(&window, "btn_start_net_tool_qd", "button");
    ASSERT_NE(qd, nullptr);
    EXPECT_EQ(qd->text(), ToQ(c.startQd));
    auto* website = FindControlAs<QPushButton>(&window, "link_website", "link");
    ASSERT_NE(website, nullptr);
    EXPECT_EQ(website->text(), ToQ(c.website));
    auto* login = FindControlAs<QPushButton>(&window, "btn_deveoper_login", "link");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->toolTip(), ToQ(c.loginTip));
  }
}

}  // namespace
}  // namespace devbench
