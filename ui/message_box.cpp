/*
 * Builds the program's own message box and runs it modally. CMessageBox fills the translated
 * layout, shows the cancel button for every set but kOk and the warning icon only for
 * kOkCancelWarning. Every button ends the box with kMessageOk or kMessageCancel. ShowMessage runs
 * the box through ModalDialog over the owner's top-level window, and hands it to the test hook,
 * when one is set, from the event loop.
 */
#include "ui/message_box.h"

#include <QStyle>
#include <QTimer>

#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_SYS_XML_MSGBOX.h"

namespace devbench {

namespace {

MessageBoxHook& Hook() {
  // A function-local static, created on first use. An empty function means no hook is set.
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

CMessageBox::CMessageBox(QWidget* owner, const QString& text, const QString& caption,
                         MessageButtons buttons)
    : QDialog(owner), ui_(std::make_unique<Ui::SYS_XML_MSGBOX>()) {
  ui_->setupUi(this);
  TranslateLayout(this);
  setWindowTitle(caption);
  ui_->txt_caption->setText(caption);
  ui_->txt_message->setText(text);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));
  ui_->btn_cancel->setVisible(buttons != MessageButtons::kOk);
  const bool warning = buttons == MessageButtons::kOkCancelWarning;
  ui_->img_icon->setVisible(warning);
  if (warning) {
    ui_->img_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  }

  connect(ui_->btn_ok, &QPushButton::clicked, this, [this] { done(kMessageOk); });
  connect(ui_->btn_cancel, &QPushButton::clicked, this, [this] { done(kMessageCancel); });
  connect(ui_->btn_close, &QPushButton::clicked, this, [this] { done(kMessageCancel); });

  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
}

CMessageBox::~CMessageBox() = default;

QString CMessageBox::Text() const { return ui_->txt_message->text(); }

QString CMessageBox::Caption() const { return ui_->txt_caption->text(); }

void CMessageBox::reject() { done(kMessageCancel); }

int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                MessageButtons buttons) {
  ModalDialog<CMessageBox> box(owner != nullptr ? owner->window() : nullptr, ToQ(text),
                               ToQ(caption), buttons);
  if (Hook()) {
    // Queued with zero delay, so the hook runs once exec() has started the box's event loop. Using
    // the box as context drops the call if the box is gone.
    QTimer::singleShot(0, box.get(), [box = box.get()] { Hook()(*box); });
  }
  const int answer = box.Exec();
  // Closed with its owner: nobody answered.
  return box.get() != nullptr ? answer : kMessageCancel;
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace devbench
