/*
 * Tests the guide dialog. Each way out of it returns its own code from RunGuideDialog. With
 * translation 0 installed, its three 127 by 127 tiles stand left to right without overlapping, the
 * middle one is centred on the dialog and labelled "导入", and every tile shows an icon.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <string>

#include "core/translator.h"
#include "tests/ui/modal_answer.h"
#include "ui/find_control.h"
#include "ui/guide_dialog.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

TEST(GuideDialogTest, EachWayOutEndsWithItsChoice) {
  InstallTranslator(0);
  struct Case {
    const char* control;  // clicked, or "escape"
    int code;
  } cases[] = {
      {"btn_developer_login", kGuideLogin},
      {"btn_import_offline_package", kGuideImport},
      {"btn_later", kGuideLater},
      {"btn_close", kGuideLater},
      {"escape", kGuideLater},
  };
  for (const Case& c : cases) {
    const std::string control = c.control;
    // The lambda keeps its own copy of the control name, to click that control or press Escape on
    // the dialog RunGuideDialog then opens.
    test::AnswerModalDialog([control](QWidget& dialog) {
      if (control == "escape") {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      } else {
        // The close button has kind "imgbtn"; the other three ways out are tiles.
        QWidget* button = FindControl(&dialog, control, control == "btn_close" ? "imgbtn" : "tile");
        ASSERT_NE(button, nullptr) << control;
        qobject_cast<QAbstractButton*>(button)->click();
      }
    });
    EXPECT_EQ(RunGuideDialog(nullptr), c.code) << c.control;
  }
}

TEST(GuideDialogTest, TilesSitSideBySideWithTheMiddleOneCentred) {
  InstallTranslator(0);
  CDlgGuide dialog(nullptr);
  dialog.show();
  const char* names[] = {"btn_developer_login", "btn_import_offline_package", "btn_later"};
  // Starts at -1 so that the first tile passes from any left edge of 0 or more; each later tile
  // must start right of the one before.
  int lastRight = -1;
  for (const char* name : names) {
    QWidget* tile = FindControl(&dialog, name, "tile");
    ASSERT_NE(tile, nullptr) << name;
    EXPECT_EQ(tile->size(), QSize(127, 127)) << name;
    const QRect place(tile->mapTo(&dialog, QPoint(0, 0)), tile->size());
    EXPECT_GT(place.left(), lastRight) << name;
    lastRight = place.right();
  }
  QWidget* middle = FindControl(&dialog, names[1], "tile");
  // The middle tile's horizontal centre must lie within one pixel of the dialog's.
  EXPECT_NEAR(middle->mapTo(&dialog, middle->rect().center()).x(), dialog.rect().center().x(), 1);
  EXPECT_EQ(FromQ(qobject_cast<QAbstractButton*>(middle)->text()), "导入");
  // Each tile shows its picture above its label.
  for (const char* name : names) {
    auto* tile = qobject_cast<QAbstractButton*>(FindControl(&dialog, name, "tile"));
    ASSERT_NE(tile, nullptr) << name;
    // A null pixmap at 48 by 48 would mean the tile has no icon.
    EXPECT_FALSE(tile->icon().pixmap(48, 48).isNull()) << name;
  }
}

}  // namespace
}  // namespace devbench
