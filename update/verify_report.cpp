/*
 * Turns the installation verification into update-log messages. LogListener turns progress and
 * findings into translated lines. RunVerification reads the configured installation and runs
 * VerifyInstallation with that listener. It ends with one UpdateFinished message whose code tells
 * a sound, a damaged and an unreadable installation apart.
 */
#include "update/verify_report.h"

#include "core/translator.h"
#include "update/kept_build.h"

namespace devbench {
namespace {

constexpr std::uint64_t kKilobyte = 1'000;
constexpr std::uint64_t kMegabyte = 1'000'000;

// "done/total unit" in the unit the total reads best in: an installation of small files would
// otherwise read "0/0 MB" throughout. Rounded up, so that a file that was read never counts 0.
std::string Amounts(std::uint64_t done, std::uint64_t total) {
  // Totals under a megabyte count in kilobytes: 1 byte done of 500,000 reads "1/500 KB", while
  // 700,000 of 2,500,000 reads "1/3 MB".
  const std::uint64_t unit = total < kMegabyte ? kKilobyte : kMegabyte;
  auto in = [unit](std::uint64_t bytes) { return std::to_string((bytes + unit - 1) / unit); };
  return in(done) + "/" + in(total) + (unit == kKilobyte ? " KB" : " MB");
}

}  // namespace

std::string VerifyProgressText(const ProgressCount& p) {
  return FormatText(Tr("正在校验安装：%s/%s个文件，%s"),
                    {std::to_string(p.filesDone), std::to_string(p.filesTotal),
                     Amounts(p.bytesDone, p.bytesTotal)});
}

std::string FindingText(const FileFinding& finding) {
  // The report's verdict words ("missing", ...) belong to --json; people read these.
  // In the order of FileVerdict.
  constexpr const char* kTexts[kVerdictCount] = {
      "完好：%s",           "缺失：%s",     "已更改：%s",
      "无法读取：%s（%s）", "符号链接：%s", "清单中的路径越出安装目录：%s",
      "多余：%s",
  };
  // The reason is always passed, but only the unreadable text has a second "%s" to place it.
  return FormatText(Tr(kTexts[static_cast<std::size_t>(finding.verdict)]),
                    {finding.file, finding.reason});
}

std::string VerifySummaryText(const VerifyOutcome& outcome) {
  return FormatText(Tr("校验完成：%s个文件完好，%s个已损坏，%s个多余"),
                    {std::to_string(outcome.Count(FileVerdict::Ok)), std::to_string(outcome.damage),
                     std::to_string(outcome.Count(FileVerdict::Extra))});
}

VerifyListener LogListener(MessageSink& window, FileProgress& row) {
  return {
      [&window, &row](const ProgressCount& progress) {
        // The text is kept in the row, which the message carries by address.
        row.progressText = VerifyProgressText(progress);
        window.Send({MessageId::Progress, row.progressText, ResultOk, &row, progress});
      },
      [&window](const FileFinding& finding) {
        // Sound files stay silent, so the log lists only problems.
        if (finding.verdict != FileVerdict::Ok) {
          window.Send({MessageId::StepText, FindingText(finding), ResultOk});
        }
      },
  };
}

void RunVerification(const UpdateEnvironment& env, VerifyOutcome& outcome, FileProgress& row) {
  const ConfigValues config = env.store.Values();
  // Without a version or a folder there is nothing to verify, so nothing is read and the failure
  // is reported as a missing manifest.
  if (config.sdk_version.empty() || config.install_path.empty()) {
    outcome.result = ResultManifestMissing;
    outcome.failText = Tr("SDK未安装，请先检测更新或导入离线包");
  } else {
    env.window.Send({MessageId::StepText, Tr("正在校验安装..."), ResultOk});
    outcome =
        VerifyInstallation(InstallFolderPath(config.install_path), LogListener(env.window, row));
  }
  ResultCode result = outcome.result;
  if (result == ResultOk && outcome.damage > 0) result = ResultInstallationDamaged;
  // The text follows outcome.result, not `result`, so a damaged installation still shows the
  // summary counts while its code is ResultInstallationDamaged.
  env.window.Send({MessageId::UpdateFinished,
                   outcome.result == ResultOk ? VerifySummaryText(outcome) : outcome.failText,
                   result});
}

}  // namespace devbench
