#include "ui/config_save_message.h"

#include "config/config_store.h"
#include "core/translator.h"
#include "ui/message_box.h"

namespace devbench {

bool SaveConfigOrTell(QWidget* owner, CConfigStore& store) {
  const std::error_code error = store.Save();
  if (!error) return true;
  ShowMessage(owner, store.SaveFailureText(error), Tr("提示"), MessageButtons::kOk);
  return false;
}

}  // namespace devbench
