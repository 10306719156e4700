/*
 * Tests the cloud sign-in dialog against the account fixture's simulator. It covers the order of
 * the input checks, Enter in the password edit, a wrong password, closing while a request is
 * pending, and the question asked when the account's developer id differs from the stored one. The
 * fixture's message-box hook records each box's text and clicks the button named by answer_, so a
 * test picks the answer before any box appears. Requests("token") shows how many sign-in calls
 * reached the simulator, and store_ shows what the configuration received.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "core/translator.h"
#include "tests/support/account_fixture.h"
#include "tests/ui/modal_answer.h"
#include "ui/find_control.h"
#include "ui/login_dialog.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

using test::kDeveloper;
using test::kDeveloperId;
using test::kPassword;

// Generous: only a dead simulator ever reaches it.
constexpr int kPatienceMs = 20000;

// Polls every 10 ms while handling events through QTest::qWait, for at most kPatienceMs. It
// returns a final check, so a condition that turns true on the last step still counts.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int waited = 0; waited < kPatienceMs && !condition(); waited += 10) QTest::qWait(10);
  return condition();
}

class LoginDialogTest : public test::AccountFixture {
 protected:
  // Translator index 0 gives the tip and message texts that the tests compare against.
  LoginDialogTest() {
    InstallTranslator(0);
    SetMessageBoxHook([this](CMessageBox& box) {
      messages_.push_back(FromQ(box.Text()));
      FindControlAs<QPushButton>(&box, answer_, "imgbtn")->click();
    });
  }
  // The hook captures this, so it is removed first. WaitForAbandonedSignIns then lets sign-ins
  // left running by closed dialogs finish before the base fixture is destroyed.
  ~LoginDialogTest() override {
    SetMessageBoxHook({});
    WaitForAbandonedSignIns();
  }

  static QLineEdit* Edit(QWidget& dialog, const char* name) {
    return FindControlAs<QLineEdit>(&dialog, name, "edit");
  }
  static QPushButton* Button(QWidget& dialog, const char* name, const char* kind = "imgbtn") {
    return FindControlAs<QPushButton>(&dialog, name, kind);
  }
  static std::string Tip(QWidget& dialog) {
    return FromQ(FindControlAs<QLabel>(&dialog, "txt_tip", "text")->text());
  }
  static void Type(QWidget& dialog, const std::string& name, const std::string& password) {
    Edit(dialog, "edit_user_name")->setText(ToQ(name));
    Edit(dialog, "edit_password")->setText(ToQ(password));
  }
  // True only when the password edit and both OK and Cancel are enabled. The dialog disables them
  // while a request is pending, as the wrong-password test shows.
  static bool Editable(QWidget& dialog) {
    return Edit(dialog, "edit_password")->isEnabled() && Button(dialog, "btn_ok")->isEnabled() &&
           Button(dialog, "btn_cancel")->isEnabled();
  }

  // The button the message-box hook clicks; tests change it before triggering a box.
  const char* answer_ = "btn_ok";
  std::vector<std::string> messages_;
};

// The cases run in order on one dialog, so each tip must replace the previous one. The last case
// shows that the name is checked before the password even when both are bad.
TEST_F(LoginDialogTest, InputProblemsShowInTheTipInCheckOrder) {
  struct Case {
    const char* name;
    const char* password;
    const char* tip;
  } cases[] = {
      {"", "", "请输入用户名"},
      {kDeveloper, "", "请输入密码"},
      {kDeveloper, "a b", "密码中不可包含空格"},
      {"a@bc", kPassword, "用户名格式不正确，请填写有效邮箱或手机号"},
      {"", "a b", "请输入用户名"},
  };
  // The third argument is a name to lock. The wrong-password test shows that a non-empty one
  // disables the name edit.
  CDlgCloudUserLogin dialog(nullptr, account_, "");
  dialog.show();
  for (const Case& c : cases) {
    Type(dialog, c.name, c.password);
    Button(dialog, "btn_ok")->click();
    EXPECT_EQ(Tip(dialog), c.tip) << c.name << "|" << c.password;
    EXPECT_TRUE(Editable(dialog)) << "nothing was sent";
  }
  // No case got past the input checks, so the token route saw no request at all.
  EXPECT_TRUE(Requests("token").empty());
}

TEST_F(LoginDialogTest, EnterInThePasswordEditSignsInAndHandsBackTheIdentity) {
  test::AnswerModalDialog([](QWidget& dialog) {
    Type(dialog, kDeveloper, kPassword);
    QTest::keyClick(Edit(dialog, "edit_password"), Qt::Key_Return);
  });
  // The identity is returned, but storing it is left to the caller.
  const std::optional<DeveloperIdentity> identity = RunLoginDialog(nullptr, account_, "");
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->name, kDeveloper);
  EXPECT_EQ(identity->id, kDeveloperId);
  EXPECT_FALSE(identity->accessToken.empty());
  EXPECT_EQ(Requests("token").size(), 1u) << "Enter signs in once";
  EXPECT_TRUE(store_.Values().access_token.empty()) << "the opener stores, not the dialog";
}

// The pending tip appears as soon as OK is clicked. WaitUntil then waits for the simulator's
// answer to replace it.
TEST_F(LoginDialogTest, WrongPasswordKeepsTheDialogOpenWithTheLockedNameStillLocked) {
  CDlgCloudUserLogin dialog(nullptr, account_, kDeveloper);
  dialog.show();
  EXPECT_FALSE(Edit(dialog, "edit_user_name")->isEnabled());
  EXPECT_EQ(FromQ(Edit(dialog, "edit_user_name")->text()), kDeveloper);

  Edit(dialog, "edit_password")->setText("wrong");
  Button(dialog, "btn_ok")->click();
  EXPECT_EQ(Tip(dialog), "正在登录...");
  EXPECT_FALSE(Editable(dialog));
  ASSERT_TRUE(WaitUntil([&] { return Tip(dialog) != "正在登录..."; }));

  EXPECT_EQ(Tip(dialog), "用户不存在或密码错误");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Editable(dialog)) << "the user can try again";
  EXPECT_FALSE(Edit(dialog, "edit_user_name")->isEnabled());
  EXPECT_EQ(FromQ(Edit(dialog, "edit_password")->text()), "wrong");
}

TEST_F(LoginDialogTest, ClosingWhileSigningInEndsAtOnceAndDeliversNothing) {
  // The token route stalls for 1500 ms, long enough for each closer to act while the request is
  // still pending.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"token","fault":"stall","ms":1500}]})"));
  // The account belongs to another developer: not even force_update may be stored.
  store_.Modify([](ConfigValues& v) { v.developer_id = "00000009AAAAAAAA"; });
  // Escape and the close button are the only ways out here, because Cancel is disabled while
  // signing in, as checked below.
  for (const char* closer : {"btn_close", "escape"}) {
    CDlgCloudUserLogin dialog(nullptr, account_, "");
    dialog.show();
    Type(dialog, kDeveloper, kPassword);
    Button(dialog, "btn_ok")->click();
    ASSERT_EQ(Tip(dialog), "正在登录...");
    EXPECT_FALSE(Button(dialog, "btn_cancel")->isEnabled());

    if (std::string(closer) == "escape") {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
      Button(dialog, closer)->click();
    }
    // The dialog must end with kLoginCancelled at once, without waiting for the stalled request.
    EXPECT_EQ(dialog.result(), kLoginCancelled) << closer;
    EXPECT_FALSE(dialog.isVisible()) << closer;

    WaitForAbandonedSignIns();
    QTest::qWait(50);  // lets a result that was wrongly posted arrive
    EXPECT_EQ(Tip(dialog), "正在登录...") << closer << ": no result shown later";
    EXPECT_TRUE(dialog.Identity().accessToken.empty()) << closer;
  }
  // Across both attempts the store keeps the other developer's id, no token and force_update 0.
  EXPECT_TRUE(store_.Values().access_token.empty());
  EXPECT_EQ(store_.Values().developer_id, "00000009AAAAAAAA");
  EXPECT_EQ(store_.Values().force_update, 0);
}

// Each case resets the store to another developer id with force_update 0. The hook then clicks
// answer_ on the mismatch question.
TEST_F(LoginDialogTest, ChangedDeveloperAsksAndOnlyOkKeepsTheNewIdentity) {
  struct Case {
    const char* answer;
    bool signedIn;
  } cases[] = {{"btn_cancel", false}, {"btn_ok", true}};
  for (const Case& c : cases) {
    store_.Modify([](ConfigValues& v) {
      v.developer_id = "00000009AAAAAAAA";
      v.force_update = 0;
    });
    answer_ = c.answer;
    messages_.clear();
    CDlgCloudUserLogin dialog(nullptr, account_, "");
    dialog.show();
    Type(dialog, kDeveloper, kPassword);
    Button(dialog, "btn_ok")->click();
    ASSERT_TRUE(WaitUntil([&] { return !messages_.empty(); })) << c.answer;

    EXPECT_EQ(messages_[0], "检测到该账号开发者ID和之前的不一致，是否继续？");
    EXPECT_EQ(dialog.result() == kLoginSignedIn, c.signedIn) << c.answer;
    EXPECT_EQ(dialog.Identity().id, c.signedIn ? kDeveloperId : "") << c.answer;
    EXPECT_EQ(Tip(dialog), c.signedIn ? "" : "检测到登录账户所属开发者ID与旧的不一样") << c.answer;
    // force_update is 1 even after Cancel, so the dialog writes it when it finds the mismatch, not
    // only when the user accepts.
    EXPECT_EQ(store_.Values().force_update, 1) << c.answer << ": set before the answer";
  }
}

}  // namespace
}  // namespace devbench
