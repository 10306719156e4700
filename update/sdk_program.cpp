/*
 * Starts and waits for programs that the update, a rollback or an import hands work to, and turns
 * each way the wait can end into log lines, step lines or a count. RunBuildProgram puts
 * StillAsVerified in front of RunSdkProgram, so a program of the build is digested again just
 * before it starts. ReportProgramsNotRun later turns the Wine count that RunSdkProgram kept in the
 * context into one step line.
 */
#include "update/sdk_program.h"

#include "core/log.h"
#include "core/translator.h"
#include "platform/process.h"
#include "update/digest_match.h"
#include "util/md5.h"

namespace devbench {

void RunSdkProgram(const UpdateEnvironment& env, UpdateContext& context,
                   const std::filesystem::path& program, const std::string& params) {
  // The result says how the wait ended and, separately, whether Wine carried the program, so the
  // Wine line below is written whatever the end was.
  const platform::ProgramWait wait =
      platform::RunProgramUnlessAbandoned(program, params, env.abandonWait);
  if (wait.throughWine) {
    WriteLog(FormatText(Tr("%s是Windows程序，已通过Wine运行"), {program.string()}));
  }
  switch (wait.end) {
    case platform::ProgramWait::End::Abandoned: {
      std::string text = FormatText(Tr("不再等待%s，它仍在运行"), {program.string()});
      WriteLog(text);
      SendStepText(env, context, std::move(text));
      return;
    }
    case platform::ProgramWait::End::Exited:
      // A non-zero code is only logged; the caller goes on just as after a clean exit.
      if (wait.exitCode != 0) {
        WriteLog(
            FormatText(Tr("%s结束，退出码%s"), {program.string(), std::to_string(wait.exitCode)}));
      }
      return;
    case platform::ProgramWait::End::NoStatus:
      WriteLog(FormatText(Tr("%s未正常结束"), {program.string()}));
      return;
    case platform::ProgramWait::End::NeedsWine:
      WriteLog(FormatText(Tr("%s是Windows程序，未安装Wine，未运行"), {program.string()}));
      // The program is counted here rather than reported, so that ReportProgramsNotRun can sum
      // every such program into one line.
      ++context.programsNotRun;
      return;
    case platform::ProgramWait::End::NotStarted:
      return;  // as if it were not there
  }
}

bool StillAsVerified(const UpdateEnvironment& env, UpdateContext& context,
                     const BuildProgram& program) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program.path, ec)) return false;
  if (DigestMatches(FileMd5Hex(program.path), program.hash)) return true;
  std::string text = FormatText(Tr("%s与文件描述中的MD5不符，未运行"), {program.path.string()});
  WriteLog(text);
  SendStepText(env, context, std::move(text));
  return false;
}

void RunBuildProgram(const UpdateEnvironment& env, UpdateContext& context,
                     const BuildProgram& program, const std::string& params) {
  if (StillAsVerified(env, context, program)) RunSdkProgram(env, context, program.path, params);
}

void ReportProgramsNotRun(const UpdateEnvironment& env, UpdateContext& context) {
  if (context.programsNotRun == 0) return;
  SendStepText(env, context,
               FormatText(Tr("%s个Windows程序未运行（未安装Wine）"),
                          {std::to_string(context.programsNotRun)}));
}

}  // namespace devbench
