#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class SYS_XML_MSGBOX;
}

namespace devbench {

// The button sets the program asks with; the values are those of the Windows message box.
enum class MessageButtons : int {
  kOk = 0,                  // "确定"
  kOkCancel = 1,            // "确定", "取消"
  kOkCancelWarning = 0x31,  // "确定", "取消" and a warning icon
};

// What ShowMessage returns.
inline constexpr int kMessageOk = 1;
inline constexpr int kMessageCancel = 2;  // also the caption's close button and Escape

// The program's message box (layout SYS_XML_MSGBOX): a caption strip with the caption and a
// close button, an optional warning icon, the text in blue, and the buttons of the set centred
// at the bottom. Its controls: txt_caption, btn_close, img_icon, txt_message, btn_ok, btn_cancel.
class CMessageBox : public QDialog {
  Q_OBJECT
 public:
  CMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageButtons buttons);
  ~CMessageBox() override;

  QString Text() const;
  QString Caption() const;

  // Escape and the window manager's close end the box like its close button.
  void reject() override;

 private:
  std::unique_ptr<Ui::SYS_XML_MSGBOX> ui_;
};

// Shows `text` modally over `owner` (may be null) and returns the button pressed: kMessageOk or
// kMessageCancel. `text` and `caption` are shown as given: callers translate them with Tr; the
// button captions are translated here.
int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                MessageButtons buttons);

// For tests: every box ShowMessage puts on screen is handed to the hook once it runs, and the
// hook ends it (clicks btn_ok, btn_cancel or btn_close; calls done). An empty hook removes it.
using MessageBoxHook = std::function<void(CMessageBox& box)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace devbench
