#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace devbench {

struct FileProgress;

// The kinds of update-log rows; each has its own text colour.
enum class LogKind : int {
  kStep = 0,     // step lines and download progress lines
  kSuccess = 1,  // the success line
  kFailure = 2,  // the failure line
};

// The rows of the update log shown by "lv_log_fix". While an update runs the last row is kept
// blank, so the newest line always has an empty row below it.
class CAdapterUpdateLog : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Row {
    LogKind kind = LogKind::kStep;
    QString text;
  };

  explicit CAdapterUpdateLog(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<Row>& Rows() const { return rows_; }

  // Empties the log down to its blank row, as a new update starts.
  void Reset();
  // The text takes the blank last row's place and a new blank row follows it.
  void AppendLine(const QString& text, LogKind kind);
  // Each file has one progress row: the first line of a file gets a new row, whose index is kept
  // in `progress.logRow`; later lines rewrite that row in place.
  void ShowProgress(FileProgress& progress);

 private:
  void ReplaceLastAndAddBlank(const QString& text, LogKind kind);

  std::vector<Row> rows_;
};

}  // namespace devbench
