#include "ui/window_frame.h"

#include <QLayout>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

#include "ui/look.h"
#include "ui/tool_icons.h"

namespace devbench {

namespace {

// Moves the window while the caption is dragged. The window manager does it where it can
// (startSystemMove), which also works on Wayland; elsewhere the window follows the mouse.
class CaptionDrag : public QObject {
 public:
  CaptionDrag(QWidget* caption, QWidget* window) : QObject(caption), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        QWindow* handle = window_->windowHandle();
        dragging_ = handle == nullptr || !handle->startSystemMove();
        grabOffset_ = mouse->globalPosition().toPoint() - window_->pos();
        return true;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) break;
        window_->move(mouse->globalPosition().toPoint() - grabOffset_);
        return true;
      }
      case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
  bool dragging_ = false;
  QPoint grabOffset_;
};

}  // namespace

void ApplyWindowFrame(QWidget* window, QWidget* body, QWidget* caption, FrameKind frame) {
  window->setWindowFlag(Qt::FramelessWindowHint);
  window->setWindowIcon(ProgramIcon());
  ApplyLook(window);

  const int margin = FrameMargin(frame);
  if (QLayout* layout = window->layout()) {
    layout->setContentsMargins(margin, margin, margin, margin);
  }
  InstallFramePainter(window, frame);

  // A body of fixed width (the message box) takes that width; one with wrapped text is as tall as
  // its text needs at that width.
  QSize bodySize = body->minimumSize().expandedTo(body->sizeHint());
  if (body->minimumWidth() == body->maximumWidth()) bodySize.setWidth(body->minimumWidth());
  if (body->hasHeightForWidth()) {
    bodySize.setHeight(std::max(body->minimumHeight(), body->heightForWidth(bodySize.width())));
  }
  window->setFixedSize(bodySize + QSize(2 * margin, 2 * margin));

  if (caption != nullptr) caption->installEventFilter(new CaptionDrag(caption, window));
}

}  // namespace devbench
