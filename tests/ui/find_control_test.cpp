/*
 * Tests FindControl and FindControlAs on one window whose controls sit at several depths. The
 * fixture names each Qt widget and, for some, sets a "kind" property. A table of name and kind
 * pairs then checks which lookups find a control, and that a found control carries the name asked
 * for. The second test checks that the typed lookup also rejects a control of the wrong class, and
 * that a null parent finds nothing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <string>

#include "ui/find_control.h"

namespace devbench {
namespace {

// Creates a T owned by `parent`, so the window deletes it; a given kind becomes the widget's
// "kind" property.
template <class T>
T* Add(QWidget* parent, const char* name, const char* kind = nullptr) {
  auto* control = new T(parent);
  control->setObjectName(QString::fromLatin1(name));
  if (kind != nullptr) control->setProperty("kind", QString::fromLatin1(kind));
  return control;
}

// A window with a control of every kind, some of them nested a few panels deep.
class FindControlTest : public ::testing::Test {
 protected:
  FindControlTest() {
    auto* panel = Add<QWidget>(&window_, "panel_outer");
    auto* inner = Add<QWidget>(panel, "panel_inner");
    Add<QLabel>(&window_, "txt_plain");
    Add<QLabel>(inner, "img_logo", "img");
    Add<QPushButton>(&window_, "btn_start");
    Add<QPushButton>(inner, "btn_deveoper_login", "link");
    Add<QPushButton>(panel, "btn_close", "imgbtn");
    Add<QLineEdit>(&window_, "edit_path");
    Add<QCheckBox>(panel, "ck_auto_start");
    Add<QComboBox>(&window_, "cbx_sdkversion");
    Add<QKeySequenceEdit>(&window_, "hotkey_open");
    Add<QListWidget>(&window_, "listbox_left");
    Add<QListView>(inner, "lv_log_fix");
    Add<QTextBrowser>(inner, "edit_net_description");
    Add<QStackedWidget>(&window_, "tab_right");
    // Two controls share a name: the first one found decides, even if a later one would fit.
    Add<QLabel>(&window_, "shared_name");
    // This button comes after the label of the same name, and the table expects "shared_name" as
    // "button" to find nothing.
    Add<QPushButton>(inner, "shared_name");
  }

  QWidget window_;
};

struct Case {
  const char* name;
  const char* kind;
  bool found;
};

TEST_F(FindControlTest, FindsByNameAndKindAtAnyDepth) {
  // For example, "btn_deveoper_login" carries kind "link", so asking for it as "button" fails
  // although it is a QPushButton.
  const Case cases[] = {
      {"txt_plain", "text", true},
      {"img_logo", "img", true},
      {"btn_start", "button", true},
      {"btn_deveoper_login", "link", true},
      {"btn_close", "imgbtn", true},
      {"edit_path", "edit", true},
      {"ck_auto_start", "check", true},
      {"cbx_sdkversion", "combobox", true},
      {"hotkey_open", "hotkey", true},
      {"listbox_left", "listbox", true},
      {"lv_log_fix", "listview", true},
      {"edit_net_description", "richedit", true},
      {"tab_right", "tabctrl", true},
      {"shared_name", "text", true},
      // The wrong kind finds nothing, also where the classes are related.
      {"img_logo", "text", false},
      {"btn_deveoper_login", "button", false},
      {"btn_start", "link", false},
      {"ck_auto_start", "button", false},
      {"listbox_left", "listview", false},
      {"shared_name", "button", false},
      // Names match exactly.
      {"BTN_START", "button", false},
      {"btn_star", "button", false},
      {"missing", "text", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    // Tags each failure with the row's name and kind in gtest's output.
    SCOPED_TRACE(std::string(c.name) + " as " + c.kind);
    QWidget* control = FindControl(&window_, c.name, c.kind);
    EXPECT_EQ(control != nullptr, c.found);
    if (control != nullptr) {
      // A hit must be the control with exactly the requested name.
      EXPECT_EQ(control->objectName(), QString::fromLatin1(c.name));
    }
  }
}

TEST_F(FindControlTest, TypedLookupChecksTheClassToo) {
  EXPECT_NE(FindControlAs<QPushButton>(&window_, "btn_close", "imgbtn"), nullptr);
  // Name and kind match, but the control is a QPushButton, so asking for a QLabel gives null.
  EXPECT_EQ(FindControlAs<QLabel>(&window_, "btn_close", "imgbtn"), nullptr);
  EXPECT_EQ(FindControl(nullptr, "btn_close", "imgbtn"), nullptr);
}

}  // namespace
}  // namespace devbench
