#include "update/copy_journal.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "platform/common/temp_files.h"
#include "platform/file_system.h"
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

std::filesystem::path JournalFile(const std::filesystem::path& keptRoot) {
  return keptRoot / kJournalFileName;
}

std::filesystem::path IncomingFolder(const std::filesystem::path& keptRoot) {
  return keptRoot / kIncomingFolderName;
}

std::filesystem::path IncomingFile(const std::filesystem::path& keptRoot,
                                   const std::filesystem::path& installFolder,
                                   const std::filesystem::path& target) {
  return KeptFilePath(IncomingFolder(keptRoot), RelativeInstallPath(installFolder, target));
}

KeptBuildFolders FoldersOf(const CConfigStore& store, const std::filesystem::path& installFolder) {
  return KeptBuildFoldersOf(store.ConfigFile().parent_path(), installFolder);
}

// The kept-build folder holding the journal of a copy step that has not ended, if any.
std::optional<std::filesystem::path> JournalFolder(const KeptBuildFolders& folders) {
  std::error_code ec;
  for (const std::filesystem::path& root : {folders.beside, folders.own}) {
    if (std::filesystem::exists(JournalFile(root), ec)) return root;
  }
  return std::nullopt;
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Which files of a build are installed, each asked by name, but a folder that is missing or
// empty answers for every file in it: a first installation, whose download has made the folders,
// asks once per folder, not once per file. Only a folder the system says is missing, or could
// list and found nothing in, counts as empty; one that cannot be asked (no rights) leaves its
// files to be asked one by one.
class InstalledFiles {
 public:
  bool Has(const std::filesystem::path& file) {
    const auto [folder, added] = emptyFolders_.try_emplace(file.parent_path(), false);
    if (added) folder->second = IsEmptyFolder(folder->first);
    return !folder->second && IsFile(file);
  }

 private:
  static bool IsEmptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() != std::filesystem::file_type::directory) return false;
    const std::filesystem::directory_iterator first(folder, ec);
    return !ec && first == std::filesystem::directory_iterator();
  }

  std::map<std::filesystem::path, bool> emptyFolders_;
};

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

// The folders of the installation that held nothing but the removed file `target`, innermost
// first: the build no longer has them. An undo makes them again for the files it returns.
void RemoveEmptiedFolders(const std::filesystem::path& installFolder,
                          const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::path folder = target.parent_path();
  while (folder.native().size() > installFolder.native().size() &&
         std::filesystem::remove(folder, ec)) {
    folder = folder.parent_path();
  }
}

void RemoveAddedFile(const std::filesystem::path& installFolder,
                     const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::remove(StagedInstallPath(target), ec);
  // A folder that stood in a new file's place was there before and stays.
  if (std::filesystem::is_directory(target, ec)) return;
  std::filesystem::remove(target, ec);
  RemoveEmptiedFolders(installFolder, target);
}

// The journal goes before the kept build being made: a start that finds no journal knows the
// copy step has nothing left to undo, and only clears what is left of that folder.
void RemoveJournalThenIncoming(const std::filesystem::path& keptRoot) {
  std::error_code ec;
  std::filesystem::remove(JournalFile(keptRoot), ec);
  if (ec) WriteLog(JournalFile(keptRoot).string() + "删除失败", ec);
  ec = RemoveTree(IncomingFolder(keptRoot));
  if (ec) WriteLog(IncomingFolder(keptRoot).string() + "删除失败", ec);
}

// A record that cannot be read with its folder still there is a damaged disk: what there is
// stays for a person to look at. Without the folder the undo had finished but for the journal.
void ForgetLostRecord(const std::filesystem::path& keptRoot) {
  std::error_code ec;
  if (std::filesystem::exists(IncomingFolder(keptRoot), ec)) {
    WriteLog(IncomingFolder(keptRoot).string() + "中的记录无法读取，上次中断的安装未能撤回");
    return;
  }
  std::filesystem::remove(JournalFile(keptRoot), ec);
}

void UndoCopy(const std::filesystem::path& keptRoot, const std::filesystem::path& installFolder) {
  const std::filesystem::path incoming = IncomingFolder(keptRoot);
  const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
  if (!record) {
    ForgetLostRecord(keptRoot);
    return;
  }
  for (const std::string& relative : record->added) {
    RemoveAddedFile(installFolder, InstalledFile(installFolder, relative));
  }
  for (const std::string& relative : record->kept) {
    ReturnKeptFile(KeptFilePath(incoming, relative), InstalledFile(installFolder, relative));
  }
  RemoveJournalThenIncoming(keptRoot);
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

// Makes the kept build being made, empty: beside the installation when keeping is on and that
// folder may be written, else in the program's own folder. Returns the kept-build folder it is
// in, or an empty path with the error of the last place tried.
std::filesystem::path MakeIncomingFolder(const KeptBuildFolders& folders, bool keep,
                                         std::error_code& error) {
  std::vector<std::filesystem::path> places;
  if (keep) places.push_back(folders.beside);
  places.push_back(folders.own);
  for (const std::filesystem::path& root : places) {
    error = RemoveTree(IncomingFolder(root));
    if (!error) std::filesystem::create_directories(IncomingFolder(root), error);
    if (!error) return root;
  }
  return {};
}

// Every kept build in both kept-build folders but the journal and the kept build being made in
// `keptRoot`.
void RemoveKeptBuilds(const KeptBuildFolders& folders, const std::filesystem::path& keptRoot) {
  for (const std::filesystem::path& root : {folders.beside, folders.own}) {
    std::error_code ec;
    std::vector<std::filesystem::path> replaced;
    for (const auto& item : std::filesystem::directory_iterator(root, ec)) {
      if (item.path() != JournalFile(keptRoot) && item.path() != IncomingFolder(keptRoot)) {
        replaced.push_back(item.path());
      }
    }
    for (const std::filesystem::path& item : replaced) {
      if (const std::error_code removeError = RemoveTree(item)) {
        WriteLog(item.string() + "删除失败", removeError);
      }
    }
  }
}

// With keeping off the kept-build folders go once they are empty (the program's own one with
// the folder that holds the kept builds of every installation).
void RemoveEmptyKeptFolders(const KeptBuildFolders& folders) {
  std::error_code ec;
  for (const std::filesystem::path& folder :
       {folders.beside, folders.own, folders.own.parent_path()}) {
    std::filesystem::remove(folder, ec);
  }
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
  InstalledFiles installed;
  for (const FileEntry* entry : placed) {
    const std::string relative = RelativeInstallPath(installFolder, entry->installPath);
    (installed.Has(entry->installPath) ? record.kept : record.added).push_back(relative);
  }
  for (const FileEntry* entry : removed) {
    if (installed.Has(entry->installPath)) {
      record.kept.push_back(RelativeInstallPath(installFolder, entry->installPath));
    }
  }

  const bool keep = values.keep_previous != 0;
  const KeptBuildFolders folders = FoldersOf(env.store, installFolder);
  std::error_code error;
  const std::filesystem::path root = MakeIncomingFolder(folders, keep, error);
  const std::filesystem::path incoming = IncomingFolder(root.empty() ? folders.own : root);
  const std::filesystem::path manifest = installFolder / kManifestFileName;
  if (!error && IsFile(manifest)) {
    std::filesystem::copy_file(manifest, incoming / kManifestFileName, error);
  }
  bool keepReplaced = WorthKeeping(context, values);
  if (!context.repairsInstalledBuild && !context.damaged.empty()) {
    WriteLog(FormatText("版本%s有损坏的文件，不作为上一版本保留", {values.sdk_version}));
  }
  // Kept on another file system, every replaced file would be a copy that stays: the copy step
  // still keeps them until it has finished, but not as the previous build.
  if (!error && keep && keepReplaced && !values.sdk_version.empty() && root == folders.own &&
      !platform::OnSameFileSystem(root, installFolder)) {
    WriteLog(FormatText("%s不可写，%s与安装目录不在同一文件系统，本次不保留上一版本",
                        {installFolder.parent_path().string(), root.string()}));
    keepReplaced = false;
  }
  Json::Value journal;
  journal["manifest"] = Md5Hex(context.dataJson);
  journal["config"] = InstalledBuildConfigJson(InstalledBuildConfigOf(context));
  journal["repair"] = context.repairsInstalledBuild;
  journal["keepReplaced"] = keepReplaced;
  if (!error)
    error = platform::WriteFileAtomically(incoming / kKeptRecordFileName, KeptRecordJson(record));
  if (!error) error = platform::WriteFileAtomically(JournalFile(root), StyledJson(journal));
  if (!error) {
    context.copyKeptFolder = root;
    context.copyKeptFiles = {record.kept.begin(), record.kept.end()};
    return ResultOk;
  }

  WriteLog(incoming.string() + "写入失败", error);
  RemoveTree(incoming);
  context.updateFailText = FormatText(Tr("安装记录%s写入失败"), {incoming.string()});
  return ResultCopyFailed;
}

std::vector<StagedCopyJob> StagedCopyJobs(const UpdateContext& context,
                                          const std::filesystem::path& installFolder,
                                          const std::vector<const FileEntry*>& placed) {
  std::vector<StagedCopyJob> jobs;
  jobs.reserve(placed.size());
  for (const FileEntry* entry : placed) {
    jobs.push_back({entry, context.copyKeptFiles.contains(
                               RelativeInstallPath(installFolder, entry->installPath))});
  }
  return jobs;
}

std::error_code PlaceKeepingOld(UpdateContext& context, const std::filesystem::path& installFolder,
                                const FileEntry& entry, StagedCopies& copies) {
  const std::filesystem::path& target = entry.installPath;
  const std::string relative = RelativeInstallPath(installFolder, target);
  if (context.copyKeptFiles.contains(relative)) {
    const std::filesystem::path kept =
        KeptFilePath(IncomingFolder(context.copyKeptFolder), relative);
    context.copyFolders.MakeParentOf(kept);
    std::error_code error;
    std::filesystem::create_hard_link(target, kept, error);
    if (error) std::filesystem::copy_file(target, kept, error);
    if (error) return error;
  }
  return copies.Place(entry);
}

std::error_code RemoveKeepingOld(UpdateContext& context, const std::filesystem::path& installFolder,
                                 const std::filesystem::path& target) {
  if (!IsFile(target)) return {};
  const std::filesystem::path kept = IncomingFile(context.copyKeptFolder, installFolder, target);
  context.copyFolders.MakeParentOf(kept);
  std::error_code error;
  std::filesystem::rename(target, kept, error);
  // Another file system: the kept copy is made before the installed file goes.
  if (error && std::filesystem::copy_file(target, kept, error)) {
    std::filesystem::remove(target, error);
  }
  if (!error) {
    RemoveEmptiedFolders(installFolder, target);
    context.copyFolders.Forget();
  }
  return error;
}

void FinishKeepingCopy(const CConfigStore& store, const std::filesystem::path& installFolder) {
  const bool keep = store.Values().keep_previous != 0;
  const KeptBuildFolders folders = FoldersOf(store, installFolder);
  const std::optional<std::filesystem::path> root = JournalFolder(folders);
  if (root) {
    const std::filesystem::path incoming = IncomingFolder(*root);
    const bool keepReplaced = ReadJournal(JournalFile(*root)).keepReplaced;
    std::error_code ec;
    bool keptIncoming = false;
    // Already made the kept build by a start that was ended before it removed the journal.
    if (std::filesystem::exists(incoming, ec)) {
      const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
      keptIncoming = keep && keepReplaced && record && !record->sdkVersion.empty();
      // The new kept build replaces the one kept before; with keeping off every kept build goes.
      if (keptIncoming || !keep) RemoveKeptBuilds(folders, *root);
      if (keptIncoming) {
        std::filesystem::rename(
            incoming, *root / platform::PathFromUtf8(KeptFolderName(record->sdkVersion)), ec);
        if (ec) WriteLog(incoming.string() + "保存为上一版本失败", ec);
      }
    }
    if (keptIncoming) {
      std::filesystem::remove(JournalFile(*root), ec);
    } else {
      RemoveJournalThenIncoming(*root);
    }
  }
  if (!keep) RemoveEmptyKeptFolders(folders);
}

ResultCode StoreInstalledBuildConfig(const UpdateEnvironment& env, UpdateContext& context,
                                     const std::filesystem::path& installFolder) {
  const InstalledBuildConfig config = InstalledBuildConfigOf(context);
  env.store.Modify([&](ConfigValues& v) { ApplyInstalledBuildConfig(config, v); });
  if (const ResultCode r = SaveConfiguration(env, context); r != ResultOk) return r;
  FinishKeepingCopy(env.store, installFolder);
  return ResultOk;
}

void DropKeepingCopy(const CConfigStore& store, const std::filesystem::path& installFolder) {
  const std::optional<std::filesystem::path> root = JournalFolder(FoldersOf(store, installFolder));
  if (!root) return;
  if (const std::optional<KeptBuildRecord> record = ReadKeptRecord(IncomingFolder(*root))) {
    std::error_code ec;
    for (const auto* list : {&record->kept, &record->added}) {
      for (const std::string& relative : *list) {
        std::filesystem::remove(StagedInstallPath(InstalledFile(installFolder, relative)), ec);
      }
    }
  }
  RemoveJournalThenIncoming(*root);
}

bool RecoverUnfinishedCopy(CConfigStore& store, const std::filesystem::path& installFolder) {
  const KeptBuildFolders folders = FoldersOf(store, installFolder);
  // A writer killed before its rename left its temporary file: the manifest's in the
  // installation, the journal's beside it.
  platform::RemoveStaleTemporaries(installFolder / kManifestFileName);
  for (const std::filesystem::path& root : {folders.beside, folders.own}) {
    platform::RemoveStaleTemporaries(JournalFile(root));
  }
  const std::optional<std::filesystem::path> root = JournalFolder(folders);
  if (!root) {
    // What an undo killed after its journal went left of the kept build being made.
    for (const std::filesystem::path& folder : {folders.beside, folders.own}) {
      RemoveTree(IncomingFolder(folder));
    }
    return false;
  }
  const Journal journal = ReadJournal(JournalFile(*root));
  if (journal.repair) {
    DropKeepingCopy(store, installFolder);
    WriteLog("上次中断的修复已结束，保留的上一版本未变");
    return true;
  }
  if (journal.manifestDigest.empty() ||
      journal.manifestDigest != FileMd5Hex(installFolder / kManifestFileName)) {
    UndoCopy(*root, installFolder);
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
  FinishKeepingCopy(store, installFolder);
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
  const KeptBuildFolders folders = FoldersOf(store, installFolder);
  const bool keep = values.keep_previous != 0;
  // Nearly every start finds nothing to do, and learns so from a look at a few names, without
  // the update lock.
  bool work = false;
  for (const std::filesystem::path& root : {folders.beside, folders.own}) {
    std::error_code ec;
    work = work || std::filesystem::exists(JournalFile(root), ec) ||
           std::filesystem::exists(IncomingFolder(root), ec) ||
           (!keep && std::filesystem::exists(root, ec));
  }
  if (!work) return;
  const UpdateLock lock(DefaultDownloadFolder());
  if (lock.Busy()) return;
  RecoverUnfinishedCopy(store, installFolder);
  if (keep) return;
  for (const std::filesystem::path& root : {folders.beside, folders.own}) RemoveTree(root);
  RemoveEmptyKeptFolders(folders);
}

}  // namespace devbench
