// Runs one first installation in the real main window, with its frame and look, driven from its
// update page as a user would (the update area, "开始检测", then "立即更新"), and prints what
// update-gui.sh measures:
//   seconds=<from "立即更新" to the success line in the log> cpu_s=<processor time meanwhile>
//   peak_mb=<peak resident memory> rows=<log rows> qt_warnings=<messages Qt wrote meanwhile>
// Usage: devbench_update_gui_bench <config file> <install folder>
// The configuration holds a signed-in developer and service addresses that point at the
// simulator; CURL_CA_BUNDLE names its CA. The platform is offscreen unless QT_QPA_PLATFORM says
// otherwise.
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "account/http_request.h"
#include "config/config_store.h"
#include "core/translator.h"
#include "ui/find_control.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/update_pages.h"

namespace {

using namespace devbench;
using Stopwatch = std::chrono::steady_clock;

// Qt's messages are counted only while the update runs; the offscreen platform's notes about
// what it cannot do (raising, opacity) come when the window is shown.
bool countingMessages = false;
long qtWarnings = 0;

void CountingHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (!countingMessages || type == QtDebugMsg || type == QtInfoMsg) return;
  if (++qtWarnings <= 3) std::fprintf(stderr, "Qt: %s\n", qPrintable(message));
}

rusage Usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double ProcessorSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class T>
T& Control(QWidget& window, const char* name, const char* kind) {
  T* control = FindControlAs<T>(&window, name, kind);
  if (control == nullptr) {
    std::fprintf(stderr, "the main window has no %s %s\n", kind, name);
    std::exit(1);
  }
  return *control;
}

void Press(QWidget& window, const char* name) {
  QTest::mouseClick(&Control<QAbstractButton>(window, name, "button"), Qt::LeftButton);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CONFIG INSTALL_FOLDER\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  qInstallMessageHandler(CountingHandler);
  ApplyProgramFont();
  InitHttpOnce();

  CConfigStore store(argv[1]);
  store.Modify([&](ConfigValues& v) { v.install_path = argv[2]; });
  MainWindowServices services;
  services.store = &store;
  services.isRunningAsAdmin = [] { return true; };
  services.releaseSingleInstance = [] {};
  CDlgMain window(std::move(services));
  window.ShowMainWindow();

  auto& pages = Control<QStackedWidget>(window, "tab_update", "tabctrl");
  auto& log = Control<QListView>(window, "lv_log_fix", "listview");
  const QString success = ToQ(Tr("已成功更新啦！"));
  Stopwatch::time_point start;
  double seconds = -1;
  double processorSeconds = 0;

  // The update has ended once the line above the log's blank row is the success or the failure
  // line, as the log shows it. Not quit(): that asks the windows to close first, and the main
  // window only hides.
  auto ended = [&] {
    if (!countingMessages) return;
    QAbstractItemModel* rows = log.model();
    const int count = rows->rowCount();
    if (count < 2) return;
    const QModelIndex last = rows->index(count - 2, 0);
    const QString text = last.data().toString();
    if (text == success) {
      seconds = std::chrono::duration<double>(Stopwatch::now() - start).count();
      processorSeconds += ProcessorSeconds(Usage());
      countingMessages = false;
      QApplication::exit(0);
    } else if (last.data(Qt::ForegroundRole).value<QColor>() == QColor(0xff, 0, 0)) {
      std::fprintf(stderr, "the update failed: %s\n", qPrintable(text));
      countingMessages = false;
      QApplication::exit(1);
    }
  };
  QObject::connect(log.model(), &QAbstractItemModel::rowsInserted, &window, ended);
  QObject::connect(&pages, &QStackedWidget::currentChanged, &window, [&](int page) {
    if (page == kPageNewVersion) {
      // Once the check's worker has been let go, as a user's click would come.
      QTimer::singleShot(0, &window, [&] {
        countingMessages = true;
        processorSeconds = -ProcessorSeconds(Usage());
        start = Stopwatch::now();
        Press(window, "btn_update_now");
      });
    } else if (page == kPageCurrent || page == kPageCheckFailed) {
      std::fprintf(stderr, "the check offered no update (page %d)\n", page);
      QApplication::exit(1);
    }
  });
  QTimer::singleShot(0, &window, [&] {
    Press(window, "btn_left_check_update");
    Press(window, "btn_right_check_update");
  });
  if (const int failed = QApplication::exec(); failed != 0) return failed;
  std::printf("seconds=%.3f cpu_s=%.3f peak_mb=%.1f rows=%d qt_warnings=%ld\n", seconds,
              processorSeconds, static_cast<double>(Usage().ru_maxrss) / 1024.0,
              log.model()->rowCount(), qtWarnings);
  return 0;
}
