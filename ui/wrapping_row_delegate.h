#pragma once

#include <QStyledItemDelegate>

namespace devbench {

// Rows of a list view that keep their model's height for one line and grow by whole lines for a
// text too long for the view's width, so a long step or failure is read in full instead of being
// cut off. The view wraps the text itself (QListView::setWordWrap); this only makes room for it.
class WrappingRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace devbench
