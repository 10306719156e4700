#pragma once

#include <QWidget>
#include <string>
#include <string_view>

namespace devbench {

// Controls are found by their objectName and a kind. The kind of a control is its dynamic
// property "kind" when the layout sets one (links and image buttons are QPushButtons marked
// "link" or "imgbtn", pictures are QLabels marked "img"); otherwise it follows from the class:
//
//   QLabel "text"        QPushButton, QToolButton "button"   QLineEdit "edit"
//   QCheckBox "check"    QComboBox "combobox"                QKeySequenceEdit "hotkey"
//   QListWidget "listbox"    any other item view "listview"
//   QTextEdit, QTextBrowser "richedit"    QStackedWidget, QTabWidget "tabctrl"
//
// Any other widget (a plain panel) has the empty kind.
std::string ControlKind(const QWidget* control);

// The first control below `window`, at any depth, whose objectName is exactly `name`; nullptr
// when there is none or when that control is of another kind than `kind`.
QWidget* FindControl(const QWidget* window, std::string_view name, std::string_view kind);

// FindControl with the widget class the caller works with; nullptr also when the class differs.
template <class T>
T* FindControlAs(const QWidget* window, std::string_view name, std::string_view kind) {
  return qobject_cast<T*>(FindControl(window, name, kind));
}

}  // namespace devbench
