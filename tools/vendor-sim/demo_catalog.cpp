/*
 * Builds a small demo catalog on disk that Catalog::Load can read back. It has two SDK versions
 * whose common trees share some files and differ in others, plus private trees for one developer
 * and for the trial identifier. DemoFiles lists every file with the version it belongs to, and
 * WriteDemoCatalog writes each one into the matching versions/<version> folder and then adds the
 * private files. catalog.json is written last, through WriteFileAtomically. ProgramsOf makes the
 * program files by appending a trailer to one shared Windows program image, so each copy names the
 * SDK program it stands for.
 */
#include "tools/vendor-sim/demo_catalog.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "tools/test-recorder/records_as.h"
#include "tools/test-recorder/windows_program.h"
#include "tools/vendor-sim/catalog.h"
#include "tools/vendor-sim/state_files.h"

namespace devbench::sim {
namespace fs = std::filesystem;
namespace {

constexpr const char* kOld = "2.0.0.0";
constexpr const char* kNew = "2.0.0.1";
// These folder names must equal DeveloperIdText of the demo accounts: the developer's devId in hex
// and the fixed trial text.
constexpr const char* kDeveloperTree = "private/0000000100000002";
constexpr const char* kTrialTree = "private/0300000000000009";

struct DemoFile {
  const char* version;  // nullptr: the same bytes in both versions
  const char* rel;      // below versions/<version>/
  std::string content;
  bool runnable = false;  // written with its run bit, which a package keeps
};

using ProgramMaker = std::function<std::string(const std::string& rel, const std::string& version)>;

// The SDK's programs are Windows programs: `image` with, after it, the program it stands for
// (records_as.h), which the test recorder, or the tests' stand-in for Wine, records when run.
ProgramMaker ProgramsOf(std::string image) {
  // The image is moved into the closure once and copied into each program's content.
  return [image = std::move(image)](const std::string& rel, const std::string& version) {
    // Programs differ only in their trailer, which carries the relative path and a label built
    // from the version and the path.
    return image + recorder::RecordsAsTrailer(rel, "Kavrin SDK " + version + ": " + rel);
  };
}

std::vector<DemoFile> DemoFiles(const ProgramMaker& recording) {
  const std::string guide = "Kavrin SDK API guide\n\nProtect(), Verify(), Release().\n";
  // Shared entries go into both versions and versioned ones into only their own. Between the two
  // versions the core library therefore changes, the legacy shim disappears, a network library and
  // register_sdk.exe appear, and the API guide moves to docs/manual.
  std::vector<DemoFile> files = {
      {nullptr, "common/readme.txt", "Kavrin SDK for developers.\n"},
      {nullptr, "common/include/kavrin.h", "#pragma once\nint KavrinProtect(const char* path);\n"},
      {nullptr, "common/bin/protect_tool.exe", "protect tool (unchanged)\n"},
      {nullptr, "common/docs/\xe8\xaf\xb4\xe6\x98\x8e.txt", "\xe8\xaf\xb4\xe6\x98\x8e\n"},
      {nullptr, "common/vq_installer.exe", recording("vq_installer.exe", ""), true},
      {kOld, "common/lib/kavrin_core.dll", "kavrin core library 2.0.0.0\n"},
      {kNew, "common/lib/kavrin_core.dll", "kavrin core library 2.0.0.1, faster\n"},
      {kOld, "common/lib/legacy_shim.dll", "legacy shim, gone in 2.0.0.1\n"},
      {kNew, "common/lib/kavrin_net.dll", "kavrin network library, new in 2.0.0.1\n"},
      {kOld, "common/docs/api guide.txt", guide},
      {kNew, "common/docs/manual/api guide.txt", guide},
      {kNew, "common/bin/register_sdk.exe", recording("bin/register_sdk.exe", kNew), true},
  };
  // These programs carry the version in their content, so each is added once per version rather
  // than shared.
  for (const char* version : {kOld, kNew}) {
    const std::string v = version;
    files.push_back({version, "common/uninstall.exe", recording("uninstall.exe", v), true});
    files.push_back(
        {version, "common/tool/devbench/setup.exe", recording("tool/devbench/setup.exe", v), true});
    files.push_back({version, "common/tool/devbench/devbench_updater.exe",
                     recording("tool/devbench/devbench_updater.exe", v), true});
    files.push_back({version, "common/tool/devbench/devbench.exe", "devbench toolbox " + v + "\n"});
  }
  return files;
}

bool WriteDemoFile(const fs::path& path, const std::string& content, bool runnable,
                   std::string& error) {
  std::error_code ec;
  // A failure to create the folder shows up through the failed write checked below.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // 0755 sets the run bit a package keeps; chmod is tried only after a successful write, because
  // || stops at the first true operand.
  if (!out || (runnable && ::chmod(path.c_str(), 0755) != 0)) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

Json::Value VersionEntry(const char* version, const char* changelog,
                         std::vector<const char*> run_after_install) {
  Json::Value entry(Json::objectValue);
  entry["sdkVersion"] = version;
  entry["commonVersion"] = version;
  entry["privateVersion"] = version;
  entry["changelog"] = changelog;
  // op is always written as an array, even when empty.
  entry["op"] = Json::Value(Json::arrayValue);
  for (const char* rel : run_after_install) entry["op"].append(rel);
  return entry;
}

}  // namespace

Json::Value DemoAccounts() {
  Json::Value accounts(Json::arrayValue);
  Json::Value developer(Json::objectValue);
  developer["name"] = "dev1@example.com";
  developer["password"] = "Passw0rd!";
  // 4294967298 is 2^32 + 2: high half 1, low half 2.
  developer["devId"] = Json::UInt64(4294967298ull);  // identifier text 0000000100000002
  developer["role"] = "ROLE_DEVELOPER";
  accounts.append(developer);
  Json::Value trial(Json::objectValue);
  trial["name"] = "trial@example.com";
  trial["password"] = "Passw0rd!";
  // The trial account's devId has no effect on its identifier, since DeveloperIdText ignores it
  // for the trial role.
  trial["devId"] = 9;
  trial["role"] = "ROLE_TDEVELOPER";
  accounts.append(trial);
  return accounts;
}

bool WriteDemoCatalog(const fs::path& dir, const fs::path& recorder, std::string& error) {
  // By default a minimal program that only ends.
  std::string image = recorder::MinimalWindowsProgram(0);
  if (!recorder.empty()) {
    std::ifstream in(recorder, std::ios::binary);
    // The recorder file's bytes replace the minimal program; an unreadable file and an empty one
    // both lead to the error below.
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (image.empty()) {
      error = "cannot read " + recorder.string();
      return false;
    }
  }
  std::error_code ec;
  // The old contents are removed first so no files from an earlier run remain; a failure to remove
  // them is not reported.
  fs::remove_all(dir, ec);
  for (const DemoFile& file : DemoFiles(ProgramsOf(std::move(image)))) {
    for (const char* version : {kOld, kNew}) {
      // A versioned entry is written only into its own version's tree.
      if (file.version != nullptr && std::string(file.version) != version) continue;
      if (!WriteDemoFile(dir / "versions" / version / file.rel, file.content, file.runnable,
                         error)) {
        return false;
      }
    }
  }
  for (const char* version : {kOld, kNew}) {
    const fs::path root = dir / "versions" / version;
    const std::string v = version;
    if (!WriteDemoFile(root / kDeveloperTree / "keys" / "developer.key", "developer key 2\n", false,
                       error) ||
        !WriteDemoFile(root / kDeveloperTree / "license" / "developer.lic",
                       "licence for developer 0000000100000002, SDK " + v + "\n", false, error) ||
        !WriteDemoFile(root / kTrialTree / "license" / "trial.lic", "trial licence\n", false,
                       error)) {
      return false;
    }
  }
  Json::Value catalog(Json::objectValue);
  catalog["clientId"] = std::string(kDefaultClientId);
  catalog["accounts"] = DemoAccounts();
  catalog["versions"].append(
      VersionEntry(kOld, "First build of the 2.0 line.", {"tool/devbench/setup.exe"}));
  catalog["versions"].append(VersionEntry(
      kNew,
      "Faster protection of large binaries; a new network library; the API guide moved to "
      "docs/manual.",
      {"tool/devbench/setup.exe", "bin/register_sdk.exe"}));
  // Written last, so once catalog.json is present, the version files were all written before it.
  return WriteFileAtomically(dir / "catalog.json", catalog.toStyledString(), error);
}

}  // namespace devbench::sim
