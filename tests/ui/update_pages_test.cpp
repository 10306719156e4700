// The update area of the main window driven through a whole check and update against the
// vendor simulator.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractProxyModel>
#include <QColor>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <set>

#include "account/sign_in.h"
#include "core/log.h"
#include "tests/support/account_fixture.h"
#include "tests/ui/qt_warning_recorder.h"
#include "ui/find_control.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/tool_launcher.h"
#include "ui/update_log.h"
#include "ui/update_pages.h"
#include "ui/update_worker.h"
#include "ui/wrapping_row_delegate.h"
#include "update/update_context.h"

namespace devbench {
namespace {

// Generous: the update downloads and runs scripts; the wait ends as soon as the page changes.
constexpr int kWorkerTimeoutMs = 60'000;

class SilentLauncher : public ToolLauncher {
 public:
  platform::ToolStart StartProgram(const std::filesystem::path&, const std::string&) override {
    return platform::ToolStart::kStarted;
  }
  void Open(const std::string&) override {}
  void ShowFolder(const std::filesystem::path&) override {}
  void ShowItem(const std::filesystem::path&) override {}
};

// A signed-in developer, a configuration pointed at the simulator, and a main window on it whose
// message boxes are answered with OK and written down.
class UpdatePagesTest : public test::AccountFixture {
 protected:
  UpdatePagesTest() {
    setenv("DEVBENCH_RECORD_FILE", (dir_ / "calls.log").c_str(), 1);
    store_.Modify([this](ConfigValues& v) { v.install_path = install_.string() + "/"; });
    DeveloperIdentity identity;
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
    // The older build has no new program executable, so the update ends with a report instead
    // of handing over to the updater.
    EXPECT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    SetMessageBoxHook([this](CMessageBox& box) {
      messages_.push_back(FromQ(box.Text()));
      FindControlAs<QPushButton>(&box, "btn_ok", "imgbtn")->click();
    });
  }
  ~UpdatePagesTest() override {
    SetMessageBoxHook({});
    unsetenv("DEVBENCH_RECORD_FILE");
  }

  void OpenWindow() {
    MainWindowServices services;
    services.store = &store_;
    services.account = &account_;
    services.frame = &frame_;
    services.launcher = &launcher_;
    services.isRunningAsAdmin = [] { return true; };
    window_ = std::make_unique<CDlgMain>(std::move(services));
  }

  QWidget* Control(const char* name, const char* kind) const {
    QWidget* control = FindControl(window_.get(), name, kind);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) { qobject_cast<QAbstractButton*>(Control(name, "button"))->click(); }
  QString Text(const char* name, const char* kind) const {
    return Control(name, kind)->property("text").toString();
  }
  int Page() const { return Control("tab_update", "tabctrl")->property("currentIndex").toInt(); }
  bool LeftColumnEnabled() const {
    return Control("listbox_left", "listbox")->isEnabled() &&
           Control("btn_deveoper_login", "link")->isEnabled();
  }
  QListView* LogView() const { return qobject_cast<QListView*>(Control("lv_log_fix", "listview")); }
  // The rows the log took; the view shows them through a model that tells it once a frame.
  const CAdapterUpdateLog& Log() const {
    const auto* shown = qobject_cast<const QAbstractProxyModel*>(LogView()->model());
    return *qobject_cast<const CAdapterUpdateLog*>(shown->sourceModel());
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& row : Log().Rows()) texts.push_back(FromQ(row.text));
    return texts;
  }

  // Starts a check and waits until its result is on screen.
  void Check() {
    Click("btn_right_check_update");
    EXPECT_EQ(Page(), kPageChecking);
    EXPECT_FALSE(LeftColumnEnabled());
    // QTRY macros only report to a QTest runner; under GoogleTest a timeout would pass silently.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Page() != kPageChecking; }, kWorkerTimeoutMs));
  }

  // Accepts the offered update and waits until it has reported.
  void Update() {
    Click("btn_update_now");
    EXPECT_EQ(Page(), kPageLog);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          return Text("btn_return_update_first_page_update_end", "button") == ToQ(Tr("返回"));
        },
        kWorkerTimeoutMs));
  }

  std::filesystem::path install_ = dir_ / "install";
  SilentLauncher launcher_;
  std::vector<std::string> messages_;
  std::unique_ptr<CDlgMain> window_;
};

// Each file keeps one progress row, rewritten in place, while step lines go below the newest row.
TEST(UpdateLogTest, ProgressRowsAreRewrittenInPlace) {
  CAdapterUpdateLog log;
  log.Reset();
  FileProgress a;
  FileProgress b;
  auto progress = [&log](FileProgress& p, const char* text) {
    p.progressText = text;
    log.ShowProgress(p);
  };
  log.AppendLine("start", LogKind::kStep);
  progress(a, "a 10%");
  progress(a, "a 60%");
  log.AppendLine("cached c", LogKind::kStep);
  progress(b, "b 5%");
  progress(a, "a 100%");
  progress(b, "b 100%");
  log.AppendLine("failed", LogKind::kFailure);

  std::vector<std::string> texts;
  for (const auto& row : log.Rows()) texts.push_back(FromQ(row.text));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"start", "a 100%", "cached c", "b 100%", "failed", ""}));
  EXPECT_EQ(a.logRow, 1);
  EXPECT_EQ(b.logRow, 3);
  EXPECT_EQ(log.Rows()[4].kind, LogKind::kFailure);
  EXPECT_EQ(log.data(log.index(4), Qt::ForegroundRole).value<QColor>(), QColor("#ff0000"));
  EXPECT_EQ(log.data(log.index(1), Qt::ForegroundRole).value<QColor>(), QColor("#444444"));

  log.Reset();
  EXPECT_EQ(log.rowCount(), 1) << "a new update starts with the blank row only";
}

// A line longer than the view is wide takes more rows' height instead of being cut off.
TEST(UpdateLogTest, LongLinesWrap) {
  CAdapterUpdateLog log;
  log.Reset();
  log.AppendLine("短", LogKind::kStep);
  log.AppendLine(QString(400, QChar(0x6587)), LogKind::kFailure);
  QListView view;
  view.resize(300, 200);
  view.setWordWrap(true);
  view.setModel(&log);
  view.setItemDelegate(new WrappingRowDelegate(&view));
  const int oneLine = view.sizeHintForRow(0);
  EXPECT_EQ(oneLine, 26);
  EXPECT_GT(view.sizeHintForRow(1), 3 * oneLine);
}

TEST_F(UpdatePagesTest, FirstInstallationRunsFromCheckToLogAndBack) {
  OpenWindow();
  // On screen, so that the log's rows are painted as they come.
  window_->show();
  Click("btn_left_check_update");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_FALSE(Control("cbx_sdkversion", "combobox")->isHidden());
  EXPECT_TRUE(Control("txt_sdk_version", "text")->isHidden());
  EXPECT_EQ(Page(), kPageIntro);

  Check();
  ASSERT_EQ(Page(), kPageNewVersion) << FromQ(Text("txt_check_fail_reasion", "text"));
  EXPECT_EQ(Text("txt_new_sdk_version", "text"), "2.0.0.0");
  EXPECT_FALSE(
      qobject_cast<QTextEdit*>(Control("edit_changelog", "richedit"))->toPlainText().isEmpty());
  EXPECT_TRUE(messages_.empty()) << "same developer, no change of status";
  // What "立即更新" would do stands beside the offer, as `devbench-cli update --dry-run` says it.
  const std::string preview = FromQ(Text("txt_update_preview", "text"));
  EXPECT_NE(preview.find("安装：替换0个，新增"), std::string::npos) << preview;
  EXPECT_NE(preview.find("运行："), std::string::npos) << preview;
  EXPECT_EQ(preview.find("保留："), std::string::npos) << "a first installation keeps nothing";

  {
    test::QtWarningRecorder warnings;
    Update();
    // Every line the log took reaches the view.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return LogView()->model()->rowCount() == Log().rowCount(); }, kWorkerTimeoutMs));
    LogView()->viewport()->grab();  // the rows on screen at the end, painted here and now
    EXPECT_TRUE(warnings.Warnings().empty()) << warnings.Warnings().front().toStdString();
  }
  EXPECT_EQ(Page(), kPageLog);
  const std::vector<std::string> texts = LogTexts();
  for (int row = 0; row < LogView()->model()->rowCount(); ++row) {
    EXPECT_EQ(FromQ(LogView()->model()->index(row, 0).data().toString()), texts[row]);
  }
  EXPECT_EQ(LogView()->font().pixelSize(), window_->font().pixelSize() - 1)
      << "rows one step smaller than the window's text";
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.back(), "") << "the blank row stays below the last line";
  EXPECT_EQ(texts[texts.size() - 2], "已成功更新啦！");
  EXPECT_EQ(Log().Rows()[texts.size() - 2].kind, LogKind::kSuccess);
  EXPECT_EQ(texts.front(), "正在解析本地文件描述...");

  // One progress row per file, finished at 100%, with the later steps below the last of them.
  std::set<std::string> files;
  std::size_t lastProgress = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto at = texts[i].find("当前正在下载");
    if (at == std::string::npos) continue;
    const std::string file = texts[i].substr(at, texts[i].rfind('(') - at);
    EXPECT_TRUE(files.insert(file).second) << "second row for " << texts[i];
    EXPECT_TRUE(texts[i].ends_with("(100%)...")) << texts[i];
    lastProgress = i;
  }
  EXPECT_FALSE(files.empty());
  EXPECT_NE(std::find(texts.begin() + static_cast<long>(lastProgress), texts.end(),
                      "开始拷贝更新文件至安装目录..."),
            texts.end());

  // The header now shows the installed version; the left button keeps its first-run text.
  EXPECT_TRUE(Control("cbx_sdkversion", "combobox")->isHidden());
  EXPECT_EQ(Text("txt_sdk_version", "text"), "2.0.0.0");
  EXPECT_EQ(Text("btn_left_check_update", "button"), ToQ(Tr("下载SDK")));
  EXPECT_TRUE(std::filesystem::exists(install_ / "all_file_json.json"));

  EXPECT_FALSE(LeftColumnEnabled());
  Click("btn_return_update_first_page_update_end");
  EXPECT_EQ(Page(), kPageIntro);
  EXPECT_TRUE(LeftColumnEnabled());
  EXPECT_EQ(LogTexts(), texts) << "the log keeps its rows until the next update";

  // Installed and current now.
  Check();
  EXPECT_EQ(Page(), kPageCurrent);
  Click("btn_return_update_first_page");
  EXPECT_EQ(Page(), kPageIntro);
  EXPECT_TRUE(LeftColumnEnabled());
}

TEST_F(UpdatePagesTest, VerifyShowsTheDamageAndRepairMendsIt) {
  InitLog(dir_ / "log", "devbench");
  OpenWindow();
  window_->OpenUpdateArea();
  Check();
  ASSERT_EQ(Page(), kPageNewVersion);
  Update();
  Click("btn_return_update_first_page_update_end");
  // The program's own folder is the updater's to place.
  std::filesystem::copy(
      sim_.state_dir() / "demo-catalog" / "versions" / "2.0.0.0" / "common" / "tool",
      install_ / "tool",
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  test::WriteFileBytes(install_ / "include" / "kavrin.h", "edited");
  std::filesystem::remove(install_ / "readme.txt");

  auto* menu = window_->findChild<QMenu*>("MAIN_MENU");
  ASSERT_NE(menu, nullptr);
  auto verify = [this, menu] {
    window_->OnMenuCommand(3);
    EXPECT_EQ(Page(), kPageLog);
    EXPECT_FALSE(LeftColumnEnabled());
    // The worker cannot report before this thread lets it: it still runs here.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().at(2)->isEnabled()) << "no second verification while one runs";
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          return Text("btn_return_update_first_page_update_end", "button") == ToQ(Tr("返回"));
        },
        kWorkerTimeoutMs));
  };
  verify();
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "已更改：include/kavrin.h"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "缺失：readme.txt"), texts.end());
  EXPECT_NE(texts[texts.size() - 2].find("，2个已损坏"), std::string::npos);
  EXPECT_EQ(Log().Rows()[texts.size() - 2].kind, LogKind::kFailure);
  ASSERT_TRUE(Control("btn_repair", "button")->isVisibleTo(window_.get()));

  Click("btn_repair");
  EXPECT_FALSE(Control("btn_repair", "button")->isVisibleTo(window_.get()));
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        return Text("btn_return_update_first_page_update_end", "button") == ToQ(Tr("返回"));
      },
      kWorkerTimeoutMs));
  texts = LogTexts();
  EXPECT_EQ(texts[texts.size() - 2], "已修复2个文件");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "缺失：readme.txt"), 1)
      << "the repair does not list the findings a second time";
  EXPECT_EQ(Log().Rows()[texts.size() - 2].kind, LogKind::kSuccess);
  Click("btn_return_update_first_page_update_end");
  EXPECT_TRUE(LeftColumnEnabled());

  verify();
  texts = LogTexts();
  EXPECT_NE(texts[texts.size() - 2].find("，0个已损坏"), std::string::npos) << texts.back();
  EXPECT_EQ(Log().Rows()[texts.size() - 2].kind, LogKind::kSuccess);
  EXPECT_FALSE(Control("btn_repair", "button")->isVisibleTo(window_.get()));

  // The program log has each run the window started, with its result.
  std::string logged;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "log")) {
    logged += test::ReadFileBytes(file.path());
  }
  InitLog({}, {});
  for (const char* line :
       {"主窗口开始更新", "更新结束，结果0x0000", "主窗口开始校验安装",
        "校验安装结束，结果0x0805：校验完成", "主窗口开始修复安装", "修复安装结束，结果0x0000"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
  }

  // Chosen again while its result is on screen, the verification runs again.
  emit menu->aboutToShow();
  EXPECT_TRUE(menu->actions().at(2)->isEnabled());
  test::WriteFileBytes(install_ / "include" / "kavrin.h", "edited again");
  verify();
  texts = LogTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "正在校验安装..."), 1) << "a fresh log";
  EXPECT_NE(texts[texts.size() - 2].find("，1个已损坏"), std::string::npos) << texts.back();
}

// The service offers a newer build than the damaged one: the repair asks before it updates, and
// a declined question is no failure.
TEST_F(UpdatePagesTest, RepairThatNeedsAnotherBuildAsksFirst) {
  OpenWindow();
  window_->OpenUpdateArea();
  Check();
  Update();
  Click("btn_return_update_first_page_update_end");
  std::filesystem::remove(install_ / "readme.txt");
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  window_->OnMenuCommand(3);
  auto ended = [this] {
    return QTest::qWaitFor(
        [this] {
          return Text("btn_return_update_first_page_update_end", "button") == ToQ(Tr("返回"));
        },
        kWorkerTimeoutMs);
  };
  ASSERT_TRUE(ended());

  std::vector<std::string> captions;
  const char* answer = "btn_cancel";
  SetMessageBoxHook([&](CMessageBox& box) {
    captions.push_back(FromQ(box.Caption()));
    messages_.push_back(FromQ(box.Text()));
    FindControlAs<QPushButton>(&box, answer, "imgbtn")->click();
  });
  Click("btn_repair");
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        return !LogTexts().empty() && LogTexts().size() >= 2 &&
               LogTexts()[LogTexts().size() - 2] == "已取消修复";
      },
      kWorkerTimeoutMs));
  EXPECT_EQ(messages_, std::vector<std::string>{"更新到2.0.0.1以修复？"});
  EXPECT_EQ(captions, std::vector<std::string>{"修复"});
  EXPECT_EQ(Log().Rows()[Log().Rows().size() - 2].kind, LogKind::kStep);
  EXPECT_TRUE(Control("btn_repair", "button")->isVisibleTo(window_.get()));
  EXPECT_EQ(store_.Values().sdk_version, "2.0.0.0");

  answer = "btn_ok";
  Click("btn_repair");
  ASSERT_TRUE(QTest::qWaitFor([this] { return store_.Values().sdk_version == "2.0.0.1"; },
                              kWorkerTimeoutMs));
  ASSERT_TRUE(ended());
  const std::vector<std::string> texts = LogTexts();
  EXPECT_EQ(texts[texts.size() - 2], "已修复1个文件");
  EXPECT_EQ(Text("txt_sdk_version", "text"), "2.0.0.1");
  EXPECT_TRUE(std::filesystem::exists(install_ / "readme.txt"));
}

TEST_F(UpdatePagesTest, FailedChecksShowTheirTextAndLeadBack) {
  struct Case {
    const char* faults;  // simulator faults of this case, or null
    bool deadServer;     // the check asks a port nobody listens on
    const char* expected;
  } cases[] = {
      {R"({"faults":[{"route":"update_check","fault":"not_json"}]})", false,
       "对不起，检测失败，请稍后再试！"},
      {R"({"faults":[{"route":"update_check","fault":"body",)"
       R"("body":"{\"returnCode\":5,\"returnMsg\":\"busy\"}"}]})",
       false, "busy"},
      {nullptr, true, "网络超时"},
  };
  OpenWindow();
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults != nullptr ? c.faults : R"({"faults":[]})"));
    if (c.deadServer) {
      store_.Modify([](ConfigValues& v) { v.check_sdk_update_url = "https://127.0.0.1:1/x"; });
    }
    Check();
    EXPECT_EQ(Page(), kPageCheckFailed) << c.expected;
    EXPECT_EQ(FromQ(Text("txt_check_fail_reasion", "text")), c.expected);
    Click("btn_return_update_first_page_failed");
    EXPECT_EQ(Page(), kPageIntro);
    EXPECT_TRUE(LeftColumnEnabled());
  }
  EXPECT_TRUE(messages_.empty()) << "failures are shown on the page only";
}

TEST_F(UpdatePagesTest, DeveloperWhoBecameFullIsToldAndAlwaysOffered) {
  store_.Modify([](ConfigValues& v) {
    v.developer_id = "0300000000000009";
    v.sdk_version = "2.0.0.0";
  });
  OpenWindow();
  Check();
  ASSERT_EQ(Page(), kPageNewVersion);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], Tr("恭喜您已由Demo开发者转为正式开发者，请更新正式SDK以继续使用！"));
  EXPECT_EQ(store_.Values().force_update, 1);

  // Declined: the next check starts afresh and still offers the update.
  Click("btn_return_update_first_page_later");
  EXPECT_EQ(Page(), kPageIntro);
  EXPECT_TRUE(LeftColumnEnabled());
  store_.Modify([](ConfigValues& v) { v.developer_id = test::kDeveloperId; });
  Check();
  EXPECT_EQ(Page(), kPageNewVersion);
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(UpdatePagesTest, CancelStopsBetweenStepsAndOnlyThenLeadsBack) {
  OpenWindow();
  Check();
  ASSERT_EQ(Page(), kPageNewVersion);
  // The user presses the end button (twice) as soon as the download starts.
  bool pressed = false;
  QObject::connect(&Log(), &QAbstractItemModel::rowsInserted, window_.get(), [&] {
    if (pressed || LogTexts().size() < 2) return;
    if (LogTexts()[LogTexts().size() - 2] != "开始下载需更新的文件...") return;
    pressed = true;
    Click("btn_return_update_first_page_update_end");
    Click("btn_return_update_first_page_update_end");
    EXPECT_EQ(Page(), kPageLog) << "a running update is only asked to stop";
  });
  Update();
  EXPECT_TRUE(pressed);
  const std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "更新已取消");
  EXPECT_EQ(Log().Rows()[texts.size() - 2].kind, LogKind::kFailure);
  EXPECT_FALSE(std::filesystem::exists(install_ / "all_file_json.json"));
  EXPECT_TRUE(store_.Values().sdk_version.empty());

  Click("btn_return_update_first_page_update_end");
  EXPECT_EQ(Page(), kPageIntro);
}

TEST_F(UpdatePagesTest, TheMainMenuGoesBackToThePreviousBuildOnTheLogPage) {
  OpenWindow();
  auto* menu = window_->findChild<QMenu*>("MAIN_MENU");
  ASSERT_NE(menu, nullptr);
  QAction* back = menu->actions().at(3);
  emit menu->aboutToShow();
  EXPECT_FALSE(back->isEnabled()) << "nothing is kept before an update";
  EXPECT_EQ(FromQ(back->toolTip()), "没有保留的上一版本：更新后才会保留被替换的版本");
  Check();
  Update();
  Click("btn_return_update_first_page_update_end");
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  Check();
  EXPECT_NE(FromQ(Text("txt_update_preview", "text")).find("保留：当前版本2.0.0.0"),
            std::string::npos);
  Update();
  Click("btn_return_update_first_page_update_end");
  ASSERT_EQ(store_.Values().sdk_version, "2.0.0.1");
  messages_.clear();

  emit menu->aboutToShow();
  EXPECT_TRUE(back->isEnabled());
  EXPECT_NE(FromQ(back->toolTip()), "没有保留的上一版本：更新后才会保留被替换的版本");
  back->trigger();
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "回到上一版本2.0.0.0？安装目录中的文件将换回版本2.0.0.0的文件；"
                           "当前版本2.0.0.1会被保留，之后可以再回到它。"});
  EXPECT_EQ(Page(), kPageLog);
  QWidget* end = Control("btn_return_update_first_page_update_end", "button");
  EXPECT_FALSE(end->isEnabled()) << "a rollback cannot be stopped";
  ASSERT_TRUE(QTest::qWaitFor([end] { return end->isEnabled(); }, kWorkerTimeoutMs));
  const std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "已回到版本2.0.0.0");
  // The steps name the kept build, and every file relative to the installation folder.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "正在读取保留的上一版本的文件描述..."),
            texts.end());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("云"), std::string::npos) << text;
    EXPECT_EQ(text.find(install_.string()), std::string::npos) << text;
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "正在删除文件lib/kavrin_net.dll..."),
            texts.end());
  EXPECT_EQ(store_.Values().sdk_version, "2.0.0.0");
  EXPECT_FALSE(std::filesystem::exists(install_ / "lib" / "kavrin_net.dll"));
  Click("btn_return_update_first_page_update_end");
  EXPECT_EQ(Page(), kPageIntro);
}

// Closing the program while a worker waits for the window must neither hang nor run a handler on
// a window that is going away.
TEST_F(UpdatePagesTest, WindowDestroyedWhileAWorkerReports) {
  OpenWindow();
  Click("btn_right_check_update");
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return !Requests("update_check").empty(); }, kWorkerTimeoutMs));
  window_.reset();
  EXPECT_TRUE(messages_.empty());
}

// The window's end of a worker, gone while the worker waits in a send that the window has not
// handled: the send returns without its handler running, and the thread ends.
TEST(UpdateWorkerTest, DestroyedWhileTheWorkerWaitsInASend) {
  std::atomic<bool> sending{false};
  std::atomic<bool> returned{false};
  int handled = 0;
  {
    UpdateWorker worker([&handled](const Message&) { ++handled; });
    worker.Start([&] {
      sending = true;
      worker.Send({MessageId::StepText, "line", ResultOk});
      returned = true;
    });
    while (!sending) std::this_thread::yield();
    // No events run here, so the window cannot handle the line: the worker must still wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "a send returns only once the window handled it";
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace devbench
