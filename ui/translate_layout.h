#pragma once

#include <QWidget>

namespace devbench {

// Layout texts are written in Simplified Chinese; this runs each one through Tr right after the
// layout was built: the window title, tooltips, label and button texts, placeholder texts, combo
// box and list items, tab and group titles of `root` and of every widget below it. Rich-text
// documents are left alone: each language has its own document.
void TranslateLayout(QWidget* root);

}  // namespace devbench
