#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <array>

#include "config/config_store.h"
#include "core/hot_key_text.h"
#include "platform/privileges.h"
#include "ui/config_save_message.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_SETTING.h"

namespace devbench {

namespace {

constexpr char kVersionText[] = "2.2.0.34966";

// Windows key codes of the keys whose Qt key is not the code itself.
struct KeyCode {
  Qt::Key key;
  std::uint16_t code;
  bool keypad;
};

constexpr std::array<KeyCode, 42> kKeyCodes = {{
    {Qt::Key_Backspace, 0x08, false},
    {Qt::Key_Tab, 0x09, false},
    {Qt::Key_Return, 0x0D, false},
    {Qt::Key_Pause, 0x13, false},
    {Qt::Key_Escape, 0x1B, false},
    {Qt::Key_Space, 0x20, false},
    {Qt::Key_PageUp, 0x21, false},
    {Qt::Key_PageDown, 0x22, false},
    {Qt::Key_End, 0x23, false},
    {Qt::Key_Home, 0x24, false},
    {Qt::Key_Left, 0x25, false},
    {Qt::Key_Up, 0x26, false},
    {Qt::Key_Right, 0x27, false},
    {Qt::Key_Down, 0x28, false},
    {Qt::Key_Print, 0x2C, false},
    {Qt::Key_Insert, 0x2D, false},
    {Qt::Key_Delete, 0x2E, false},
    {Qt::Key_Asterisk, 0x6A, true},
    {Qt::Key_Plus, 0x6B, true},
    {Qt::Key_Period, 0x6E, true},
    // The punctuation keys of a US layout, by their unshifted symbol first, so that a stored key
    // comes back as that symbol; with Shift held Qt names the shifted symbol of the same key.
    {Qt::Key_Semicolon, 0xBA, false},
    {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Period, 0xBE, false},
    {Qt::Key_Slash, 0xBF, false},
    {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_BracketLeft, 0xDB, false},
    {Qt::Key_Backslash, 0xDC, false},
    {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_Apostrophe, 0xDE, false},
    {Qt::Key_Colon, 0xBA, false},
    {Qt::Key_Plus, 0xBB, false},
    {Qt::Key_Less, 0xBC, false},
    {Qt::Key_Underscore, 0xBD, false},
    {Qt::Key_Greater, 0xBE, false},
    {Qt::Key_Question, 0xBF, false},
    {Qt::Key_AsciiTilde, 0xC0, false},
    {Qt::Key_BraceLeft, 0xDB, false},
    {Qt::Key_Bar, 0xDC, false},
    {Qt::Key_BraceRight, 0xDD, false},
    {Qt::Key_QuoteDbl, 0xDE, false},
}};
constexpr std::uint16_t kCodeNumpad0 = 0x60;
constexpr std::uint16_t kCodeF1 = 0x70;
constexpr int kFunctionKeys = 24;

std::uint16_t KeyToCode(Qt::Key key, bool keypad) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return static_cast<std::uint16_t>(keypad ? kCodeNumpad0 + (key - Qt::Key_0) : key);
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint16_t>(key);
  if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) {
    return static_cast<std::uint16_t>(kCodeF1 + (key - Qt::Key_F1));
  }
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.key == key && (entry.keypad == keypad || !entry.keypad)) return entry.code;
  }
  return 0;
}

QKeyCombination CodeToKey(std::uint16_t code) {
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    return QKeyCombination(static_cast<Qt::Key>(code));
  }
  if (code >= kCodeNumpad0 && code < kCodeNumpad0 + 10) {
    return QKeyCombination(Qt::KeypadModifier,
                           static_cast<Qt::Key>(Qt::Key_0 + code - kCodeNumpad0));
  }
  if (code >= kCodeF1 && code < kCodeF1 + kFunctionKeys) {
    return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + code - kCodeF1));
  }
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.code == code) {
      return QKeyCombination(entry.keypad ? Qt::KeypadModifier : Qt::NoModifier, entry.key);
    }
  }
  return QKeyCombination(Qt::Key_unknown);
}

}  // namespace

std::uint32_t HotKeyFromSequence(const QKeySequence& sequence) {
  if (sequence.isEmpty()) return 0;
  const QKeyCombination combination = sequence[0];
  const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
  std::uint16_t modifiers = 0;
  if (qtModifiers & Qt::AltModifier) modifiers |= kModAlt;
  if (qtModifiers & Qt::ControlModifier) modifiers |= kModControl;
  if (qtModifiers & Qt::ShiftModifier) modifiers |= kModShift;
  const std::uint16_t code =
      KeyToCode(combination.key(), (qtModifiers & Qt::KeypadModifier) != Qt::NoModifier);
  return static_cast<std::uint32_t>(modifiers) << 16 | code;
}

QKeySequence SequenceFromHotKey(std::uint32_t hotKey) {
  const auto code = static_cast<std::uint16_t>(hotKey & 0xFFFF);
  const auto modifiers = static_cast<std::uint16_t>(hotKey >> 16);
  if (code == 0) return {};
  const QKeyCombination key = CodeToKey(code);
  Qt::KeyboardModifiers qtModifiers = key.keyboardModifiers();
  if (modifiers & kModAlt) qtModifiers |= Qt::AltModifier;
  if (modifiers & kModControl) qtModifiers |= Qt::ControlModifier;
  if (modifiers & kModShift) qtModifiers |= Qt::ShiftModifier;
  return QKeySequence(QKeyCombination(qtModifiers, key.key()));
}

CDlgSetting::CDlgSetting(QWidget* owner, CConfigStore& store, SettingsHooks hooks)
    : QDialog(owner),
      store_(store),
      hooks_(std::move(hooks)),
      ui_(std::make_unique<Ui::XML_SETTING>()) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));

  // The settings as they stand now, devbench-cli's changes included.
  store_.Reload();
  const ConfigValues values = store_.Values();
  connect(ui_->lb_main, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ui_->tab_main->setCurrentIndex(row);
  });
  ui_->lb_main->setCurrentRow(0);
  // Showing the stored language is not a change: subscribe only afterwards.
  ui_->cbx_lang->setCurrentIndex(values.language_index);
  connect(ui_->cbx_lang, &QComboBox::currentIndexChanged, this, &CDlgSetting::OnLanguageChanged);
  ui_->ck_auto_start->setChecked(values.bBootAutoStart != 0);
  // Any change of the mark counts, not only a mouse click: the keyboard and assistive technology
  // toggle the box without clicking it.
  connect(ui_->ck_auto_start, &QCheckBox::toggled, this, &CDlgSetting::OnAutoStartToggled);
  ui_->ck_background_check->setChecked(values.background_check != 0);
  connect(ui_->ck_background_check, &QCheckBox::toggled, this,
          &CDlgSetting::OnBackgroundCheckToggled);
  // 0 is the lowest value and means no limit; the box says so instead of showing the number.
  ui_->sp_max_kbps->setSpecialValueText(ToQ(Tr("不限速")));
  ui_->sp_max_kbps->setValue(values.max_kbps);
  connect(ui_->sp_max_kbps, &QSpinBox::editingFinished, this, &CDlgSetting::OnMaxKbpsEdited);
  ui_->ht_open_tool_hot_key->setKeySequence(
      SequenceFromHotKey(ParseHotKeyText(values.openToolHotKey)));
  ui_->txt_version->setText(ToQ(kVersionText));
  network_ = std::make_unique<NetworkSettingsPage>(this, *ui_, store_, hooks_.pickFile);

  connect(ui_->btn_hot_key_set, &QPushButton::clicked, this, &CDlgSetting::OnHotKeySet);
  connect(ui_->btn_close, &QPushButton::clicked, this, &CDlgSetting::reject);
}

CDlgSetting::~CDlgSetting() = default;

void CDlgSetting::reject() {
  // A limit typed and not yet confirmed counts when the window closes.
  OnMaxKbpsEdited();
  network_->Commit();
  done(2);
}

void CDlgSetting::OnLanguageChanged(int index) {
  store_.Modify([index](ConfigValues& v) { v.language_index = index; });
  if (!SaveConfigOrTell(this, store_)) return;
  // The window texts were translated when each window was built: only a restart changes them.
  if (ShowMessage(this, Tr("语言设置成功，重启程序后生效，请确定是否立即重启？"), Tr("提示"),
                  MessageButtons::kOkCancel) == kMessageOk) {
    hooks_.restartElevated("");
  }
}

void CDlgSetting::OnAutoStartToggled(bool ticked) {
  if (IsAdmin()) {
    store_.Modify([ticked](ConfigValues& v) { v.bBootAutoStart = ticked ? 1 : 0; });
    if (SaveConfigOrTell(this, store_)) store_.ApplyAutoStart();
    return;
  }
  if (ShowMessage(this, Tr("修改此项需要管理员权限，请确定是否以管理员权限重启该程序？"),
                  Tr("提示"), MessageButtons::kOkCancel) == kMessageOk) {
    hooks_.restartElevated("");
  }
  // Without the rights nothing changed, so the mark goes back to what is stored; putting it back
  // is not a change of its own.
  const QSignalBlocker quiet(ui_->ck_auto_start);
  ui_->ck_auto_start->setChecked(!ticked);
}

void CDlgSetting::OnBackgroundCheckToggled(bool ticked) {
  // Only this user's tray program reads it, at its next check: no rights needed, no restart.
  store_.Modify([ticked](ConfigValues& v) { v.background_check = ticked ? 1 : 0; });
  SaveConfigOrTell(this, store_);
}

void CDlgSetting::OnMaxKbpsEdited() {
  // Read when an update or an offline download starts; one under way keeps its limit.
  // Text typed and not yet taken (an emptied box, on closing) counts.
  ui_->sp_max_kbps->interpretText();
  const int kbps = ui_->sp_max_kbps->value();
  if (store_.Values().max_kbps == kbps) return;
  store_.Modify([kbps](ConfigValues& v) { v.max_kbps = kbps; });
  SaveConfigOrTell(this, store_);
}

void CDlgSetting::OnHotKeySet() {
  const std::uint32_t hotKey = HotKeyFromSequence(ui_->ht_open_tool_hot_key->keySequence());
  const std::string text = FormatHotKeyText(static_cast<std::uint16_t>(hotKey >> 16),
                                            static_cast<std::uint16_t>(hotKey & 0xFFFF));
  store_.Modify([&text](ConfigValues& v) { v.openToolHotKey = text; });
  // Registering saves the configuration first; a key the system refuses is kept anyway and
  // nothing is said about it.
  TellIfSaveFailed(this, store_, hooks_.registerHotKey());
}

bool CDlgSetting::IsAdmin() const {
  return hooks_.isRunningAsAdmin ? hooks_.isRunningAsAdmin()
                                 : platform::IsRunningAsAdmin(store_.Values().install_path,
                                                              platform::AdminGate::kAutostart);
}

void RunSettingsDialog(QWidget* owner, CConfigStore& store, const SettingsHooks& hooks) {
  ModalDialog<CDlgSetting> dialog(owner, store, hooks);
  dialog.Exec();
}

}  // namespace devbench
