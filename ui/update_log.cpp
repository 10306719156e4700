/*
 * Backs the update log view with a flat list model of coloured text rows. AppendLine writes into
 * the trailing blank row and adds a new blank one, while ShowProgress keeps one row per file that
 * later calls rewrite in place; Reset starts over with a single blank row.
 */
#include "ui/update_log.h"

#include <QColor>
#include <QSize>

#include "ui/qt_text.h"
#include "update/update_context.h"

namespace devbench {

namespace {

constexpr int kRowHeight = 26;

// The colour of each kind; a kind outside the table keeps the list's own colour.
QVariant KindColour(LogKind kind) {
  switch (kind) {
    case LogKind::kStep:
      return QColor(0x44, 0x44, 0x44);
    case LogKind::kSuccess:
      return QColor(0x00, 0x00, 0xff);
    case LogKind::kFailure:
      return QColor(0xff, 0x00, 0x00);
  }
  return {};
}

}  // namespace

CAdapterUpdateLog::CAdapterUpdateLog(QObject* parent) : QAbstractListModel(parent) {}

int CAdapterUpdateLog::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CAdapterUpdateLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return row.text;
    case Qt::ForegroundRole:
      return KindColour(row.kind);
    case Qt::SizeHintRole:
      return QSize(0, kRowHeight);
    default:
      return {};
  }
}

void CAdapterUpdateLog::Reset() {
  beginResetModel();
  rows_.assign(1, Row{});
  endResetModel();
}

void CAdapterUpdateLog::AppendLine(const QString& text, LogKind kind) {
  ReplaceLastAndAddBlank(text, kind);
}

void CAdapterUpdateLog::ShowProgress(FileProgress& progress) {
  const QString text = ToQ(progress.progressText);
  const int count = rowCount();
  // An index outside the rows means the file has no row yet. Example: rows [step, blank] with
  // logRow -1 give logRow 1; row 1 takes the text and a blank row 2 is added, so the file's next
  // line rewrites row 1.
  if (progress.logRow < 0 || progress.logRow >= count) {
    progress.logRow = rows_.empty() ? 0 : count - 1;
    ReplaceLastAndAddBlank(text, LogKind::kStep);
    return;
  }
  // Rewriting in place changes no row count, so only dataChanged is sent.
  rows_[static_cast<std::size_t>(progress.logRow)] = Row{LogKind::kStep, text};
  const QModelIndex changed = index(progress.logRow);
  emit dataChanged(changed, changed);
}

void CAdapterUpdateLog::ReplaceLastAndAddBlank(const QString& text, LogKind kind) {
  // A model that was never Reset has no rows; one is inserted first so that there is a last row to
  // replace.
  if (rows_.empty()) {
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.push_back(Row{});
    endInsertRows();
  }
  const int last = rowCount() - 1;
  rows_.back() = Row{kind, text};
  emit dataChanged(index(last), index(last));
  beginInsertRows(QModelIndex(), last + 1, last + 1);
  rows_.push_back(Row{kind, QString()});
  endInsertRows();
}

}  // namespace devbench
