/*
 * Clears both default and auto-default on every push button, because an auto-default button
 * becomes the default again once it gets focus.
 */
#include "ui/default_button.h"

#include <QDialog>
#include <QPushButton>

namespace devbench {

void ClearDefaultButtons(QDialog* dialog) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

}  // namespace devbench
