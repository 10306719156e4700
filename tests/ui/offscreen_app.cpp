// One QApplication for the whole test run, on the offscreen platform so that no display is
// needed.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/look.h"

namespace {

// The offscreen platform says so each time a window asks for what it cannot do (opacity,
// raising); that is expected here and only hides the test output.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

class OffscreenApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(QuietHandler);
    static int argc = 1;
    static char name[] = "devbench_ui_tests";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process: widgets of static fixtures may outlive main.
    new QApplication(argc, argv);
    devbench::ApplyProgramFont();
  }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace
