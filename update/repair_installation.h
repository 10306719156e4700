#pragma once

#include <functional>
#include <string>
#include <vector>

#include "update/update_context.h"
#include "update/update_environment.h"
#include "update/verify_installation.h"

namespace devbench {

// One repair of the installation: the verification, then the damaged files fetched again and
// copied into place.
struct RepairTask {
  bool allowUpdate = false;  // when the service offers another build, update to it instead
  // Asked, with the number of damaged files, before anything is fetched; no answer means yes.
  std::function<bool(std::size_t)> confirm;
  UpdateContext context;  // updateResult, updateFailText and the lists of the fetching
  VerifyOutcome verified;
  bool otherBuild = false;  // the service offers another build and no update was allowed
  // Damaged files ("path/name") still not in order once everything was copied: those in this
  // program's own folder where only the updater replaces it, and those below a linked folder.
  std::vector<std::string> left;
  std::size_t repaired = 0;  // damaged files fetched and in order now
};

// How the damaged files (task.context.damaged) are fetched again and put in place.
using RepairFetch = std::function<ResultCode(const UpdateEnvironment&, RepairTask&)>;

// Holds the update lock throughout: verifies the installation, and when something is damaged,
// runs `fetch` and checks the damaged files again. Stores the result in
// task.context.updateResult (ResultOk for an intact installation too, ResultInstallationDamaged
// when files are left damaged) and sends UpdateFinished.
void RunRepairWith(const UpdateEnvironment& env, RepairTask& task, const VerifyListener& listener,
                   const RepairFetch& fetch);

// The repair through the update service: the check with the installed version; when the answer
// is the installed build, only the damaged files are fetched and copied, and no uninstaller,
// marked file or setup runs. Another build is refused (task.otherBuild) unless task.allowUpdate,
// which runs the whole update with the damaged files counted as changed.
void RunRepair(const UpdateEnvironment& env, RepairTask& task, const VerifyListener& listener);

// What a repair that ran through did, translated: "安装完好，无需修复" or "已修复N个文件". The
// files it left, and why, are task.context.updateFailText.
std::string RepairDoneText(const RepairTask& task);

}  // namespace devbench
