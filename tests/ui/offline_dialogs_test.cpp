// The offline package dialogs driven against the vendor simulator: the download into a file the
// developer picks, and the import of such a file.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/http_request.h"
#include "account/sign_in.h"
#include "core/translator.h"
#include "offline/offline_download_task.h"
#include "platform/self_replacement.h"
#include "tests/support/account_fixture.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/unit/offline/package_builder.h"
#include "ui/find_control.h"
#include "ui/install_path_dialog.h"
#include "ui/message_box.h"
#include "ui/offline_download_dialog.h"
#include "ui/offline_import_dialog.h"
#include "ui/qt_text.h"
#include "update/partial_download.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// Indices of the "tab_main" stacked widget's pages; index 1 is never waited for by these tests.
constexpr int kPageStart = 0;
constexpr int kPageDone = 2;
constexpr int kPageFailed = 3;
// Generous: the wait ends as soon as the page changes.
constexpr int kWorkerTimeoutMs = 60'000;

// A signed-in developer, a desktop and a calls log in the test's folder, message boxes answered
// with `answer_` and written down.
class OfflineDialogTest : public test::AccountFixture {
 protected:
  OfflineDialogTest() {
    // Pins translator language 0, so the tips and reasons compared below are in that language.
    InitHttpOnce();
    InstallTranslator(0);
    // The desktop folder is read from this user-dirs file under XDG_CONFIG_HOME, which points it
    // at desktop_ inside the test folder.
    test::WriteFileBytes(dir_ / "xdg" / "user-dirs.dirs",
                         "XDG_DESKTOP_DIR=\"" + desktop_.string() + "\"\n");
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir_ / "xdg").c_str(), 1);  // no runtime service recorded
    setenv("DEVBENCH_RECORD_FILE", (dir_ / "calls.log").c_str(), 1);
    DeveloperIdentity identity;
    // The dialogs below need a signed-in developer; the identity is stored so that later requests
    // are made as that developer.
    EXPECT_EQ(SignIn(account_, test::kDeveloper, test::kPassword, identity), ResultOk);
    store_.SetDeveloperIdentity(identity);
    // The older build brings no new program executable, so an import ends with its report
    // instead of handing over to the updater.
    EXPECT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    // Each box's text is recorded in messages_, and the box is answered with whatever answer_
    // names when it opens, so a case can change the answer first.
    SetMessageBoxHook([this](CMessageBox& box) {
      messages_.push_back(FromQ(box.Text()));
      FindControlAs<QPushButton>(&box, answer_, "imgbtn")->click();
    });
  }
  ~OfflineDialogTest() override {
    // The hook captures `this`; it is cleared before anything else so no later box reaches a
    // destroyed fixture.
    SetMessageBoxHook({});
    // Waits for workers left behind by dialogs closed mid-download, before the test's folder and
    // environment go away.
    WaitForAbandonedDownloads();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("DEVBENCH_RECORD_FILE");
  }

  static int Page(QWidget& dialog) {
    return FindControlAs<QStackedWidget>(&dialog, "tab_main", "tabctrl")->currentIndex();
  }
  // Polls, handling events, until the dialog shows `page` or the worker had far too long. The
  // QTRY macros only report to a QTest runner, so their failures would go unnoticed here.
  static bool WaitForPage(QWidget& dialog, int page) {
    // qWaitFor processes events while polling, so queued results from worker threads can update
    // the page; false means the timeout passed.
    return QTest::qWaitFor([&] { return Page(dialog) == page; }, kWorkerTimeoutMs);
  }
  static void Click(QWidget& dialog, const char* name) {
    FindControlAs<QPushButton>(&dialog, name, "imgbtn")->click();
  }
  static std::string Text(QWidget& dialog, const char* name) {
    // Falls back to a line edit of that name when no label of it is found.
    if (auto* label = FindControlAs<QLabel>(&dialog, name, "text")) return FromQ(label->text());
    return FromQ(FindControlAs<QLineEdit>(&dialog, name, "edit")->text());
  }
  static void SetText(QWidget& dialog, const char* name, const fs::path& text) {
    FindControlAs<QLineEdit>(&dialog, name, "edit")->setText(ToQ(text.string()));
  }

  // Inside the test folder, so the default save path never touches a real desktop.
  const fs::path desktop_ = dir_ / "desk";
  const char* answer_ = "btn_ok";
  std::vector<std::string> messages_;
};

using OfflineDownloadDialogTest = OfflineDialogTest;

TEST_F(OfflineDownloadDialogTest, DefaultPathIsAFreeNameOnTheDesktop) {
  // Occupying the default name forces the dialog to pick another free one, which it must not
  // create.
  test::WriteFileBytes(desktop_ / "tarn_offline_package.zip", "earlier");
  CDlgDownloadOfflinePackage dialog(nullptr, store_, account_);
  EXPECT_EQ(dialog.FilePath().parent_path(), desktop_);
  EXPECT_NE(dialog.FilePath().filename(), "tarn_offline_package.zip");
  EXPECT_FALSE(fs::exists(dialog.FilePath()));
}

TEST_F(OfflineDownloadDialogTest, BrowsingPutsThePackageNameIntoTheChosenFolder) {
  // The picker returns this folder; the dialog appends the package's file name to it.
  std::string answer = (dir_ / "chosen").string() + "/";
  CDlgDownloadOfflinePackage dialog(nullptr, store_, account_,
                                    [&answer](QWidget*, const std::string&) { return answer; });
  Click(dialog, "btn_browser");
  EXPECT_EQ(dialog.FilePath(), dir_ / "chosen" / "tarn_offline_package.zip");
  // An empty answer stands for a cancelled picker and must leave the path as it was.
  answer.clear();
  Click(dialog, "btn_browser");
  EXPECT_EQ(dialog.FilePath(), dir_ / "chosen" / "tarn_offline_package.zip") << "cancelled";
}

TEST_F(OfflineDownloadDialogTest, BadSavePathsOnlyShowATip) {
  struct Case {
    fs::path file;
    const char* tip;
  } cases[] = {
      {dir_ / "missing" / "p.zip", "请选择有效的文件存放目录"},
      {dir_ / "desk", "请输入有效的文件名"},
  };
  // Creating the desktop makes "dir_/desk" an existing folder, so the second case offers a folder
  // where a file name is expected.
  fs::create_directories(desktop_);
  CDlgDownloadOfflinePackage dialog(nullptr, store_, account_);
  dialog.show();
  for (const Case& c : cases) {
    SetText(dialog, "edit_path", c.file);
    Click(dialog, "btn_start_download");
    EXPECT_EQ(Text(dialog, "txt_tip"), c.tip) << c.file;
    EXPECT_EQ(Page(dialog), kPageStart) << c.file;
  }
  // No offline_info request was made, so these checks stop the download before any network
  // traffic.
  EXPECT_TRUE(Requests("offline_info").empty());
}

TEST_F(OfflineDownloadDialogTest, ASuccessfulDownloadLeavesTheVerifiedPackage) {
  const fs::path file = dir_ / "package.zip";
  test::RecordingLauncher launcher;
  CDlgDownloadOfflinePackage dialog(nullptr, store_, account_, {}, &launcher);
  dialog.show();
  SetText(dialog, "edit_path", file);
  Click(dialog, "btn_start_download");
  // Checked right after the click: the path edit is locked while the download runs.
  EXPECT_FALSE(FindControl(&dialog, "edit_path", "edit")->isEnabled()) << "inputs locked";
  ASSERT_TRUE(WaitForPage(dialog, kPageDone)) << Page(dialog);
  EXPECT_GT(fs::file_size(file), 0u);
  // Back at the done page the inputs are unlocked again and the dialog stays open.
  EXPECT_TRUE(FindControl(&dialog, "edit_path", "edit")->isEnabled());
  EXPECT_TRUE(dialog.isVisible());

  // The file manager shows the package itself, selected; nothing waits for it.
  Click(dialog, "btn_open_flle_dir");
  // Exactly one launcher call is recorded, naming the package file itself with an "item " prefix.
  EXPECT_EQ(launcher.calls, std::vector<std::string>{"item " + file.string()});
}

// Enter in an edit does what that edit does and nothing else: Qt's default button (a picker
// beside the edit) stays unpressed.
TEST_F(OfflineDialogTest, EnterInAnEditPressesNoOtherButton) {
  int picked = 0;
  // Counts how often a picker opens and answers like a cancelled one, so it changes no path.
  const auto picker = [&picked](QWidget*, const std::string&) {
    ++picked;
    return std::string();
  };
  struct Case {
    const char* edit;
    std::function<std::unique_ptr<QDialog>()> make;
  } cases[] = {
      {"edit_path", [&] { return std::make_unique<CDlgSetInstallPath>(nullptr, picker); }},
      {"edit_path",
       [&] {
         return std::make_unique<CDlgDownloadOfflinePackage>(nullptr, store_, account_, picker);
       }},
      {"edit_file_path",
       [&] {
         return std::make_unique<CDlgImportOfflinePackage>(nullptr, store_, account_, &frame_,
                                                           std::function<void()>(), picker);
       }},
  };
  const fs::path blocker = dir_ / "plain_file";
  // A plain file used as a folder in the paths below.
  test::WriteFileBytes(blocker, "x");
  for (const Case& c : cases) {
    picked = 0;
    const std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    auto* edit = FindControlAs<QLineEdit>(dialog.get(), c.edit, "edit");
    ASSERT_NE(edit, nullptr) << c.edit;
    // Below a plain file no folder can be made, so an edit's own Enter starts nothing.
    edit->setText(ToQ((blocker / "sdk.zip").string()));
    // If Enter reached the dialog's default button, the picker would open and `picked` would
    // become 1.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(picked, 0) << dialog->metaObject()->className();
  }
}

TEST_F(OfflineDownloadDialogTest, FailuresShowTheirReasonAndRetryCanSucceed) {
  struct Case {
    const char* faults;
    const char* reason;
  } cases[] = {
      {R"({"faults":[{"route":"package","fault":"status","status":404}]})", "下载文件失败"},
      {R"({"faults":[{"route":"offline_info","fault":"wrong_digest"}]})", "文件校验MD5失败"},
      {R"({"faults":[{"route":"offline_info","fault":"missing_address"}]})",
       "下载离线安装包失败，请稍后再试"},
  };
  int index = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    // A new file per case, e.g. failed1.zip then failed2.zip, so no case resumes another's data.
    const fs::path file = dir_ / ("failed" + std::to_string(++index) + ".zip");
    CDlgDownloadOfflinePackage dialog(nullptr, store_, account_);
    dialog.show();
    SetText(dialog, "edit_path", file);
    Click(dialog, "btn_start_download");
    ASSERT_TRUE(WaitForPage(dialog, kPageFailed)) << Page(dialog);
    EXPECT_EQ(Text(dialog, "txt_download_fail_reasion"), c.reason) << c.faults;

    // A retry once the service recovered starts over into a fresh file.
    ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
    // Removing the failed file means the retry must download the whole package again.
    fs::remove(file);
    Click(dialog, "btn_retry");
    ASSERT_TRUE(WaitForPage(dialog, kPageDone)) << Page(dialog);
  }
}

TEST_F(OfflineDownloadDialogTest, ClosingDuringADownloadEndsAtOnceAndKeepsThePartialFile) {
  // The package arrives a byte every 20 ms, so the dialog is closed half way through.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"package","fault":"drip","ms":20}]})"));
  const fs::path file = dir_ / "partial.zip";
  CDlgDownloadOfflinePackage dialog(nullptr, store_, account_);
  dialog.show();
  SetText(dialog, "edit_path", file);
  Click(dialog, "btn_start_download");
  // Waits until the package request has reached the simulator, so the close happens during the
  // transfer.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Requests("package").empty(); }, kWorkerTimeoutMs));
  // At one byte per 20 ms, 300 ms brings roughly 15 bytes, far fewer than the whole package.
  QTest::qWait(300);  // some bytes arrive

  Click(dialog, "btn_close");
  EXPECT_FALSE(dialog.isVisible());
  // The dialog's result code after the close button is 2.
  EXPECT_EQ(dialog.result(), 2);
  WaitForAbandonedDownloads();
  QTest::qWait(50);  // lets a result that was wrongly posted arrive
  // Neither result page may appear after the close, even once the abandoned worker has ended.
  EXPECT_NE(Page(dialog), kPageDone);
  EXPECT_NE(Page(dialog), kPageFailed);
  // What arrived stays: some bytes, not the whole package.
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
  const fs::path whole = dir_ / "whole.zip";
  test::RecordingSink sink;
  // A full download without faults gives the package digest, which locates the partial file and
  // gives the whole size to compare.
  OfflineDownloadTask download(whole);
  download.Run({store_, account_, sink, dir_ / "cookie_file.dat"});
  ASSERT_EQ(download.Result(), ResultOk);
  // The partial download of `file` is keyed by the package digest; its part file holds what
  // arrived before the close.
  const fs::path partial = PartialDownload(file, download.Package().digest).PartPath();
  ASSERT_TRUE(fs::exists(partial));
  EXPECT_GT(fs::file_size(partial), 0u);
  EXPECT_LT(fs::file_size(partial), fs::file_size(whole));
}

// A package fetched from the simulator as a developer would on a connected machine.
class OfflineImportDialogTest : public OfflineDialogTest {
 protected:
  OfflineImportDialogTest() {
    fs::create_directories(install_);
    // Sets an install folder with a trailing slash, so imports do not ask for one.
    store_.Modify([this](ConfigValues& v) { v.install_path = install_.string() + "/"; });
  }

  fs::path DownloadPackage() {
    const fs::path package = dir_ / "tarn_offline_package.zip";
    test::RecordingSink sink;
    OfflineDownloadTask download(package);
    download.Run({store_, account_, sink, dir_ / "cookie_file.dat"});
    // EXPECT rather than ASSERT, so a failed download still returns the path and the caller's
    // checks report the rest.
    EXPECT_EQ(download.Result(), ResultOk);
    return package;
  }

  // Starts importing the service's package for the signed-in developer in `dialog`.
  void ImportThePackageOfTheService(CDlgImportOfflinePackage& dialog) {
    const fs::path package = DownloadPackage();
    dialog.show();
    SetText(dialog, "edit_file_path", package);
    Click(dialog, "btn_start_import");
  }

  const fs::path install_ = dir_ / "opt" / "tarnvale" / "sdk";
};

TEST_F(OfflineImportDialogTest, APackageInstallsAndSignsTheDeveloperOut) {
  const std::vector<test::SdkFile> files = {{"docs", "readme.txt", "hello\n"}};
  // The manifest's developer id and version are what the configuration must hold after the import.
  const Json::Value manifest = test::ManifestOf(files, "0000000900000009", "2.0.0.9");
  const fs::path package = dir_ / "own.zip";
  ASSERT_TRUE(test::BuildZip(test::Producer::Python,
                             test::PackageEntries(files, Json::StyledWriter().write(manifest)),
                             package, dir_ / "zip_work"));
  CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_);
  dialog.show();
  SetText(dialog, "edit_file_path", package);
  Click(dialog, "btn_start_import");
  // During the import the close button is disabled and reject() is ignored, as the next check
  // shows.
  EXPECT_FALSE(FindControl(&dialog, "btn_close", "imgbtn")->isEnabled());
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible()) << "no closing half way through an import";
  ASSERT_TRUE(WaitForPage(dialog, kPageDone)) << Text(dialog, "txt_import_fail_reasion");

  EXPECT_EQ(Text(dialog, "txt_import_done"), "安装成功!");
  EXPECT_TRUE(messages_.empty()) << "no SDK was installed, so nothing to overwrite";
  EXPECT_EQ(test::ReadFileBytes(install_ / "docs" / "readme.txt"), "hello\n");
  // An empty access token after the import means the developer is signed out.
  EXPECT_TRUE(store_.Values().access_token.empty());
  EXPECT_EQ(store_.Values().developer_id, "0000000900000009");
  EXPECT_EQ(store_.Values().sdk_version, "2.0.0.9");
  EXPECT_TRUE(FindControl(&dialog, "btn_close", "imgbtn")->isEnabled());
  // Closes the dialog from its done page.
  Click(dialog, "btn_cancel_done");
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(OfflineImportDialogTest, APackageFromTheServiceHandsOverToTheUpdater) {
  // Handing over to the updater happens only where platform::ReplacedThroughUpdater() is true.
  if (!platform::ReplacedThroughUpdater()) GTEST_SKIP() << "only the Windows program hands over";
  int released = 0;
  CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_, [&released] { ++released; });
  ImportThePackageOfTheService(dialog);
  // The handover shows as a message to the frame; the last one must be FrameExit, and the release
  // callback must have run once.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !frame_.Messages().empty(); }, kWorkerTimeoutMs));
  EXPECT_EQ(frame_.Messages().back().id, MessageId::FrameExit);
  EXPECT_EQ(released, 1);
  QTest::qWait(50);  // lets a result that was wrongly sent arrive
  // After the handover the dialog must not reach its done page.
  EXPECT_NE(Page(dialog), kPageDone) << "the program ends instead";
}

// The Linux program comes from its package: the import places the Windows edition's files with
// the rest and ends on its done page, the program still running.
TEST_F(OfflineImportDialogTest, APackageFromTheServiceEndsOnTheDonePage) {
  if (platform::ReplacedThroughUpdater()) GTEST_SKIP() << "the Windows program replaces itself";
  int released = 0;
  CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_, [&released] { ++released; });
  ImportThePackageOfTheService(dialog);
  ASSERT_TRUE(WaitForPage(dialog, kPageDone)) << Text(dialog, "txt_import_fail_reasion");
  EXPECT_EQ(Text(dialog, "txt_import_done"), "安装成功!");
  // No frame messages and no release call: the program keeps running.
  EXPECT_TRUE(frame_.Messages().empty());
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(fs::exists(install_ / "tool" / "devbench" / "devbench.exe"));
}

TEST_F(OfflineImportDialogTest, ABrokenPackageShowsWhyOnTheFailedPage) {
  const fs::path package = dir_ / "broken.zip";
  test::WriteFileBytes(package, "not a zip archive");
  CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_);
  dialog.show();
  SetText(dialog, "edit_file_path", package);
  Click(dialog, "btn_start_import");
  ASSERT_TRUE(WaitForPage(dialog, kPageFailed)) << Page(dialog);
  // The failure reason names the package's path.
  EXPECT_NE(Text(dialog, "txt_import_fail_reasion").find(package.string()), std::string::npos);
  auto* reason = FindControl(&dialog, "txt_import_fail_reasion", "edit");
  // Polishing applies the style first, so the palette holds the reason's shown colour.
  reason->ensurePolished();
  EXPECT_EQ(reason->palette().color(QPalette::Text), QColor(0xff, 0, 0)) << "shown in red";
  EXPECT_TRUE(store_.Values().sdk_version.empty()) << "the configuration is untouched";
}

// A machine that never had an installation asks for the folder, as an update does; cancelled,
// the tip says a folder is needed.
TEST_F(OfflineImportDialogTest, WithoutAnInstallFolderTheFolderIsAskedFor) {
  const std::vector<test::SdkFile> files = {{"docs", "readme.txt", "hello\n"}};
  const fs::path package = dir_ / "own.zip";
  ASSERT_TRUE(
      test::BuildZip(test::Producer::Python,
                     test::PackageEntries(files, Json::StyledWriter().write(test::ManifestOf(
                                                     files, "0000000900000009", "2.0.0.9"))),
                     package, dir_ / "zip_work"));
  struct Case {
    std::optional<std::string> answer;
    int page;
    const char* tip;
  } cases[] = {
      {std::nullopt, kPageStart, "请输入安装目录"},
      {install_.string() + "/", kPageDone, ""},
  };
  for (const Case& c : cases) {
    // Each case starts with no install folder, so the import must ask for one exactly once.
    store_.Modify([](ConfigValues& v) { v.install_path.clear(); });
    // nullopt answers the folder question like a cancel; a path answers it with install_.
    prompts_.installPath = c.answer;
    prompts_.installPathAsked = 0;
    CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_);
    dialog.show();
    SetText(dialog, "edit_file_path", package);
    Click(dialog, "btn_start_import");
    EXPECT_EQ(prompts_.installPathAsked, 1);
    EXPECT_EQ(Text(dialog, "txt_tip"), c.tip);
    // Only the case that got a folder goes on to install; the cancelled one stays on the start
    // page with its tip.
    if (c.page != kPageStart) {
      ASSERT_TRUE(WaitForPage(dialog, c.page)) << Text(dialog, "txt_import_fail_reasion");
      EXPECT_EQ(test::ReadFileBytes(install_ / "docs" / "readme.txt"), "hello\n");
    }
    EXPECT_EQ(Page(dialog), c.page);
  }
}

TEST_F(OfflineImportDialogTest, InputProblemsAndARefusedOverwriteStartNothing) {
  // An existing file without the zip extension.
  test::WriteFileBytes(dir_ / "package.txt", "x");
  struct Case {
    const char* sdkVersion;
    const char* answer;
    fs::path package;
    const char* tip;
    bool asked;
  } cases[] = {
      {"", "btn_ok", dir_ / "missing.zip", "请选择已存在的离线包", false},
      {"", "btn_ok", dir_ / "package.txt", "请选择zip格式的离线安装包", false},
      {"2.0.0.0", "btn_ok", dir_ / "missing.zip", "请选择已存在的离线包", true},
      {"2.0.0.0", "btn_cancel", dir_ / "missing.zip", "", true},
  };
  for (const Case& c : cases) {
    // An empty version means no SDK is installed, so no overwrite question is asked.
    store_.Modify([&](ConfigValues& v) { v.sdk_version = c.sdkVersion; });
    answer_ = c.answer;
    messages_.clear();
    CDlgImportOfflinePackage dialog(nullptr, store_, account_, &frame_);
    dialog.show();
    SetText(dialog, "edit_file_path", c.package);
    Click(dialog, "btn_start_import");
    EXPECT_EQ(Text(dialog, "txt_tip"), c.tip) << c.package << " " << c.answer;
    EXPECT_EQ(Page(dialog), kPageStart) << c.package << " " << c.answer;
    // ASSERT keeps messages_[0] from being read when no box was shown.
    ASSERT_EQ(messages_.size(), c.asked ? 1u : 0u) << c.package << " " << c.answer;
    if (c.asked) {
      EXPECT_EQ(messages_[0], "检测到当前已安装SDK,是否覆盖安装？");
    }
  }
}

}  // namespace
}  // namespace devbench
