/*
 * Repairs an installation from an offline package. FetchFromPackage, run through RunRepairWith,
 * opens the package and refuses it when it will not open or holds an unsafe entry. It then reads
 * the package's manifest, reads the installed manifest, and accepts the package only if
 * OffersInstalledBuild allows it. After the manifests are compared, only the damaged files are
 * unpacked into the download folder, then verified and copied in.
 */
#include "offline/repair_from_package.h"

#include "core/translator.h"
#include "offline/verify_package.h"
#include "update/difference.h"
#include "update/download.h"
#include "update/install.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/mark_damaged.h"
#include "update/run_update.h"
#include "util/folders.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The steps run in three groups. This lets the package's build be checked between reading the
// installed manifest and the comparison, and lets the damaged files be extracted before they are
// verified.
constexpr UpdateStep kReadInstalled[] = {{ReadLocalManifest, true, true}};
constexpr UpdateStep kPickDamaged[] = {{CompareManifests, false, true},
                                       {KeepOnlyDamagedFiles, true, true}};
constexpr UpdateStep kPlaceDamaged[] = {{VerifyDownloads, true, true},
                                        {CopyIntoInstallation, true, false},
                                        {DropReplacedDamagedFiles, true, false}};

ResultCode Fail(UpdateContext& context, ResultCode code, std::string text) {
  context.updateFailText = std::move(text);
  return code;
}

ResultCode ExtractDamaged(const UpdateEnvironment& env, const PackageReader& reader,
                          UpdateContext& context) {
  ReportStep(env, context, "开始解压离线安装包...");
  for (const FileEntry& entry : context.files) {
    // Only entries still marked as needing a download, the damaged ones kPickDamaged left, are
    // unpacked.
    if (!entry.NeedsDownload()) continue;
    const std::optional<zip_uint64_t> index =
        reader.Find(entry.tempPath.lexically_relative(context.tempDir));
    if (!index) {
      // A file the manifest lists but the package lacks counts as a digest mismatch.
      return Fail(context, ResultMd5Mismatch,
                  FormatText(Tr("文件%s/%s丢失"), {entry.path, entry.name}));
    }
    CreateParentFolders(entry.tempPath);
    if (const std::error_code error = reader.Extract(*index, entry.tempPath)) {
      return Fail(
          context, ResultUnzipFailed,
          FormatText(Tr("文件%s解压失败"), {entry.tempPath.string()}) + ": " + error.message());
    }
  }
  return ResultOk;
}

ResultCode FetchFromPackage(const UpdateEnvironment& env, RepairTask& task,
                            const fs::path& package) {
  UpdateContext& context = task.context;
  const PackageReader reader(package);
  if (!reader.IsOpen()) {
    return Fail(context, ResultUnzipFailed, FormatText(Tr("文件%s解压失败"), {package.string()}));
  }
  if (reader.UnsafeEntry()) {
    return Fail(
        context, ResultUnzipFailed,
        FormatText(Tr("离线安装包含有不安全的条目%s，已拒绝导入"), {*reader.UnsafeEntry()}));
  }
  // The package's manifest goes into its own context so it cannot overwrite the installed manifest
  // in `context`. Only its version and files are taken over.
  UpdateContext offered;
  offered.tempDir = env.downloadFolder;
  const ConfigValues config = env.store.Values();
  if (const ResultCode r =
          ReadManifestInPackage(reader, package, InstallFolderPath(config.install_path), offered);
      r != ResultOk) {
    return Fail(context, r, offered.updateFailText);
  }
  if (const ResultCode r = RunUpdateSteps(env, context, kReadInstalled); r != ResultOk) return r;
  // Set to match offered.tempDir, so that ExtractDamaged's relative paths line up with the
  // package's entry names.
  context.tempDir = env.downloadFolder;
  context.sdkVersion = offered.sdkVersion;
  context.cloudFiles = std::move(offered.files);
  // A package of any other build is refused before anything is unpacked.
  if (!OffersInstalledBuild(context, config.sdk_version)) {
    return Fail(context, ResultFailed,
                FormatText(Tr("离线安装包是版本%s，不是已安装的版本%s，不能用来修复"),
                           {context.sdkVersion, config.sdk_version}));
  }
  if (const ResultCode r = RunUpdateSteps(env, context, kPickDamaged); r != ResultOk) return r;
  if (const ResultCode r = ExtractDamaged(env, reader, context); r != ResultOk) return r;
  return RunUpdateSteps(env, context, kPlaceDamaged);
}

}  // namespace

void RunRepairFromPackage(const UpdateEnvironment& env, RepairTask& task,
                          const VerifyListener& listener, const fs::path& package) {
  RunRepairWith(env, task, listener, [&package](const UpdateEnvironment& e, RepairTask& t) {
    return FetchFromPackage(e, t, package);
  });
}

}  // namespace devbench
