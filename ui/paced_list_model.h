#pragma once

#include <QAbstractProxyModel>
#include <climits>

#include "ui/frame_pacer.h"

namespace devbench {

// Shows a list model that grows at its end and changes rows in place (the update log) to its
// views at most once a frame: rows added and changed during a frame reach the views as one
// insertion and one change. The source model takes every line at once; only the screen lags.
class PacedListModel : public QAbstractProxyModel {
  Q_OBJECT
 public:
  explicit PacedListModel(QAbstractItemModel* source, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

 private:
  void SourceChanged(int first, int last);
  void Publish();

  int shown_ = 0;  // the source's rows the views know of
  // The rows among them changed since the views were last told; none while first > last.
  int changedFirst_ = INT_MAX;
  int changedLast_ = -1;
  FramePacer pacer_;
};

}  // namespace devbench
