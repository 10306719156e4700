#pragma once

#include <string>

#include "core/message_sink.h"
#include "update/update_context.h"
#include "update/update_environment.h"
#include "update/verify_installation.h"

namespace devbench {

// "正在校验安装：files/total个文件，MB/MB MB", translated.
std::string VerifyProgressText(const ProgressCount& progress);
// The verdict's word, the file and, for an unreadable one, the system's reason.
std::string FindingText(const FileFinding& finding);
// "校验完成：N个文件完好，N个已损坏，N个多余", translated.
std::string VerifySummaryText(const VerifyOutcome& outcome);

// Shows the verification in the update log on `window`: progress in the row `row` keeps, and
// every file that is not in order as a step line.
VerifyListener LogListener(MessageSink& window, FileProgress& row);

// The verification as a worker of the update log: the configured installation, shown through
// env.window, ending with UpdateFinished carrying the summary (or the failure) and ResultOk,
// ResultInstallationDamaged or the installed manifest's failure.
void RunVerification(const UpdateEnvironment& env, VerifyOutcome& outcome, FileProgress& row);

}  // namespace devbench
