/*
 * Builds the first-run guide from its layout, gives its caption and tile buttons their icons, and
 * routes each click by button name to a member that ends the dialog. RunGuideDialog runs it
 * modally through ModalDialog and hands back that end code. Login and import end with their own
 * constants, and every other way out goes through reject.
 */
#include "ui/guide_dialog.h"

#include <array>

#include "ui/click_dispatch.h"
#include "ui/modal_dialog.h"
#include "ui/tool_icons.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_GUIDE.h"

namespace devbench {

CDlgGuide::CDlgGuide(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::XML_GUIDE>()) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));
  ui_->btn_developer_login->setIcon(GuideIcon(GuideTile::kLogin));
  ui_->btn_import_offline_package->setIcon(GuideIcon(GuideTile::kImport));
  ui_->btn_later->setIcon(GuideIcon(GuideTile::kLater));
  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
}

CDlgGuide::~CDlgGuide() = default;

void CDlgGuide::reject() { done(kGuideLater); }

void CDlgGuide::OnClick(const std::string& name) {
  // btn_later and btn_close share reject with Escape and the window's close, so all four end with
  // kGuideLater.
  static constexpr std::array<ClickRoute<CDlgGuide>, 4> kRoutes = {{
      {"btn_developer_login", &CDlgGuide::ChooseLogin},
      {"btn_import_offline_package", &CDlgGuide::ChooseImport},
      {"btn_later", &CDlgGuide::reject},
      {"btn_close", &CDlgGuide::reject},
  }};
  DispatchClick(this, name, std::span<const ClickRoute<CDlgGuide>>(kRoutes));
}

int RunGuideDialog(QWidget* owner) {
  ModalDialog<CDlgGuide> dialog(owner);
  return dialog.Exec();
}

}  // namespace devbench
