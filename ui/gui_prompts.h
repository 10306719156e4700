#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "account/cloud_account.h"
#include "config/prompts.h"

namespace devbench {

// The engine's questions answered with the program's dialogs. Create it on the GUI thread: the
// dialogs always run there, and a worker that asks waits until the user has answered.
class GuiPrompts : public QObject, public Prompts {
  Q_OBJECT
 public:
  // `account` signs in the login dialog; it must outlive every question.
  explicit GuiPrompts(const CloudAccount& account, QObject* parent = nullptr);

  std::optional<std::string> AskInstallPath() override;
  std::optional<DeveloperIdentity> AskLogin(const std::string& loginName) override;

 private:
  // Runs `ask` on this object's thread and returns its answer.
  template <class Answer, class Ask>
  Answer OnGuiThread(Ask ask);

  const CloudAccount& account_;
};

}  // namespace devbench
