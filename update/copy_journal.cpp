#include "update/copy_journal.h"

#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "platform/common/temp_files.h"
#include "platform/path_text.h"
#include "update/install.h"
#include "update/installed_build_config.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/update_lock.h"
#include "util/folders.h"
#include "util/md5.h"

namespace devbench {
namespace {

constexpr const char* kJournalFileName = "copy-journal.json";
constexpr const char* kIncomingFolderName = ".incoming";

std::filesystem::path JournalFile(const std::filesystem::path& installFolder) {
  return KeptBuildRoot(installFolder) / kJournalFileName;
}

std::filesystem::path IncomingFolder(const std::filesystem::path& installFolder) {
  return KeptBuildRoot(installFolder) / kIncomingFolderName;
}

std::filesystem::path IncomingFile(const std::filesystem::path& installFolder,
                                   const std::filesystem::path& target) {
  return KeptFilePath(IncomingFolder(installFolder), RelativeInstallPath(installFolder, target));
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// What a copy step's journal says. A journal that cannot be read names no manifest, so the copy
// is undone.
struct Journal {
  std::string manifestDigest;  // of the manifest the copy step installs
  // What config.ini is to say once that manifest is stored (absent in older journals).
  std::optional<InstalledBuildConfig> config;
  bool repair = false;       // a repair's copy: stopped, it is dropped rather than undone
  bool keepReplaced = true;  // whether the files it replaces become the kept build
};

Journal ReadJournal(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Json::Value root;
  Journal journal;
  if (!in || !ParseJson(text, root) || !root.isObject() || !root["manifest"].isString()) {
    return journal;
  }
  journal.manifestDigest = root["manifest"].asString();
  journal.config = ReadInstalledBuildConfig(root["config"]);
  journal.repair = root["repair"].isBool() && root["repair"].asBool();
  journal.keepReplaced = !root["keepReplaced"].isBool() || root["keepReplaced"].asBool();
  return journal;
}

// A file of the installation by its relative name as a record keeps it (UTF-8, "/" between
// folders).
std::filesystem::path InstalledFile(const std::filesystem::path& installFolder,
                                    const std::string& relative) {
  return installFolder / platform::PathFromUtf8(relative);
}

// Moves a kept file back to where it was installed. A file that never left the installation (the
// copy had not reached it) has no kept copy and stays as it is.
void ReturnKeptFile(const std::filesystem::path& kept, const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::remove(StagedInstallPath(target), ec);
  if (!std::filesystem::exists(kept, ec)) return;
  CreateParentFolders(target);
  std::filesystem::rename(kept, target, ec);
  if (ec) WriteLog(kept.string() + "恢复至" + target.string() + "失败", ec);
  // A link to the installed file itself is left when the copy stopped before replacing it.
  std::filesystem::remove(kept, ec);
}

void RemoveAddedFile(const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::remove(StagedInstallPath(target), ec);
  // A folder that stood in a new file's place was there before and stays.
  if (!std::filesystem::is_directory(target, ec)) std::filesystem::remove(target, ec);
}

// The journal goes before the kept build being made: a start that finds no journal knows the
// copy step has nothing left to undo, and only clears what is left of that folder.
void RemoveJournalThenIncoming(const std::filesystem::path& installFolder) {
  std::error_code ec;
  std::filesystem::remove(JournalFile(installFolder), ec);
  if (ec) WriteLog(JournalFile(installFolder).string() + "删除失败", ec);
  ec = RemoveTree(IncomingFolder(installFolder));
  if (ec) WriteLog(IncomingFolder(installFolder).string() + "删除失败", ec);
}

// A record that cannot be read with its folder still there is a damaged disk: what there is
// stays for a person to look at. Without the folder the undo had finished but for the journal.
void ForgetLostRecord(const std::filesystem::path& installFolder) {
  std::error_code ec;
  if (std::filesystem::exists(IncomingFolder(installFolder), ec)) {
    WriteLog(IncomingFolder(installFolder).string() + "中的记录无法读取，上次中断的安装未能撤回");
    return;
  }
  std::filesystem::remove(JournalFile(installFolder), ec);
}

void UndoCopy(const std::filesystem::path& installFolder) {
  const std::filesystem::path incoming = IncomingFolder(installFolder);
  const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
  if (!record) {
    ForgetLostRecord(installFolder);
    return;
  }
  for (const std::string& relative : record->added) {
    RemoveAddedFile(InstalledFile(installFolder, relative));
  }
  for (const std::string& relative : record->kept) {
    ReturnKeptFile(KeptFilePath(incoming, relative), InstalledFile(installFolder, relative));
  }
  RemoveJournalThenIncoming(installFolder);
  WriteLog("上次中断的安装已撤回，已恢复版本" + record->sdkVersion);
}

// The files a copy step replaces become the kept build only when they are a build worth going
// back to: not a repair's damaged files, not an installation with damaged files (they would be
// kept damaged, and going back would fail), not the build that is installed again (the build kept
// before is worth more).
bool WorthKeeping(const UpdateContext& context, const ConfigValues& installed) {
  return !context.repairsInstalledBuild && context.damaged.empty() &&
         installed.sdk_version != context.sdkVersion;
}

}  // namespace

bool KeepsInstalledBuild(const UpdateContext& context, const ConfigValues& installed) {
  return installed.keep_previous != 0 && !installed.sdk_version.empty() &&
         WorthKeeping(context, installed);
}

ResultCode BeginKeepingCopy(const UpdateEnvironment& env, UpdateContext& context,
                            const std::filesystem::path& installFolder,
                            const std::vector<const FileEntry*>& placed,
                            const std::vector<const FileEntry*>& removed) {
  RecoverUnfinishedCopy(env.store, installFolder);
  // Read after the recovery, which may have stored the build an earlier copy installed.
  const ConfigValues values = env.store.Values();

  KeptBuildRecord record{values.sdk_version, values.developer_id, values.force_update, {}, {}};
  for (const FileEntry* entry : placed) {
    const std::string relative = RelativeInstallPath(installFolder, entry->installPath);
    (IsFile(entry->installPath) ? record.kept : record.added).push_back(relative);
  }
  for (const FileEntry* entry : removed) {
    if (IsFile(entry->installPath)) {
      record.kept.push_back(RelativeInstallPath(installFolder, entry->installPath));
    }
  }

  const std::filesystem::path incoming = IncomingFolder(installFolder);
  std::error_code error;
  error = RemoveTree(incoming);
  if (!error) std::filesystem::create_directories(incoming, error);
  const std::filesystem::path manifest = installFolder / kManifestFileName;
  if (!error && IsFile(manifest)) {
    std::filesystem::copy_file(manifest, incoming / kManifestFileName, error);
  }
  Json::Value journal;
  journal["manifest"] = Md5Hex(context.dataJson);
  journal["config"] = InstalledBuildConfigJson(InstalledBuildConfigOf(context));
  journal["repair"] = context.repairsInstalledBuild;
  journal["keepReplaced"] = WorthKeeping(context, values);
  if (!context.repairsInstalledBuild && !context.damaged.empty()) {
    WriteLog(FormatText("版本%s有损坏的文件，不作为上一版本保留", {values.sdk_version}));
  }
  if (!error)
    error = platform::WriteFileAtomically(incoming / kKeptRecordFileName, KeptRecordJson(record));
  if (!error)
    error = platform::WriteFileAtomically(JournalFile(installFolder), StyledJson(journal));
  if (!error) {
    context.copyBegun = true;
    return ResultOk;
  }

  WriteLog(JournalFile(installFolder).string() + "写入失败", error);
  RemoveTree(incoming);
  context.updateFailText = FormatText(Tr("安装记录%s写入失败"), {incoming.string()});
  return ResultCopyFailed;
}

std::error_code PlaceKeepingOld(const std::filesystem::path& installFolder,
                                const FileEntry& entry) {
  const std::filesystem::path& target = entry.installPath;
  if (IsFile(target)) {
    const std::filesystem::path kept = IncomingFile(installFolder, target);
    CreateParentFolders(kept);
    std::error_code error;
    std::filesystem::create_hard_link(target, kept, error);
    if (error) std::filesystem::copy_file(target, kept, error);
    if (error) return error;
  }
  return ReplaceInstalledFile(entry.tempPath, target, entry.hash);
}

std::error_code RemoveKeepingOld(const std::filesystem::path& installFolder,
                                 const std::filesystem::path& target) {
  if (!IsFile(target)) return {};
  const std::filesystem::path kept = IncomingFile(installFolder, target);
  CreateParentFolders(kept);
  std::error_code error;
  std::filesystem::rename(target, kept, error);
  if (!error) return {};
  // Another file system: the kept copy is made before the installed file goes.
  if (std::filesystem::copy_file(target, kept, error)) std::filesystem::remove(target, error);
  return error;
}

void FinishKeepingCopy(const std::filesystem::path& installFolder, bool keep) {
  const std::filesystem::path root = KeptBuildRoot(installFolder);
  const std::filesystem::path incoming = IncomingFolder(installFolder);
  const std::filesystem::path journal = JournalFile(installFolder);
  const bool keepReplaced = ReadJournal(journal).keepReplaced;
  std::error_code ec;
  bool keptIncoming = false;
  // Already made the kept build by a start that was ended before it removed the journal.
  if (std::filesystem::exists(incoming, ec)) {
    const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
    keptIncoming = keep && keepReplaced && record && !record->sdkVersion.empty();
    // The new kept build replaces the one kept before; with keeping off every kept build goes.
    std::vector<std::filesystem::path> replaced;
    if (keptIncoming || !keep) {
      for (const auto& item : std::filesystem::directory_iterator(root, ec)) {
        if (item.path() != journal && item.path() != incoming) replaced.push_back(item.path());
      }
    }
    for (const std::filesystem::path& item : replaced) {
      if (const std::error_code removeError = RemoveTree(item))
        WriteLog(item.string() + "删除失败", removeError);
    }
    if (keptIncoming) {
      std::filesystem::rename(
          incoming, root / platform::PathFromUtf8(KeptFolderName(record->sdkVersion)), ec);
      if (ec) WriteLog(incoming.string() + "保存为上一版本失败", ec);
    }
  }
  if (keptIncoming) {
    std::filesystem::remove(journal, ec);
  } else {
    RemoveJournalThenIncoming(installFolder);
  }
  if (!keep) std::filesystem::remove(root, ec);
}

ResultCode StoreInstalledBuildConfig(const UpdateEnvironment& env, UpdateContext& context,
                                     const std::filesystem::path& installFolder) {
  const InstalledBuildConfig config = InstalledBuildConfigOf(context);
  env.store.Modify([&](ConfigValues& v) { ApplyInstalledBuildConfig(config, v); });
  if (const ResultCode r = SaveConfiguration(env, context); r != ResultOk) return r;
  FinishKeepingCopy(installFolder, env.store.Values().keep_previous != 0);
  return ResultOk;
}

void DropKeepingCopy(const std::filesystem::path& installFolder) {
  if (const std::optional<KeptBuildRecord> record = ReadKeptRecord(IncomingFolder(installFolder))) {
    std::error_code ec;
    for (const auto* list : {&record->kept, &record->added}) {
      for (const std::string& relative : *list) {
        std::filesystem::remove(StagedInstallPath(InstalledFile(installFolder, relative)), ec);
      }
    }
  }
  RemoveJournalThenIncoming(installFolder);
}

bool RecoverUnfinishedCopy(CConfigStore& store, const std::filesystem::path& installFolder) {
  const std::filesystem::path journalFile = JournalFile(installFolder);
  // A writer killed before its rename left its temporary file: the manifest's in the
  // installation, the journal's beside it.
  platform::RemoveStaleTemporaries(installFolder / kManifestFileName);
  platform::RemoveStaleTemporaries(journalFile);
  std::error_code ec;
  if (!std::filesystem::exists(journalFile, ec)) {
    // What an undo killed after its journal went left of the kept build being made.
    RemoveTree(IncomingFolder(installFolder));
    return false;
  }
  const Journal journal = ReadJournal(journalFile);
  if (journal.repair) {
    DropKeepingCopy(installFolder);
    WriteLog("上次中断的修复已结束，保留的上一版本未变");
    return true;
  }
  if (journal.manifestDigest.empty() ||
      journal.manifestDigest != FileMd5Hex(installFolder / kManifestFileName)) {
    UndoCopy(installFolder);
    return true;
  }
  // The new manifest is stored: the copy step had finished but for config.ini and the kept build.
  if (journal.config) {
    store.Modify([&](ConfigValues& v) { ApplyInstalledBuildConfig(*journal.config, v); });
    if (const std::error_code error = store.Save()) {
      // The journal stays, and the next start stores it again.
      WriteLog(store.ConfigFile().string() + "写入失败，上次的安装将在下次启动时完成", error);
      return true;
    }
  }
  FinishKeepingCopy(installFolder, store.Values().keep_previous != 0);
  WriteLog("上次的安装已完成，保留的上一版本已更新");
  return true;
}

void UndoFailedCopy(const UpdateEnvironment& env) {
  const ConfigValues values = env.store.Values();
  if (values.install_path.empty()) return;
  RecoverUnfinishedCopy(env.store, InstallFolderPath(values.install_path));
}

void RecoverInstallationAtStart(CConfigStore& store) {
  const ConfigValues values = store.Values();
  if (values.install_path.empty()) return;
  const std::filesystem::path installFolder = InstallFolderPath(values.install_path);
  const bool keep = values.keep_previous != 0;
  // Nearly every start finds nothing to do, and learns so from a look at two names, without the
  // update lock.
  std::error_code ec;
  if (!std::filesystem::exists(JournalFile(installFolder), ec) &&
      !std::filesystem::exists(IncomingFolder(installFolder), ec) &&
      (keep || !std::filesystem::exists(KeptBuildRoot(installFolder), ec))) {
    return;
  }
  const UpdateLock lock(DefaultDownloadFolder());
  if (lock.Busy()) return;
  RecoverUnfinishedCopy(store, installFolder);
  if (!keep) RemoveTree(KeptBuildRoot(installFolder));
}

}  // namespace devbench
