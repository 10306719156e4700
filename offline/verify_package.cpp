/*
 * Checks offline packages without unpacking them. ReadManifestInPackage finds the manifest entry,
 * reads it up to a size limit and parses it as the import would. VerifyPackage runs the import's
 * precheck, opens the package, reads the manifest against fixed judging folders, and compares each
 * listed file's MD5 with its manifest digest. Every problem is counted and passed to the callback.
 * The check stops early only on a failed precheck, a package that will not open, or an unreadable
 * manifest.
 */
#include "offline/verify_package.h"

#include "core/translator.h"
#include "offline/import_manifest.h"
#include "offline/offline_import_task.h"
#include "update/digest_match.h"
#include "update/manifest.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// Far more than the manifest of any real build; a larger entry is no manifest of ours.
constexpr std::size_t kManifestLimit = 64 * 1024 * 1024;

// Packages are judged as if unpacked and installed here; nothing is written to either.
const fs::path kJudgingDownload = "/package";
// These paths only place the entries for judging; nothing is written to either.
const fs::path kJudgingInstall = "/installation";

std::string Md5Of(const PackageReader& reader, zip_uint64_t index, std::error_code& error) {
  Md5 md5;
  error = reader.Read(index, [&md5](const char* data, std::size_t size) {
    md5.Update(data, size);
    return std::error_code();
  });
  // A read error gives an empty digest, so callers test `error` first.
  return error ? std::string() : DigestHex(md5.Final());
}

}  // namespace

ResultCode ReadManifestInPackage(const PackageReader& reader, const fs::path& package,
                                 const fs::path& installFolder, UpdateContext& context) {
  // The generic parse text is set first, so a later failure without a text of its own still
  // carries one.
  context.updateFailText = FormatText(Tr("文件组织描述文件%s解析失败"), {package.string()});
  const std::optional<zip_uint64_t> index = reader.Find(kManifestFileName);
  if (!index) {
    context.updateFailText = FormatText(Tr("文件%s丢失"), {kManifestFileName});
    return ResultManifestMissing;
  }
  std::optional<std::string> text = reader.ReadText(*index, kManifestLimit);
  // An entry over kManifestLimit, or one that fails to read, keeps the generic text above.
  if (!text) return ResultManifestUnreadable;
  return ReadPackageManifestText(std::move(*text), installFolder, context);
}

PackageCheck VerifyPackage(const fs::path& package,
                           const std::function<void(const std::string&)>& problem) {
  PackageCheck check;
  const auto report = [&](std::string text) {
    ++check.problems;
    problem(text);
  };
  if (const std::optional<std::string> obstacle = CheckImportPackage(package)) {
    report(Tr(*obstacle));
    return check;
  }
  const PackageReader reader(package);
  if (!reader.IsOpen()) {
    report(FormatText(Tr("文件%s解压失败"), {package.string()}));
    return check;
  }
  if (reader.UnsafeEntry()) {
    // Unlike the import, the check goes on after an unsafe entry, so the remaining problems are
    // listed too.
    report(FormatText(Tr("离线安装包含有不安全的条目%s，已拒绝导入"), {*reader.UnsafeEntry()}));
  }
  UpdateContext manifest;
  manifest.tempDir = kJudgingDownload;
  if (ReadManifestInPackage(reader, package, kJudgingInstall, manifest) != ResultOk) {
    report(manifest.updateFailText);
    return check;
  }
  check.sdkVersion = manifest.sdkVersion;
  // The import fails a manifest that lists no file at all.
  if (manifest.files.empty()) report(manifest.updateFailText);
  for (const FileEntry& entry : manifest.files) {
    const std::optional<zip_uint64_t> index =
        reader.Find(entry.tempPath.lexically_relative(kJudgingDownload));
    if (!index) {
      report(FormatText(Tr("文件%s/%s丢失"), {entry.path, entry.name}));
      continue;
    }
    std::error_code error;
    const std::string digest = Md5Of(reader, *index, error);
    if (error) {
      report(FormatText(Tr("文件%s解压失败"), {entry.path + "/" + entry.name}) + ": " +
             error.message());
    } else if (!DigestMatches(digest, entry.hash)) {
      report(FormatText(Tr("%s/%s的MD5校验失败"), {entry.path, entry.name}));
    } else {
      // Only files read in full and matching their digest count here. Every other listed file adds
      // one problem.
      ++check.filesChecked;
    }
  }
  return check;
}

}  // namespace devbench
