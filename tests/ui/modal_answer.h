#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace devbench::test {

// Runs `answer` on the modal dialog as soon as it is open, from inside its exec(), as a user
// would answer it. A dialog that never shows, or is still open long after the answer, fails the
// test and is closed, so a broken case ends instead of leaving exec() waiting for ever.
inline void AnswerModalDialog(std::function<void(QWidget& dialog)> answer,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  struct State {
    bool answered = false;
    QPointer<QWidget> dialog;
  };
  auto state = std::make_shared<State>();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, state, answer] {
    QWidget* open = QApplication::activeModalWidget();
    if (!state->answered && open != nullptr) {
      state->answered = true;
      state->dialog = open;
      answer(*open);
      return;
    }
    if (state->answered && (state->dialog.isNull() || !state->dialog->isVisible())) {
      poll->deleteLater();
      return;
    }
    if (std::chrono::steady_clock::now() < deadline) return;
    ADD_FAILURE() << (state->answered ? "the dialog stayed open after the answer"
                                      : "no dialog opened");
    if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
    poll->deleteLater();
  });
  poll->start(10);
}

}  // namespace devbench::test
