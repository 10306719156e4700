#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "account/cloud_account.h"
#include "config/config_values.h"
#include "util/result_code.h"

namespace Ui {
class XML_USER_LOGIN;
}

namespace devbench {

// What the login dialog's end codes mean.
inline constexpr int kLoginSignedIn = 1;
inline constexpr int kLoginCancelled = 2;

// The sign-in dialog (layout XML_USER_LOGIN): login name and password, checked here, then sent
// by a worker thread; the outcome shows in txt_tip. Ends with kLoginSignedIn once the identity is
// complete, with kLoginCancelled on Cancel, the close button, Escape or the window's close. It
// stores nothing: whoever opened it keeps the identity.
class CDlgCloudUserLogin : public QDialog {
  Q_OBJECT
 public:
  // A non-empty `loginName` is shown and locked, and the password edit gets the focus.
  CDlgCloudUserLogin(QWidget* owner, const CloudAccount& account, const std::string& loginName);
  // A sign-in still running is abandoned.
  ~CDlgCloudUserLogin() override;

  // Complete after the dialog ended with kLoginSignedIn.
  const DeveloperIdentity& Identity() const { return identity_; }

  void reject() override;

 private:
  struct SignInTask;

  void OnClick(const std::string& name);
  void OnOk();
  void OnRegister();
  void OnPasswordForget();
  void OnSignInDone(ResultCode result, const DeveloperIdentity& identity);
  void Abandon();
  void SetEditing(bool editing);
  void ShowTip(const std::string& source, bool progress = false);

  const CloudAccount& account_;
  std::unique_ptr<Ui::XML_USER_LOGIN> ui_;
  bool nameLocked_ = false;
  DeveloperIdentity identity_;
  std::shared_ptr<SignInTask> task_;
};

// Runs the dialog modally over `owner` (may be null): the identity signed in with, or nullopt
// when it was cancelled or closed.
std::optional<DeveloperIdentity> RunLoginDialog(QWidget* owner, const CloudAccount& account,
                                                const std::string& loginName);

// A closed dialog does not wait for its sign-in, but the sign-in still uses the account and its
// store: at exit (and at the end of a test) wait for such sign-ins before those go away.
void WaitForAbandonedSignIns();

}  // namespace devbench
