/*
 * Sorts the result code a task ends with into the exit code family that scripts rely on, so
 * several causes share one number: an unresolved host and a failed connection both give
 * kExitNetwork.
 */
#include "cli/exit_codes.h"

namespace devbench::cli {

ExitCode ExitCodeFor(ResultCode result) {
  switch (result) {
    case ResultOk:
      return kExitOk;
    case ResultNewVersion:
      return kExitNewVersion;
    case ResultInstallationDamaged:
      return kExitDamaged;
    case ResultHostUnresolved:
    case ResultConnectFailed:
      return kExitNetwork;
    case ResultInvalidGrant:
    case ResultDeveloperIdFailed:
    case ResultDeveloperChanged:
    case ResultTokenInvalid:
    case ResultAccessDenied:
      return kExitAccount;
    case ResultBadResponse:
    case ResultFieldMissing:
    case ResultCloudManifestInvalid:
      return kExitServiceAnswer;
    case ResultDownloadFailed:
    case ResultMd5Mismatch:
      return kExitDownload;
    case ResultManifestMissing:
    case ResultManifestUnreadable:
    case ResultManifestIncomplete:
    case ResultCopyFailed:
    case ResultFileCreateFailed:
    case ResultUnzipFailed:
    case ResultUninstallerMissing:
    case ResultInstallPathUnavailable:
      return kExitInstall;
    // Every code not listed here, ResultFailed included, becomes the generic failure 1.
    default:
      return kExitFailed;
  }
}

}  // namespace devbench::cli
