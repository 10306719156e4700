/*
 * Tests the message box through the hook set with SetMessageBoxHook, which runs on each box that
 * ShowMessage opens. ShowAndAnswer's hook records into a Seen what the box shows: text, caption,
 * whether the cancel button and icon are visible, and the OK button's label. It then clicks the
 * named button or rejects the box, and returns ShowMessage's result. The tests cover the result
 * for each button set and press, the button captions for each translator language, and a long text
 * growing the box's height. TearDown clears the hook and sets language 0 again, so each test
 * starts from the same state.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <string>

#include "core/translator.h"
#include "ui/find_control.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

// What the box looked like when the hook answered it.
struct Seen {
  QString text;
  QString caption;
  bool cancelShown = false;
  bool iconShown = false;
  QString okText;
};

class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hook holds references into the last ShowAndAnswer call, so it is cleared before another
    // test can open a box.
    SetMessageBoxHook({});
    // ButtonCaptionsFollowTheLanguage switches the language; putting back 0 keeps the other tests'
    // expected captions valid.
    InstallTranslator(0);
  }

  // Answers the next box by clicking `control` (or, for "escape", by rejecting it).
  int ShowAndAnswer(MessageButtons buttons, const std::string& control, Seen& seen) {
    // Captures by reference, so the box must be answered before ShowAndAnswer returns and `seen`
    // is read.
    SetMessageBoxHook([&](CMessageBox& box) {
      seen.text = box.Text();
      seen.caption = box.Caption();
      // isVisibleTo(&box) judges visibility relative to the box, so the check does not depend on
      // the box itself being on screen yet.
      seen.cancelShown = FindControl(&box, "btn_cancel", "imgbtn")->isVisibleTo(&box);
      seen.iconShown = FindControl(&box, "img_icon", "img")->isVisibleTo(&box);
      seen.okText = FindControlAs<QPushButton>(&box, "btn_ok", "imgbtn")->text();
      // The "escape" case stands for closing the box without any button and is expected to give
      // kMessageCancel.
      if (control == "escape") return box.reject();
      auto* button = FindControlAs<QPushButton>(&box, control, "imgbtn");
      // An ASSERT inside the lambda only leaves the lambda, which is why it returns void; the
      // missing button still fails the test.
      ASSERT_NE(button, nullptr);
      button->click();
    });
    return ShowMessage(nullptr, "文件下载失败!", "提示", buttons);
  }
};

// One row per button set and press: the expected ShowMessage result and whether cancel and icon
// should be visible.
struct Case {
  MessageButtons buttons;
  const char* press;
  int result;
  bool cancelShown;
  bool iconShown;
};

TEST_F(MessageBoxTest, ReturnsThePressedButtonOfEachSet) {
  const Case cases[] = {
      {MessageButtons::kOk, "btn_ok", kMessageOk, false, false},
      // The caption's close button gives 2 even when the box offers only OK.
      {MessageButtons::kOk, "btn_close", kMessageCancel, false, false},
      {MessageButtons::kOk, "escape", kMessageCancel, false, false},
      {MessageButtons::kOkCancel, "btn_ok", kMessageOk, true, false},
      {MessageButtons::kOkCancel, "btn_cancel", kMessageCancel, true, false},
      {MessageButtons::kOkCancel, "btn_close", kMessageCancel, true, false},
      {MessageButtons::kOkCancelWarning, "btn_ok", kMessageOk, true, true},
      {MessageButtons::kOkCancelWarning, "btn_cancel", kMessageCancel, true, true},
      {MessageButtons::kOkCancelWarning, "btn_close", kMessageCancel, true, true},
  };
  for (const Case& c : cases) {
    // Labels every failure in this iteration with the enum's integer value and the pressed
    // control's name.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.buttons)) + " " + c.press);
    Seen seen;
    EXPECT_EQ(ShowAndAnswer(c.buttons, c.press, seen), c.result);
    EXPECT_EQ(seen.text, ToQ("文件下载失败!"));
    EXPECT_EQ(seen.caption, ToQ("提示"));
    EXPECT_EQ(seen.cancelShown, c.cancelShown);
    EXPECT_EQ(seen.iconShown, c.iconShown);
  }
}

// The caller translates text and caption; the box translates its own buttons.
TEST_F(MessageBoxTest, ButtonCaptionsFollowTheLanguage) {
  // Pairs a translator language index with the OK caption expected under it; the message text must
  // stay unchanged in all three.
  const std::pair<int, const char*> cases[] = {{0, "确定"}, {1, "OK"}, {2, "確定"}};
  for (const auto& [language, ok] : cases) {
    InstallTranslator(language);
    Seen seen;
    ShowAndAnswer(MessageButtons::kOk, "btn_ok", seen);
    EXPECT_EQ(seen.okText, ToQ(ok)) << language;
    EXPECT_EQ(seen.text, ToQ("文件下载失败!")) << language;
  }
}

// A long text makes the box taller instead of being cut off; the width stays.
TEST_F(MessageBoxTest, LongTextGrowsTheBoxDownwards) {
  const QString line =
      ToQ("安装VQ程序失败，请手动下载安装。若未安装VQ程序，SDK可正常使用，但会影响SDk编程后的正常测"
          "试！");
  CMessageBox shortBox(nullptr, ToQ("提示"), QString(), MessageButtons::kOk);
  CMessageBox longBox(nullptr, line + line + line, QString(), MessageButtons::kOk);
  // Same width for one short word and three long lines shows that the text wraps instead of
  // widening the box.
  EXPECT_EQ(longBox.width(), shortBox.width());
  EXPECT_GT(longBox.height(), shortBox.height());
  auto* text = FindControl(&longBox, "txt_message", "text");
  ASSERT_NE(text, nullptr);
  // Showing the box applies its layout, so the label's real height is known before it is compared.
  longBox.show();
  // The label must be at least as tall as its wrapped text needs at its width, so no line is cut
  // off.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
}

}  // namespace
}  // namespace devbench
