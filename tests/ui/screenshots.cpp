// Renders the main window offscreen in each language, for the README:
//   devbench_ui_screenshots <folder>  writes main-window-zh.png, -en.png and -tch.png there.
// The window shows a signed-in developer and an installation with some of the tools present.
#include <QApplication>
#include <QPixmap>
#include <QStackedWidget>
#include <array>
#include <filesystem>
#include <iostream>
#include <string>

#include "config/config_store.h"
#include "core/translator.h"
#include "tests/support/temp_dir.h"
#include "ui/find_control.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace {

// Grabs the widget as rendered and writes it as an image whose format follows the file's
// extension; on failure it reports to stderr and returns false, and main then stops with exit code
// 1.
bool Save(QWidget& window, const std::filesystem::path& file) {
  if (!window.grab().save(devbench::ToQ(file.string()))) {
    std::cerr << "cannot write " << file << "\n";
    return false;
  }
  std::cout << file.string() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder; anything else gives exit code 2.
  if (argc != 2) {
    std::cerr << "usage: devbench_ui_screenshots <output folder>\n";
    return 2;
  }
  const std::filesystem::path output = argv[1];
  // Set before QApplication is constructed, because the platform plugin is chosen at that point.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  devbench::ApplyProgramFont();

  devbench::test::TempDir temp;
  const std::filesystem::path install = temp / "sdk";
  for (const char* file : {"Tool/KavrinProtect/bin/kavrinprotector.exe",
                           "Tool/KavrinProtect/bin/QDProtector.exe", "Doc/readme.txt"}) {
    devbench::test::WriteFileBytes(install / file, "");
  }
  std::filesystem::create_directories(install / "Tool/KavrinProtect/help");
  // create_directories also succeeds when the folder already exists, so the same output folder can
  // be reused.
  std::filesystem::create_directories(output);

  struct Language {
    int index;
    const char* suffix;
  };
  constexpr std::array<Language, 3> kLanguages = {{{0, "zh"}, {1, "en"}, {2, "tch"}}};
  for (const Language& language : kLanguages) {
    // Each language opens a new store on the same file and sets the same values, so every shot
    // shows the same developer and installation.
    devbench::CConfigStore store(temp / "config.ini");
    store.Modify([&](devbench::ConfigValues& v) {
      v.language_index = language.index;
      v.install_path = install.string();
      v.deveoper_name = "张伟";
      v.developer_id = "DEV-0042";
      v.sdk_version = "2.2.0.34966";
    });
    // Installed before the window is built, so its layout comes up in this language.
    devbench::InstallTranslator(language.index);
    devbench::MainWindowServices services;
    services.store = &store;
    devbench::CDlgMain window(std::move(services));
    window.ShowMainWindow();
    // Lets pending layout and paint events run before the grab, which could otherwise miss them.
    QApplication::processEvents();
    if (!Save(window, output / (std::string("main-window-") + language.suffix + ".png"))) return 1;
    // Only language index 1 goes on to the extra shots.
    if (language.index != 1) continue;

    // The update area and a message box, in English only.
    if (auto* pages = devbench::FindControlAs<QStackedWidget>(&window, "tab_right", "tabctrl")) {
      pages->setCurrentIndex(6);
    }
    // If tab_right is not found, the window is saved on whatever page it already shows.
    if (!Save(window, output / "update-area-en.png")) return 1;
    devbench::CMessageBox box(&window,
                              "Require administrator privileges for checking updates, \npleae "
                              "restart program in administrator privilege.",
                              "Info", devbench::MessageButtons::kOkCancelWarning);
    // The box is shown without exec so the program does not wait for an answer; processEvents then
    // lays it out for the grab.
    box.show();
    QApplication::processEvents();
    if (!Save(box, output / "message-box-en.png")) return 1;
  }
  return 0;
}
