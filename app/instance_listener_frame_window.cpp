#include <QCoreApplication>

#include "app/instance_listener.h"
#include "platform/frame_window.h"

namespace devbench {
namespace {

// The frame window's procedure runs inside a sent message, with the sender waiting: the request
// is queued for the event loop instead of opening windows there.
std::function<void()> Queued(std::function<void()> request) {
  return [request = std::move(request)] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), request, Qt::QueuedConnection);
  };
}

}  // namespace

struct InstanceListener::Impl {
  std::function<void()> activate;
  std::function<void()> startRuntimeUpdater;
};

InstanceListener::InstanceListener(std::function<void()> activate,
                                   std::function<void()> startRuntimeUpdater)
    : impl_(new Impl{std::move(activate), std::move(startRuntimeUpdater)}) {}

InstanceListener::~InstanceListener() = default;

void InstanceListener::Listen() {
  platform::OpenFrameWindow({Queued(impl_->activate), Queued(impl_->startRuntimeUpdater)});
}

void InstanceListener::Close() { platform::CloseFrameWindow(); }

}  // namespace devbench
