/*
 * Binds the network fields of the settings layout to the config store. The constructor fills
 * proxy, CA file, request timeout and mirror address from the stored values and connects each
 * field's editingFinished signal to its handler. Each handler returns when the value equals the
 * stored one; otherwise it stores and saves it, with SaveConfigOrTell reporting a failed save. The
 * CA file and mirror handlers first reject invalid input with a message and put the stored value
 * back. Commit runs all four handlers, so that edits whose editingFinished never fired are still
 * kept.
 */
#include "ui/network_settings_page.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "config/config_store.h"
#include "core/translator.h"
#include "platform/path_text.h"
#include "ui/config_save_message.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui_XML_SETTING.h"
#include "update/mirror_source.h"

namespace devbench {
namespace {

std::string PickWithDesktopDialog(QWidget* owner, const std::string& title) {
  return FromQ(QFileDialog::getOpenFileName(owner, ToQ(title)));
}

}  // namespace

NetworkSettingsPage::NetworkSettingsPage(QWidget* dialog, Ui::XML_SETTING& ui, CConfigStore& store,
                                         FilePicker pickFile)
    : dialog_(dialog),
      ui_(ui),
      store_(store),
      pickFile_(pickFile ? std::move(pickFile) : FilePicker(PickWithDesktopDialog)) {
  const ConfigValues values = store_.Values();
  ui_.edit_proxy->setText(ToQ(values.proxy));
  ui_.edit_ca_file->setText(ToQ(values.ca_file));
  ui_.sp_request_timeout->setSuffix(ToQ(" " + Tr("秒")));
  ui_.sp_request_timeout->setValue(values.request_timeout_seconds);
  ui_.edit_mirror_url->setText(ToQ(values.mirror_url));
  // The connections use the dialog as their context, so they end with it. The lambdas capture
  // this, so the page must outlive them.
  QObject::connect(ui_.edit_proxy, &QLineEdit::editingFinished, dialog,
                   [this] { OnProxyEdited(); });
  QObject::connect(ui_.edit_ca_file, &QLineEdit::editingFinished, dialog,
                   [this] { OnCaFileEdited(); });
  QObject::connect(ui_.sp_request_timeout, &QSpinBox::editingFinished, dialog,
                   [this] { OnTimeoutEdited(); });
  QObject::connect(ui_.btn_choose_ca_file, &QPushButton::clicked, dialog,
                   [this] { ChooseCaFile(); });
  QObject::connect(ui_.edit_mirror_url, &QLineEdit::editingFinished, dialog,
                   [this] { OnMirrorEdited(); });
}

void NetworkSettingsPage::Commit() {
  OnProxyEdited();
  OnCaFileEdited();
  OnTimeoutEdited();
  OnMirrorEdited();
}

void NetworkSettingsPage::OnProxyEdited() {
  const std::string proxy = FromQ(ui_.edit_proxy->text().trimmed());
  // An unchanged value saves nothing, so running Commit after the handlers already ran does not
  // save twice.
  if (store_.Values().proxy == proxy) return;
  store_.Modify([&proxy](ConfigValues& v) { v.proxy = proxy; });
  SaveConfigOrTell(dialog_, store_);
}

void NetworkSettingsPage::OnCaFileEdited() {
  const std::string file = FromQ(ui_.edit_ca_file->text().trimmed());
  if (store_.Values().ca_file == file) return;
  std::error_code error;
  // An empty name clears the setting. A non-empty one must name an existing regular file, and a
  // filesystem error counts as absent.
  if (!file.empty() && !std::filesystem::is_regular_file(platform::PathFromUtf8(file), error)) {
    // Every request would fail with it: the stored file stays until a usable one is given.
    ShowMessage(dialog_, FormatText(Tr("CA证书文件%s不存在"), {file}), Tr("提示"),
                MessageButtons::kOk);
    ui_.edit_ca_file->setText(ToQ(store_.Values().ca_file));
    return;
  }
  store_.Modify([&file](ConfigValues& v) { v.ca_file = file; });
  SaveConfigOrTell(dialog_, store_);
}

void NetworkSettingsPage::OnTimeoutEdited() {
  // interpretText makes the spin box take text that was typed but not yet committed, so value()
  // matches what is shown.
  ui_.sp_request_timeout->interpretText();
  const int seconds = ui_.sp_request_timeout->value();
  if (store_.Values().request_timeout_seconds == seconds) return;
  store_.Modify([seconds](ConfigValues& v) { v.request_timeout_seconds = seconds; });
  SaveConfigOrTell(dialog_, store_);
}

void NetworkSettingsPage::OnMirrorEdited() {
  const std::string address = FromQ(ui_.edit_mirror_url->text().trimmed());
  if (store_.Values().mirror_url == address) return;
  // An empty address clears the mirror; otherwise ParseMirrorAddress must accept it.
  if (!address.empty() && !ParseMirrorAddress(address)) {
    // An update would only log that it ignores it: say so while the address can be mended.
    ShowMessage(
        dialog_,
        FormatText(Tr("镜像地址%s无效：请填写http://、https://或file://地址，或文件夹的完整路径"),
                   {address}),
        Tr("提示"), MessageButtons::kOk);
    ui_.edit_mirror_url->setText(ToQ(store_.Values().mirror_url));
    return;
  }
  store_.Modify([&address](ConfigValues& v) { v.mirror_url = address; });
  SaveConfigOrTell(dialog_, store_);
}

void NetworkSettingsPage::ChooseCaFile() {
  const std::string file = pickFile_(dialog_, Tr("选择CA证书文件"));
  // An empty result is a cancelled dialog, and the field stays as it was.
  if (file.empty()) return;
  ui_.edit_ca_file->setText(ToQ(file));
  // Runs the same check and save as typing a name.
  OnCaFileEdited();
}

}  // namespace devbench
