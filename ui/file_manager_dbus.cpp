#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrl>
#include <string>
#include <thread>

#include "platform/path_text.h"
#include "platform/process.h"
#include "ui/file_manager.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

constexpr int kFileManagerTimeoutMs = 10000;

void OpenFolder(const std::string& folder) {
  // OpenWithDesktop waits for xdg-open, which may wait for the program it starts.
  std::thread([folder] { platform::OpenWithDesktop(folder); }).detach();
}

// Without a file manager on the session bus, `fallback` is opened instead.
void AskFileManager(const QString& method, const std::filesystem::path& target,
                    const std::filesystem::path& fallback) {
  const std::string folder = platform::PathToUtf8(fallback);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return OpenFolder(folder);
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), method);
  call << QStringList{QUrl::fromLocalFile(ToQ(platform::PathToUtf8(target)))
                          .toString(QUrl::FullyEncoded)}
       << QString();
  // Asynchronous, because a file manager started on demand may take seconds to answer.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, folder] {
    if (watcher->isError()) OpenFolder(folder);
    watcher->deleteLater();
  });
}

}  // namespace

void ShowItemInFileManager(const std::filesystem::path& file) {
  AskFileManager(QStringLiteral("ShowItems"), file, file.parent_path());
}

void ShowFolderInFileManager(const std::filesystem::path& folder) {
  AskFileManager(QStringLiteral("ShowFolders"), folder, folder);
}

}  // namespace devbench
