#pragma once

#include <QSpinBox>

namespace devbench {

// The box of a limit whose lowest value means "no limit" and shows as the special value text:
// emptying the box chooses it, as an empty limit reads, instead of bringing the old value back.
class NoLimitSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  void fixup(QString& input) const override;
};

}  // namespace devbench
