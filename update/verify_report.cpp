#include "update/verify_report.h"

#include "core/translator.h"
#include "update/kept_build.h"

namespace devbench {
namespace {

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes / 1'000'000); }

}  // namespace

std::string VerifyProgressText(const ProgressCount& p) {
  return FormatText(Tr("正在校验安装：%s/%s个文件，%s/%s MB"),
                    {std::to_string(p.filesDone), std::to_string(p.filesTotal),
                     Megabytes(p.bytesDone), Megabytes(p.bytesTotal)});
}

std::string FindingText(const FileFinding& finding) {
  std::string text = std::string(VerdictName(finding.verdict)) + " " + finding.file;
  if (!finding.reason.empty()) text += ": " + finding.reason;
  return text;
}

std::string VerifySummaryText(const VerifyOutcome& outcome) {
  return FormatText(Tr("校验完成：%s个文件完好，%s个已损坏，%s个多余"),
                    {std::to_string(outcome.Count(FileVerdict::Ok)), std::to_string(outcome.damage),
                     std::to_string(outcome.Count(FileVerdict::Extra))});
}

VerifyListener LogListener(MessageSink& window, FileProgress& row) {
  return {
      [&window, &row](const ProgressCount& progress) {
        row.progressText = VerifyProgressText(progress);
        window.Send({MessageId::Progress, row.progressText, ResultOk, &row, progress});
      },
      [&window](const FileFinding& finding) {
        if (finding.verdict != FileVerdict::Ok) {
          window.Send({MessageId::StepText, FindingText(finding), ResultOk});
        }
      },
  };
}

void RunVerification(const UpdateEnvironment& env, VerifyOutcome& outcome, FileProgress& row) {
  const ConfigValues config = env.store.Values();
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
  env.window.Send({MessageId::UpdateFinished,
                   outcome.result == ResultOk ? VerifySummaryText(outcome) : outcome.failText,
                   result});
}

}  // namespace devbench
