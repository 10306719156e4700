/*
 * Checks that a named popup menu is built as a child of its owner, shows its items in the
 * installed language, and passes each item's id to the callback when triggered; an unknown menu
 * name gives null.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

#include "core/translator.h"
#include "ui/popup_menu.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

TEST(PopupMenuTest, MenusCarryTheirIdsAndTranslatedTexts) {
  struct Case {
    const char* menu;
    int language;
    std::vector<const char*> texts;
    std::vector<int> ids;
  };
  // The ids follow the items in order, so the tray menu's middle item carries id 3 and its last
  // one id 2.
  const Case cases[] = {
      {"MAIN_MENU", 0, {"下载离线导入包", "导入离线包", "校验安装", "回到上一版本"}, {1, 2, 3, 4}},
      {"MAIN_MENU",
       1,
       {"Download Offline Importable Package", "Import Offline Package", "Verify installation",
        "Back to the previous build"},
       {1, 2, 3, 4}},
      {"MAIN_MENU", 2, {"下載離線導入包", "導入離線包", "校驗安裝", "回到上一版本"}, {1, 2, 3, 4}},
      // The frame puts the skipped build's number into the middle item.
      {"TRAY_MENU", 1, {"Show Window", "Skip build %s", "Exit"}, {1, 3, 2}},
      {"TRAY_MENU", 2, {"打開主界面", "略過版本%s", "退出"}, {1, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.language));
    // The translator is installed before the menu is loaded, so item texts are translated as the
    // menu is built.
    InstallTranslator(c.language);
    QWidget owner;
    std::vector<int> chosen;
    QMenu* menu = LoadPopupMenu(c.menu, &owner, [&](int id) { chosen.push_back(id); });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &owner);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(c.texts.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i]->text(), ToQ(c.texts[static_cast<std::size_t>(i)]));
      actions[i]->trigger();
    }
    EXPECT_EQ(chosen, c.ids);
  }
  // Restores language 0 so that later tests do not inherit the last case's language.
  InstallTranslator(0);
}

TEST(PopupMenuTest, MissingMenuGivesNothing) {
  QWidget owner;
  EXPECT_EQ(LoadPopupMenu("NO_SUCH_MENU", &owner, [](int) {}), nullptr);
}

}  // namespace
}  // namespace devbench
