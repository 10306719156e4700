#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

namespace Ui {
class XML_GUIDE;
}

namespace devbench {

// What the first-run guide's end codes mean; the main window carries the choice out.
inline constexpr int kGuideLater = 0;
inline constexpr int kGuideLogin = 1;
inline constexpr int kGuideImport = 2;

// The chooser a developer who has not signed in yet is greeted with (layout XML_GUIDE): sign in,
// import an offline package, or decide later. It does nothing itself but end with the choice;
// the close button, Escape and the window's close count as "later".
class CDlgGuide : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgGuide(QWidget* owner);
  ~CDlgGuide() override;

  void reject() override;

 private:
  void OnClick(const std::string& name);
  void ChooseLogin() { done(kGuideLogin); }
  void ChooseImport() { done(kGuideImport); }

  std::unique_ptr<Ui::XML_GUIDE> ui_;
};

// Runs the guide modally over `owner` (may be null) and returns its end code.
int RunGuideDialog(QWidget* owner);

}  // namespace devbench
