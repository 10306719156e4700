#pragma once

class QDialog;

namespace devbench {

// Makes no push button of `dialog` its default button, so Enter in an edit does only what that
// edit does. Qt otherwise gives every dialog a default button, and Enter in any edit presses it:
// the folder or file picker, say, beside the edit the developer was typing in.
void ClearDefaultButtons(QDialog* dialog);

}  // namespace devbench
