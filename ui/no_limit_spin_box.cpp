#include "ui/no_limit_spin_box.h"

namespace devbench {

void NoLimitSpinBox::fixup(QString& input) const {
  QString number = input;
  if (number.endsWith(suffix())) number.chop(suffix().size());
  if (!number.startsWith(prefix()) || !number.sliced(prefix().size()).trimmed().isEmpty()) {
    QSpinBox::fixup(input);
    return;
  }
  // The number, not the special value text: the box validates only numbers, and shows the
  // special value text for it anyway.
  input = prefix() + textFromValue(minimum()) + suffix();
}

}  // namespace devbench
