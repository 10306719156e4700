/*
 * Runs the texts a layout was built with through TrQ, widget by widget: TranslateLayout handles
 * the root's window title and then hands the root and each descendant to TranslateWidget, which
 * rewrites the texts that the widget's type carries.
 */
#include "ui/translate_layout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "ui/qt_text.h"

namespace devbench {

namespace {

// An empty text is returned unchanged without a lookup.
QString TrNonEmpty(const QString& text) { return text.isEmpty() ? text : TrQ(text); }

// Every widget gets its tooltip translated; beyond that the first matching cast wins, so a widget
// takes exactly one branch, and QAbstractButton covers push buttons, check boxes and radio buttons
// alike.
void TranslateWidget(QWidget* widget) {
  widget->setToolTip(TrNonEmpty(widget->toolTip()));
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(TrNonEmpty(label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(TrNonEmpty(button->text()));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setPlaceholderText(TrNonEmpty(edit->placeholderText()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, TrNonEmpty(combo->itemText(i)));
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      item->setText(TrNonEmpty(item->text()));
      item->setToolTip(TrNonEmpty(item->toolTip()));
    }
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, TrNonEmpty(tabs->tabText(i)));
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(TrNonEmpty(group->title()));
  }
}

}  // namespace

void TranslateLayout(QWidget* root) {
  root->setWindowTitle(TrNonEmpty(root->windowTitle()));
  TranslateWidget(root);
  // findChildren searches recursively by default, so nested widgets are reached; a second call
  // would pass already translated texts through TrQ again.
  for (QWidget* child : root->findChildren<QWidget*>()) TranslateWidget(child);
}

}  // namespace devbench
