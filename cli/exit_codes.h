#pragma once

#include "util/result_code.h"

namespace devbench::cli {

// What scripts can rely on; `devbench-cli --help` lists the same table.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,         // any other failure
  kExitUsage = 2,          // wrong command line
  kExitNetwork = 3,        // host not found, no connection
  kExitAccount = 4,        // sign-in refused, token invalid, developer unknown or changed
  kExitServiceAnswer = 5,  // an answer of the vendor's services could not be used
  kExitDownload = 6,       // a download failed or a file has the wrong digest
  kExitInstall = 7,        // the installation folder, its manifest, copying, unpacking, or
                           // another file we write (config.ini)
  kExitCancelled = 8,      // Ctrl+C, or a question answered no
  kExitNeedsInput = 9,     // a question could not be asked: standard input is no terminal
  kExitNewVersion = 10,    // check: a new build is offered
  kExitDamaged = 11,       // verify: files of the installation are missing, changed or unreadable
};

// The family of a result code.
ExitCode ExitCodeFor(ResultCode result);

}  // namespace devbench::cli
