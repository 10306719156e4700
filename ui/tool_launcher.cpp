#include "ui/tool_launcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrl>
#include <thread>

#include "platform/process.h"
#include "ui/qt_text.h"

namespace devbench {

namespace {

constexpr int kFileManagerTimeoutMs = 10000;

class DesktopLauncher : public ToolLauncher {
 public:
  void StartProgram(const std::filesystem::path& program, const std::string& params) override {
    platform::StartProgram(program, params);
  }

  void Open(const std::string& target) override {
    // OpenWithDesktop waits for xdg-open, which may wait for the program it starts.
    std::thread([target] { platform::OpenWithDesktop(target); }).detach();
  }

  void ShowFolder(const std::filesystem::path& folder) override {
    const std::string path = folder.string();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Open(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QUrl::fromLocalFile(ToQ(path)).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, because a file manager started on demand may take seconds to answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, path] {
      if (watcher->isError()) Open(path);
      watcher->deleteLater();
    });
  }
};

}  // namespace

ToolLauncher& DesktopToolLauncher() {
  static DesktopLauncher launcher;
  return launcher;
}

}  // namespace devbench
