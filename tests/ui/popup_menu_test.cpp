#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <numeric>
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
  };
  const Case cases[] = {
      {"MAIN_MENU", 0, {"下载离线导入包", "导入离线包", "校验安装", "回到上一版本"}},
      {"MAIN_MENU",
       1,
       {"Download Offline Importable Package", "Import Offline Package", "Verify installation",
        "Back to the previous build"}},
      {"MAIN_MENU", 2, {"下載離線導入包", "導入離線包", "校驗安裝", "回到上一版本"}},
      {"TRAY_MENU", 1, {"Show Window", "Exit"}},
      {"TRAY_MENU", 2, {"打開主界面", "退出"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.language));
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
    std::vector<int> ids(c.texts.size());
    std::iota(ids.begin(), ids.end(), 1);
    EXPECT_EQ(chosen, ids);
  }
  InstallTranslator(0);
}

TEST(PopupMenuTest, MissingMenuGivesNothing) {
  QWidget owner;
  EXPECT_EQ(LoadPopupMenu("NO_SUCH_MENU", &owner, [](int) {}), nullptr);
}

}  // namespace
}  // namespace devbench
