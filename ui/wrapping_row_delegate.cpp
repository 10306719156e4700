/*
 * Sizes each list row to fit its text wrapped at the view's width less the padding, adding to the
 * style's one-line height whatever the wrapped text needs beyond one line.
 */
#include "ui/wrapping_row_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <algorithm>

namespace devbench {
namespace {

// The item padding of the log's style sheet, left and right.
constexpr int kPadding = 5;

}  // namespace

QSize WrappingRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QSize row = QStyledItemDelegate::sizeHint(option, index);
  const auto* view = qobject_cast<const QAbstractItemView*>(parent());
  if (view == nullptr) return row;
  // At least 1, so a viewport narrower than the padding still gets measured.
  const int width = std::max(1, view->viewport()->width() - 2 * kPadding);
  const QFontMetrics metrics(option.font);
  auto height = [&metrics, width](const QString& text) {
    return metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text).height();
  };
  const int lines = height(index.data(Qt::DisplayRole).toString());
  // With a 20-pixel row and 15-pixel lines, text wrapping to three lines measures 45 and gives 20
  // + 45 - 15 = 50. A single line keeps 20.
  return {row.width(), std::max(row.height(), row.height() + lines - height(QStringLiteral("x")))};
}

}  // namespace devbench
