#include "update/copy_journal.h"

#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "update/install.h"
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

// The digest of the manifest the copy step installs, as the journal names it; empty when the
// journal cannot be read.
std::string JournalManifestDigest(const std::filesystem::path& journal) {
  std::ifstream in(journal, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Json::Value root;
  if (!in || !ParseJson(text, root) || !root.isObject() || !root["manifest"].isString()) return {};
  return root["manifest"].asString();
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

void UndoCopy(const std::filesystem::path& installFolder) {
  const std::filesystem::path incoming = IncomingFolder(installFolder);
  const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
  if (!record) {
    // Written before the journal, so only a damaged disk gets here: keep what there is.
    WriteLog(incoming.string() + "中的记录无法读取，上次中断的安装未能撤回");
    return;
  }
  for (const std::string& relative : record->added) RemoveAddedFile(installFolder / relative);
  for (const std::string& relative : record->kept) {
    ReturnKeptFile(KeptFilePath(incoming, relative), installFolder / relative);
  }
  std::error_code ec;
  std::filesystem::remove_all(incoming, ec);
  std::filesystem::remove(JournalFile(installFolder), ec);
  WriteLog("上次中断的安装已撤回，已恢复版本" + record->sdkVersion);
}

}  // namespace

ResultCode BeginKeepingCopy(const UpdateEnvironment& env, UpdateContext& context,
                            const std::filesystem::path& installFolder,
                            const std::vector<const FileEntry*>& placed,
                            const std::vector<const FileEntry*>& removed) {
  const ConfigValues values = env.store.Values();
  RecoverUnfinishedCopy(installFolder, values.keep_previous != 0);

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
  std::filesystem::remove_all(incoming, error);
  std::filesystem::create_directories(incoming, error);
  const std::filesystem::path manifest = installFolder / kManifestFileName;
  if (!error && IsFile(manifest)) {
    std::filesystem::copy_file(manifest, incoming / kManifestFileName, error);
  }
  Json::Value journal;
  journal["manifest"] = Md5Hex(context.dataJson);
  if (!error)
    error = platform::WriteFileAtomically(incoming / kKeptRecordFileName, KeptRecordJson(record));
  if (!error)
    error = platform::WriteFileAtomically(JournalFile(installFolder), StyledJson(journal));
  if (!error) return ResultOk;

  WriteLog(JournalFile(installFolder).string() + "写入失败", error);
  std::error_code ignored;
  std::filesystem::remove_all(incoming, ignored);
  context.updateFailText = FormatText(Tr("安装记录%s写入失败"), {incoming.string()});
  return ResultCopyFailed;
}

std::error_code PlaceKeepingOld(const std::filesystem::path& installFolder,
                                const std::filesystem::path& source,
                                const std::filesystem::path& target) {
  if (IsFile(target)) {
    const std::filesystem::path kept = IncomingFile(installFolder, target);
    CreateParentFolders(kept);
    std::error_code error;
    std::filesystem::create_hard_link(target, kept, error);
    if (error) std::filesystem::copy_file(target, kept, error);
    if (error) return error;
  }
  return ReplaceInstalledFile(source, target);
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
  std::error_code ec;
  // Already made the kept build by a start that was ended before it removed the journal.
  if (std::filesystem::exists(incoming, ec)) {
    const std::optional<KeptBuildRecord> record = ReadKeptRecord(incoming);
    const bool keepIncoming = keep && record && !record->sdkVersion.empty();
    std::vector<std::filesystem::path> replaced;
    for (const auto& item : std::filesystem::directory_iterator(root, ec)) {
      if (item.path() != journal && !(keepIncoming && item.path() == incoming)) {
        replaced.push_back(item.path());
      }
    }
    for (const std::filesystem::path& item : replaced) {
      std::error_code removeError;
      std::filesystem::remove_all(item, removeError);
      if (removeError) WriteLog(item.string() + "删除失败", removeError);
    }
    if (keepIncoming) {
      std::filesystem::rename(incoming, root / KeptFolderName(record->sdkVersion), ec);
      if (ec) WriteLog(incoming.string() + "保存为上一版本失败", ec);
    }
  }
  std::filesystem::remove(journal, ec);
  if (!keep) std::filesystem::remove(root, ec);
}

void DropKeepingCopy(const std::filesystem::path& installFolder) {
  std::error_code ec;
  std::filesystem::remove_all(IncomingFolder(installFolder), ec);
  if (ec) WriteLog(IncomingFolder(installFolder).string() + "删除失败", ec);
  std::filesystem::remove(JournalFile(installFolder), ec);
}

bool RecoverUnfinishedCopy(const std::filesystem::path& installFolder, bool keep) {
  const std::filesystem::path journal = JournalFile(installFolder);
  std::error_code ec;
  if (!std::filesystem::exists(journal, ec)) return false;
  const std::string digest = JournalManifestDigest(journal);
  if (!digest.empty() && digest == FileMd5Hex(installFolder / kManifestFileName)) {
    FinishKeepingCopy(installFolder, keep);
    WriteLog("上次的安装已完成，保留的上一版本已更新");
  } else {
    UndoCopy(installFolder);
  }
  return true;
}

void UndoFailedCopy(const UpdateEnvironment& env) {
  const ConfigValues values = env.store.Values();
  if (values.install_path.empty()) return;
  RecoverUnfinishedCopy(InstallFolderPath(values.install_path), values.keep_previous != 0);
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
      (keep || !std::filesystem::exists(KeptBuildRoot(installFolder), ec))) {
    return;
  }
  const UpdateLock lock(DefaultDownloadFolder());
  if (lock.Busy()) return;
  RecoverUnfinishedCopy(installFolder, keep);
  if (!keep) std::filesystem::remove_all(KeptBuildRoot(installFolder), ec);
}

}  // namespace devbench
