#include <QLocalServer>
#include <QLocalSocket>

#include "app/instance_listener.h"
#include "platform/path_text.h"
#include "platform/single_instance.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

// A sender writes one short word; anything longer than this without a line break is not ours.
constexpr qint64 kMaxLineBytes = 256;

}  // namespace

struct InstanceListener::Impl {
  Impl(std::function<void()> activateRequest, std::function<void()> updaterRequest)
      : activate(std::move(activateRequest)), startRuntimeUpdater(std::move(updaterRequest)) {}

  std::function<void()> activate;
  std::function<void()> startRuntimeUpdater;
  QLocalServer server;

  void Serve(QLocalSocket* connection) {
    QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QObject::connect(connection, &QLocalSocket::readyRead, &server, [this, connection] {
      if (connection->canReadLine()) {
        const QByteArray line = connection->readLine(kMaxLineBytes).trimmed();
        // Closing tells the sender that its line was taken, so a second start ends at once and
        // never waits while the window is made and shown.
        connection->disconnectFromServer();
        HandleLine(line);
      } else if (connection->bytesAvailable() > kMaxLineBytes) {
        connection->abort();
      }
    });
  }

  void HandleLine(const QByteArray& line) {
    if (line == "activate") {
      activate();
    } else if (line == "start-runtime-updater") {
      startRuntimeUpdater();
    }
  }
};

InstanceListener::InstanceListener(std::function<void()> activate,
                                   std::function<void()> startRuntimeUpdater)
    : impl_(std::make_unique<Impl>(std::move(activate), std::move(startRuntimeUpdater))) {}

InstanceListener::~InstanceListener() = default;

void InstanceListener::Listen() {
  const QString path = ToQ(platform::PathToUtf8(platform::FrameSocketPath()));
  // The single-instance lock is ours, so a socket file still there was left by an instance that
  // is gone; listening fails while the file exists.
  QLocalServer::removeServer(path);
  QLocalServer& server = impl_->server;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(path)) return;
  QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
    while (QLocalSocket* connection = impl_->server.nextPendingConnection()) {
      impl_->Serve(connection);
    }
  });
}

void InstanceListener::Close() { impl_->server.close(); }

}  // namespace devbench
