// The update log as its view sees it: every line and the newest text of every row, told at most
// once a frame however fast the lines come.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "ui/paced_list_model.h"
#include "ui/qt_text.h"
#include "ui/update_log.h"
#include "update/update_context.h"

namespace devbench {
namespace {

std::vector<QString> Shown(const QAbstractItemModel& model) {
  std::vector<QString> texts;
  for (int row = 0; row < model.rowCount(); ++row) {
    texts.push_back(model.index(row, 0).data().toString());
  }
  return texts;
}

std::vector<QString> Taken(const CAdapterUpdateLog& log) {
  std::vector<QString> texts;
  for (const auto& row : log.Rows()) texts.push_back(row.text);
  return texts;
}

TEST(PacedListModelTest, ViewsGetEveryLineOncePerFrame) {
  CAdapterUpdateLog log;
  log.Reset();
  PacedListModel shown(&log);
  QSignalSpy inserted(&shown, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&shown, &QAbstractItemModel::dataChanged);

  // A burst as an update sends it: step lines, and progress rows rewritten in place.
  std::vector<FileProgress> files(50);
  for (std::size_t i = 0; i < files.size(); ++i) {
    log.AppendLine(ToQ("step " + std::to_string(i)), LogKind::kStep);
    for (int percent : {10, 100}) {
      files[i].progressText = "file " + std::to_string(i) + " " + std::to_string(percent) + "%";
      log.ShowProgress(files[i]);
    }
  }
  EXPECT_LT(shown.rowCount(), log.rowCount()) << "the burst came within one frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.rowCount() == log.rowCount(); }));
  EXPECT_EQ(Shown(shown), Taken(log));
  EXPECT_LE(inserted.count(), 2) << "the first line at once, the rest at the frame's end";

  // A row the view already shows is rewritten in place.
  changed.clear();
  files[0].progressText = "file 0 done";
  log.ShowProgress(files[0]);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }));
  EXPECT_EQ(shown.index(files[0].logRow, 0).data().toString(), "file 0 done");
  EXPECT_EQ(shown.index(files[0].logRow, 0).data(Qt::ForegroundRole),
            log.index(files[0].logRow).data(Qt::ForegroundRole));

  // A new update empties the view at once, with nothing of the old rows still to come.
  log.AppendLine("pending", LogKind::kStep);
  log.Reset();
  EXPECT_EQ(shown.rowCount(), 1);
  QTest::qWait(FramePacer::kFrameMs * 2);
  EXPECT_EQ(Shown(shown), Taken(log));
}

}  // namespace
}  // namespace devbench
