#include "app/test_script.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/qt_text.h"

namespace devbench {
namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
// Generous: a step may wait for a whole update check or download on a loaded machine.
constexpr std::chrono::seconds kStepTimeout{120};

struct Step {
  std::string verb;
  std::string name;
  std::string argument;
};

std::vector<Step> ReadSteps(const std::filesystem::path& file) {
  std::vector<Step> steps;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Step step;
    const std::size_t verbEnd = line.find(' ');
    step.verb = line.substr(0, verbEnd);
    if (verbEnd != std::string::npos) {
      const std::string rest = line.substr(verbEnd + 1);
      const std::size_t nameEnd = rest.find(' ');
      step.name = rest.substr(0, nameEnd);
      if (nameEnd != std::string::npos) step.argument = rest.substr(nameEnd + 1);
      // A menu item's text may hold blanks: it is the whole rest of the line.
      if (step.verb == "menu") step.name = rest;
    }
    steps.push_back(step);
  }
  return steps;
}

bool Usable(const QWidget* widget) { return widget->isVisible() && widget->isEnabled(); }

// Only the modal dialog on top takes input while one is open, as for a user.
QWidget* FindUsable(const std::string& name) {
  const QString objectName = ToQ(name);
  QList<QWidget*> windows;
  if (QWidget* modal = QApplication::activeModalWidget()) {
    windows.append(modal);
  } else {
    windows = QApplication::topLevelWidgets();
  }
  for (QWidget* window : windows) {
    if (!window->isVisible()) continue;
    for (QWidget* widget : window->findChildren<QWidget*>(objectName)) {
      if (Usable(widget)) return widget;
    }
  }
  return nullptr;
}

QAction* FindMenuItem(const std::string& text) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(window);
    if (menu == nullptr || !menu->isVisible()) continue;
    for (QAction* action : menu->actions()) {
      if (action->isEnabled() && FromQ(action->text()) == text) return action;
    }
  }
  return nullptr;
}

// The control's reaction may open a modal dialog, whose loop would hold up the player's timer
// (a timer never fires inside its own handler): the action runs from the event queue instead.
void Later(QObject* target, std::function<void()> action) {
  QMetaObject::invokeMethod(target, std::move(action), Qt::QueuedConnection);
}

// True when the step was started; false while it has to wait.
bool TryStep(const Step& step) {
  if (step.verb == "menu") {
    QAction* action = FindMenuItem(step.name);
    if (action == nullptr) return false;
    if (auto* menu = qobject_cast<QMenu*>(action->parent())) menu->hide();
    Later(action, [action] { action->trigger(); });
    return true;
  }
  QWidget* widget = FindUsable(step.name);
  if (widget == nullptr) return false;
  if (step.verb == "wait") return FromQ(widget->property("text").toString()) == step.argument;
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && step.verb == "click") {
    Later(button, [button] { button->click(); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && step.verb == "type") {
    edit->setText(ToQ(step.argument));
  } else if (step.verb == "key") {
    const QKeySequence sequence = QKeySequence::fromString(ToQ(step.argument));
    if (sequence.isEmpty()) return false;
    const QKeyCombination key = sequence[0];
    Later(widget, [widget, key] {
      QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
      QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
      QApplication::sendEvent(widget, &press);
      QApplication::sendEvent(widget, &release);
    });
  } else {
    return false;
  }
  return true;
}

// Lives as long as its timer, which the application object owns.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<Step> steps) : steps_(std::move(steps)) {}

  // Runs from the timer; a step done may open a modal dialog, so one step a tick.
  bool Tick() {
    if (next_ >= steps_.size()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (next_ == 0 && stepStart_ == std::chrono::steady_clock::time_point{}) stepStart_ = now;
    if (TryStep(steps_[next_])) {
      ++next_;
      stepStart_ = now;
      return next_ < steps_.size();
    }
    if (now - stepStart_ > kStepTimeout) {
      const Step& step = steps_[next_];
      std::fprintf(stderr, "devbench: test script step %zu (%s %s) timed out\n", next_ + 1,
                   step.verb.c_str(), step.name.c_str());
      return false;
    }
    return true;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point stepStart_{};
};

}  // namespace

void PlayTestScript(const std::filesystem::path& file) {
  auto player = std::make_shared<ScriptPlayer>(ReadSteps(file));
  // Timers fire inside the nested loops of modal dialogs too, so the script goes on there.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, player] {
    if (!player->Tick()) timer->deleteLater();
  });
  timer->start(kPollInterval);
}

}  // namespace devbench
