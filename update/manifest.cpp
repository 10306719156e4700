/*
 * Reads the installed and the new manifest into the update context and writes the installed one
 * back. Both reads require "common" and "private" members and turn their file lists into FileEntry
 * values through ReadManifestFiles. They then compose each entry's absolute paths, refusing an
 * entry ComposeEntryPaths rejects; the new manifest also has repeated entries merged. A failure
 * puts translated text in the context (or the caller's string) and returns a specific ResultCode.
 * Writes go through WriteFileAtomically, and SaveLocalManifest stores the build configuration only
 * after the manifest.
 */
#include "update/manifest.h"

#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "update/copy_journal.h"
#include "update/kept_build.h"
#include "update/manifest_files.h"

namespace devbench {
namespace {

// Lets callers set the failure text and return the code in one expression.
ResultCode Fail(UpdateContext& context, ResultCode code, const std::string& source) {
  context.updateFailText = Tr(source);
  return code;
}

std::string InvalidPathText(const FileEntry& entry) {
  return FormatText(Tr("文件描述中的路径%s/%s无效"), {entry.path, entry.name});
}

std::string RepeatedFileText(const FileEntry& entry) {
  return FormatText(Tr("文件描述中的文件%s/%s重复出现且内容不同"), {entry.path, entry.name});
}

}  // namespace

ResultCode ReadInstalledEntries(const std::filesystem::path& installFolder,
                                std::vector<FileEntry>& entries, std::string& failText) {
  // Same as Fail but writes into the caller's string, since this function has no context.
  const auto fail = [&failText](ResultCode code, const char* source) {
    failText = Tr(source);
    return code;
  };
  const std::filesystem::path file = installFolder / kManifestFileName;
  std::error_code ec;
  // An error while checking is treated like absence and reported as ResultManifestMissing.
  if (!std::filesystem::exists(file, ec)) {
    WriteLog("本地的文件组织描述丢失!");
    return fail(ResultManifestMissing, "本地的文件组织描述丢失");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(ResultManifestUnreadable, "本地的文件组织打开失败");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return fail(ResultManifestUnreadable, "本地的文件组织打开失败");

  Json::Value manifest;
  if (!ParseJson(text, manifest) || !manifest.isObject()) {
    return fail(ResultManifestUnreadable, "本地的文件组织解析失败");
  }
  if (!HasValue(manifest, "common") || !HasValue(manifest, "private")) {
    return fail(ResultManifestIncomplete, "本地的文件组织内容缺失");
  }
  auto read = ReadManifestFiles(manifest);
  if (!read) return fail(ResultManifestUnreadable, "本地的文件组织解析失败");
  for (FileEntry& entry : *read) {
    entry.state = FileState::LocalOnly;
    // What is installed has run already: only a new or changed file takes its mark from the new
    // manifest, so an unchanged one never runs again.
    entry.op = false;
  }
  entries = std::move(*read);
  return ResultOk;
}

ResultCode ReadLocalManifest(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "正在解析本地文件描述...");
  std::string installFolder;
  if (env.store.GetInstallPath(installFolder) != ResultOk) {
    WriteLog("获取本地安装路径失败!");
    return Fail(context, ResultInstallPathUnavailable, "获取本地安装路径失败");
  }
  // Returns before reading anything, leaving context.files as it was.
  if (env.store.Values().sdk_version.empty()) return ResultOk;

  const std::filesystem::path folder = InstallFolderPath(installFolder);
  std::vector<FileEntry> entries;
  if (const ResultCode r = ReadInstalledEntries(folder, entries, context.updateFailText);
      r != ResultOk) {
    return r;
  }
  // An empty temp folder composes only installPath, since installed entries are never downloaded.
  if (const FileEntry* bad = ComposeEntryPaths(entries, folder, {})) {
    context.updateFailText = InvalidPathText(*bad);
    return ResultManifestUnreadable;
  }
  context.files = std::move(entries);
  return ResultOk;
}

ResultCode ReadCloudManifest(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context,
             context.fromKeptBuild ? "正在读取保留的上一版本的文件描述..."
                                   : "正在解析云最新的文件描述...");
  Json::Value manifest;
  if (!ParseJson(context.dataJson, manifest) || !manifest.isObject()) {
    return Fail(context, ResultCloudManifestInvalid, "云文件组织解析失败");
  }
  if (!HasValue(manifest, "common") || !HasValue(manifest, "private")) {
    return Fail(context, ResultCloudManifestInvalid, "云文件组织内容缺失");
  }
  auto entries = ReadManifestFiles(manifest);
  if (!entries) return Fail(context, ResultCloudManifestInvalid, "云文件组织解析失败");
  // asString throws for an object or array value, which is caught here as an invalid manifest. A
  // missing "version" reads as an empty string.
  try {
    context.commonVersion = manifest["common"]["version"].asString();
    context.privateVersion = manifest["private"]["version"].asString();
  } catch (const std::exception&) {
    return Fail(context, ResultCloudManifestInvalid, "云文件组织解析失败");
  }
  for (FileEntry& entry : *entries) {
    entry.state = FileState::New;
    // Marks this program's executable only where the updater replaces it, as IsSelfExecutable
    // decides.
    entry.isSelf = IsSelfExecutable(entry.name);
  }
  // A path that leaves the installation or download folder is refused before anything is
  // fetched or written.
  const std::string installFolder = env.store.Values().install_path;
  if (const FileEntry* bad =
          ComposeEntryPaths(*entries, InstallFolderPath(installFolder), context.tempDir)) {
    context.updateFailText = InvalidPathText(*bad);
    return ResultCloudManifestInvalid;
  }
  // One download per file: two transfers into one file would corrupt it.
  if (const FileEntry* repeated = MergeRepeatedEntries(*entries)) {
    WriteLog("云文件组织中" + repeated->installPath.string() + "重复出现且MD5不同");
    context.updateFailText = RepeatedFileText(*repeated);
    return ResultCloudManifestInvalid;
  }
  context.cloudFiles = std::move(*entries);
  return ResultOk;
}

ResultCode SaveLocalManifest(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "正在更新本地文件描述...");
  std::string installFolder;
  if (env.store.GetInstallPath(installFolder) != ResultOk) {
    return Fail(context, ResultInstallPathUnavailable, "获取本地安装路径失败");
  }
  // Written beside the old file and renamed over it, so a crash never leaves half a manifest.
  const std::filesystem::path file = InstallFolderPath(installFolder) / kManifestFileName;
  if (const std::error_code error = platform::WriteFileAtomically(file, context.dataJson)) {
    WriteLog("文件json保存至本地失败", error);
    return Fail(context, ResultFileCreateFailed, "保存文件组织描述至本地失败");
  }
  // Reached only after the manifest write succeeded, so a failed write leaves both the old
  // manifest and the old configuration in place.
  return StoreInstalledBuildConfig(env, context, InstallFolderPath(installFolder));
}

ResultCode ForgetUninstalledSelf(const UpdateEnvironment& env, UpdateContext& context,
                                 const FileEntry& self) {
  Json::Value manifest;
  std::string installFolder;
  // Parses the new manifest text again instead of using cloudFiles, so the saved file keeps every
  // other member of the manifest.
  if (!ParseJson(context.dataJson, manifest) || !manifest.isObject() ||
      env.store.GetInstallPath(installFolder) != ResultOk) {
    return ResultFailed;
  }
  for (const char* part : {"common", "private"}) {
    Json::Value& files = manifest[part]["files"];
    if (!files.isArray()) continue;
    // Walks from the end so that removeIndex, which shifts later items down, never skips one. For
    // example, with matches at 2 and 3, index 3 is removed first and then 2.
    for (Json::ArrayIndex i = files.size(); i-- > 0;) {
      const Json::Value& file = files[i];
      // Compares the manifest's name and path strings exactly as written, not the composed paths.
      if (file["name"].asString() == self.name && file["path"].asString() == self.path) {
        Json::Value removed;
        files.removeIndex(i, &removed);
      }
    }
  }
  const std::filesystem::path file = InstallFolderPath(installFolder) / kManifestFileName;
  if (const std::error_code error = platform::WriteFileAtomically(file, StyledJson(manifest))) {
    WriteLog("文件json保存至本地失败", error);
    return ResultFileCreateFailed;
  }
  // Done only after the trimmed manifest was written; a write failure returns before the
  // configuration changes.
  env.store.Modify([](ConfigValues& v) { v.force_update = 1; });
  return SaveConfiguration(env, context);
}

}  // namespace devbench
