#include "ui/gui_prompts.h"

#include <QThread>

#include "core/process_exit.h"
#include "ui/install_path_dialog.h"
#include "ui/login_dialog.h"

namespace devbench {

GuiPrompts::GuiPrompts(const CloudAccount& account, QObject* parent)
    : QObject(parent), account_(account) {}

template <class Answer, class Ask>
Answer GuiPrompts::OnGuiThread(Ask ask) {
  // A blocking call from the GUI thread onto itself would wait for ever.
  if (QThread::currentThread() == thread()) return ask();
  // The program is ending: nobody will answer, as if the dialog had been closed.
  if (ProcessExitBegun()) return Answer{};
  Answer answer;
  QMetaObject::invokeMethod(
      this, [&answer, &ask] { answer = ask(); }, Qt::BlockingQueuedConnection);
  return answer;
}

std::optional<std::string> GuiPrompts::AskInstallPath() {
  return OnGuiThread<std::optional<std::string>>([] { return RunInstallPathDialog(nullptr); });
}

std::optional<DeveloperIdentity> GuiPrompts::AskLogin(const std::string& loginName) {
  return OnGuiThread<std::optional<DeveloperIdentity>>(
      [this, &loginName] { return RunLoginDialog(nullptr, account_, loginName); });
}

}  // namespace devbench
