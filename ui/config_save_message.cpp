/*
 * Turns a failed configuration save into an OK-only message box over owner, using the store's
 * failure text; a successful save shows nothing and returns true.
 */
#include "ui/config_save_message.h"

#include "config/config_store.h"
#include "core/translator.h"
#include "ui/message_box.h"

namespace devbench {

bool SaveConfigOrTell(QWidget* owner, CConfigStore& store) {
  return TellIfSaveFailed(owner, store, store.Save());
}

bool TellIfSaveFailed(QWidget* owner, const CConfigStore& store, const std::error_code& error) {
  if (!error) return true;
  ShowMessage(owner, store.SaveFailureText(error), Tr("提示"), MessageButtons::kOk);
  return false;
}

}  // namespace devbench
