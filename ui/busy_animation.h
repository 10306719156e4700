#pragma once

class QLabel;
class QString;

namespace devbench {

// Shows the GIF resource `gif` in `label`, playing only while the label is visible, so a page
// that is not shown costs no frames.
void PlayWhileVisible(QLabel* label, const QString& gif);

}  // namespace devbench
