/*
 * Sorts widgets into the kinds listed in find_control.h and looks controls up by objectName and
 * kind. ControlKind prefers an explicit "kind" property, and otherwise tests classes from the most
 * derived to the least. FindControl takes the first child with the name and rejects it unless its
 * kind matches exactly.
 */
#include "ui/find_control.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "ui/qt_text.h"

namespace devbench {

std::string ControlKind(const QWidget* control) {
  const QVariant marked = control->property("kind");
  // A property that is set wins even when its text is empty, so a widget marked "" has the empty
  // kind whatever its class.
  if (marked.isValid()) return FromQ(marked.toString());
  // QCheckBox before the other buttons and QListWidget before the other item views: the more
  // derived class decides.
  if (qobject_cast<const QLabel*>(control)) return "text";
  if (qobject_cast<const QCheckBox*>(control)) return "check";
  if (qobject_cast<const QAbstractButton*>(control)) return "button";
  if (qobject_cast<const QLineEdit*>(control)) return "edit";
  if (qobject_cast<const QComboBox*>(control)) return "combobox";
  if (qobject_cast<const QKeySequenceEdit*>(control)) return "hotkey";
  if (qobject_cast<const QAbstractSpinBox*>(control)) return "spinbox";
  if (qobject_cast<const QListWidget*>(control)) return "listbox";
  if (qobject_cast<const QAbstractItemView*>(control)) return "listview";
  if (qobject_cast<const QTextEdit*>(control)) return "richedit";
  // QTabWidget does not derive from QStackedWidget, so both are tested to give the one kind.
  if (qobject_cast<const QStackedWidget*>(control) || qobject_cast<const QTabWidget*>(control)) {
    return "tabctrl";
  }
  return {};
}

QWidget* FindControl(const QWidget* window, std::string_view name, std::string_view kind) {
  if (window == nullptr || name.empty()) return nullptr;
  QWidget* found = window->findChild<QWidget*>(ToQ(name));
  // A kind mismatch does not move on to a later child with the same name: the search ends at the
  // first one found.
  if (found == nullptr || ControlKind(found) != kind) return nullptr;
  return found;
}

}  // namespace devbench
