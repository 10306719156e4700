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
  platform::ToolStart StartProgram(const std::filesystem::path& program,
                                   const std::string& params) override {
    return platform::StartTool(program, params);
  }

  void Open(const std::string& target) override {
    // OpenWithDesktop waits for xdg-open, which may wait for the program it starts.
    std::thread([target] { platform::OpenWithDesktop(target); }).detach();
  }

  void ShowFolder(const std::filesystem::path& folder) override {
    AskFileManager(QStringLiteral("ShowFolders"), folder, folder);
  }

  void ShowItem(const std::filesystem::path& file) override {
    AskFileManager(QStringLiteral("ShowItems"), file, file.parent_path());
  }

 private:
  // Without a file manager on the session bus, `fallback` is opened instead.
  void AskFileManager(const QString& method, const std::filesystem::path& target,
                      const std::filesystem::path& fallback) {
    const std::string folder = fallback.string();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Open(folder);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(ToQ(target.string())).toString(QUrl::FullyEncoded)}
         << QString();
    // Asynchronous, because a file manager started on demand may take seconds to answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, folder] {
      if (watcher->isError()) Open(folder);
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
