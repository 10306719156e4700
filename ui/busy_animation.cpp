#include "ui/busy_animation.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

namespace devbench {
namespace {

// Starts the movie when its label shows and stops it when the label hides.
class ShowWatcher : public QObject {
 public:
  ShowWatcher(QLabel* label, QMovie* movie) : QObject(label), movie_(movie) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) movie_->start();
    if (event->type() == QEvent::Hide) movie_->stop();
    return QObject::eventFilter(watched, event);
  }

 private:
  QMovie* movie_;
};

}  // namespace

void PlayWhileVisible(QLabel* label, const QString& gif) {
  auto* movie = new QMovie(gif, QByteArray(), label);
  label->setMovie(movie);
  label->installEventFilter(new ShowWatcher(label, movie));
  if (label->isVisible()) movie->start();
}

}  // namespace devbench
