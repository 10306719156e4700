/*
 * Shows a flat source list to views, holding back new rows and in-place changes until the pacer
 * calls Publish. shown_ counts the source rows the views know of: index, rowCount and
 * mapFromSource stop there, while mapToSource passes rows straight through. SourceChanged widens
 * one pending range over shown rows; Publish emits one dataChanged for it and one insertion for
 * all rows added since. A source reset is passed on at once and drops what was pending.
 */
#include "ui/paced_list_model.h"

#include <algorithm>

namespace devbench {

PacedListModel::PacedListModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractProxyModel(parent), pacer_([this] { Publish(); }) {
  setSourceModel(source);
  shown_ = source->rowCount();
  connect(source, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { SourceChanged(first, last); });
  connect(source, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            SourceChanged(first.row(), last.row());
          });
  // Resets are forwarded immediately, not paced, so views never keep indexes into rows that are
  // gone.
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &PacedListModel::beginResetModel);
  connect(source, &QAbstractItemModel::modelReset, this, [this] {
    // What was pending belonged to the rows that are gone.
    shown_ = sourceModel()->rowCount();
    changedFirst_ = INT_MAX;
    changedLast_ = -1;
    endResetModel();
  });
}

QModelIndex PacedListModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= shown_ || column < 0 || column >= columnCount()) {
    return {};
  }
  return createIndex(row, column);
}

QModelIndex PacedListModel::parent(const QModelIndex&) const { return {}; }

int PacedListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int PacedListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : sourceModel()->columnCount();
}

QModelIndex PacedListModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid()) return {};
  return sourceModel()->index(proxyIndex.row(), proxyIndex.column());
}

QModelIndex PacedListModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.row() >= shown_) return {};
  return index(sourceIndex.row(), sourceIndex.column());
}

void PacedListModel::SourceChanged(int first, int last) {
  // Rows the views do not know of yet arrive with their newest content when they are inserted.
  if (first < shown_) {
    changedFirst_ = std::min(changedFirst_, first);
    // Example: with shown_ 10, a change to rows 8 to 12 marks 8 to 9, and rows 10 to 12 reach the
    // views with the insertion.
    changedLast_ = std::max(changedLast_, std::min(last, shown_ - 1));
  }
  pacer_.Changed();
}

void PacedListModel::Publish() {
  if (changedFirst_ <= changedLast_) {
    const int first = changedFirst_;
    const int last = changedLast_;
    changedFirst_ = INT_MAX;
    changedLast_ = -1;
    // The range is cleared before emitting, so a change made during the signal is kept for the
    // next publish.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
  }
  const int rows = sourceModel()->rowCount();
  // Rows are only appended, so any count above shown_ is published as a single insertion at the
  // end.
  if (rows > shown_) {
    beginInsertRows(QModelIndex(), shown_, rows - 1);
    shown_ = rows;
    endInsertRows();
  }
}

}  // namespace devbench
