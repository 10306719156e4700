#include "offline/import_manifest.h"

#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "offline/disk_space.h"
#include "offline/package_archive.h"
#include "update/digest_match.h"
#include "update/manifest.h"
#include "update/manifest_files.h"
#include "util/md5.h"
#include "util/ordered_work.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// How many files may be digested ahead of the one being judged.
constexpr std::size_t kDigestsAhead = 64;

ResultCode Fail(UpdateContext& context, ResultCode code, std::string text) {
  context.updateFailText = std::move(text);
  return code;
}

ResultCode ReadManifestMembers(const Json::Value& manifest, UpdateContext& context) {
  for (const char* member : {"developerId", "sdkVersion", "changelog", "common", "private"}) {
    if (!HasValue(manifest, member)) {
      return Fail(context, ResultManifestIncomplete, Tr("文件组织描述文件内容缺失"));
    }
  }
  auto entries = ReadManifestFiles(manifest);
  if (!entries) return ResultManifestUnreadable;
  try {
    context.developerId = manifest["developerId"].asString();
    context.sdkVersion = manifest["sdkVersion"].asString();
    context.changelog = manifest["changelog"].asString();
  } catch (const std::exception&) {
    return ResultManifestUnreadable;  // members of types JsonCpp will not turn into text
  }
  for (FileEntry& entry : *entries) {
    entry.state = FileState::New;
    entry.isSelf = IsSelfExecutable(entry.name);
  }
  context.files = std::move(*entries);
  return ResultOk;
}

}  // namespace

ResultCode UnpackIntoDownloadFolder(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "开始解压离线安装包...");
  context.updateFailText = FormatText(Tr("文件%s解压失败"), {task.packagePath.string()});
  // The machine's download folder, shared with the update.
  context.tempDir = env.downloadFolder;
  if (const std::error_code error = PrepareUnpackFolder(context.tempDir)) {
    WriteLog(context.tempDir.string() + "无法清空", error);
    return ResultUnzipFailed;
  }
  const UnpackOutcome outcome = UnpackPackage(task.packagePath, context.tempDir);
  if (outcome.neededBytes > 0) {
    context.updateFailText = NoRoomText(outcome.neededBytes, outcome.availableBytes);
    WriteLog(task.packagePath.string() + "解压需要" + std::to_string(outcome.neededBytes) +
             "字节，磁盘空间不足");
  }
  if (!outcome.refusedEntry.empty()) {
    WriteLog(task.packagePath.string() + "中的" + outcome.refusedEntry + "不安全，拒绝解压!");
    context.updateFailText =
        FormatText(Tr("离线安装包含有不安全的条目%s，已拒绝导入"), {outcome.refusedEntry});
  }
  return outcome.result;
}

ResultCode ReadPackageManifest(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "开始解析文件描述...");
  const fs::path file = context.tempDir / kManifestFileName;
  // Stays the failure text after this step: a manifest without files fails the next one with it.
  context.updateFailText = FormatText(Tr("文件组织描述文件%s解析失败"), {file.string()});

  std::error_code ec;
  if (!fs::exists(file, ec)) {
    WriteLog("临时目录的文件json丢失了!");
    return Fail(context, ResultManifestMissing, FormatText(Tr("文件%s丢失"), {file.string()}));
  }
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) {
    return Fail(context, ResultManifestUnreadable,
                FormatText(Tr("文件%s打开失败"), {file.string()}));
  }
  return ReadPackageManifestText(std::move(text), task.installFolder, context);
}

ResultCode ReadPackageManifestText(std::string text, const fs::path& installFolder,
                                   UpdateContext& context) {
  Json::Value manifest;
  if (!ParseJson(text, manifest)) return ResultManifestUnreadable;

  if (ResultCode r = ReadManifestMembers(manifest, context); r != ResultOk) return r;
  // A path that leaves the installation or the download folder is refused before anything is
  // copied or run.
  if (const FileEntry* bad = ComposeEntryPaths(context.files, installFolder, context.tempDir)) {
    return Fail(context, ResultManifestUnreadable,
                FormatText(Tr("文件描述中的路径%s/%s无效"), {bad->path, bad->name}));
  }
  // The package holds one file under each name: a second digest for it can never match.
  if (const FileEntry* repeated = MergeRepeatedEntries(context.files)) {
    return Fail(context, ResultManifestUnreadable,
                FormatText(Tr("文件描述中的文件%s/%s重复出现且内容不同"),
                           {repeated->path, repeated->name}));
  }
  context.dataJson = std::move(text);
  return ResultOk;
}

ResultCode VerifyPackageFiles(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "开始校验文件的MD5...");
  ResultCode result = ResultFailed;
  ProgressCount count{0, context.files.size(), 0, 0};
  // The files are read and digested on every processor, the next ones while this loop reports
  // and judges one.
  struct Digest {
    std::string hex;
    std::error_code error;
  };
  OrderedWork<Digest> digests(
      context.files.size(),
      [&context](std::size_t i) {
        Digest digest;
        digest.hex = FileMd5Hex(context.files[i].tempPath, digest.error);
        return digest;
      },
      kDigestsAhead);
  for (std::size_t i = 0; i < context.files.size(); ++i) {
    const FileEntry& entry = context.files[i];
    const auto [digest, error] = digests.Take(i);
    // Not there, or a file stands where one of its folders would be.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
      return Fail(context, ResultMd5Mismatch,
                  FormatText(Tr("文件%s/%s丢失"), {entry.path, entry.name}));
    }
    SendStepText(env, context,
                 FormatText(Tr("正在校验文件%s/%s的MD5..."), {entry.path, entry.name}), count);
    ++count.filesDone;
    if (!DigestMatches(digest, entry.hash)) {
      WriteLog(entry.tempPath.string() + "的MD5校验失败失败!");
      return Fail(context, ResultMd5Mismatch,
                  FormatText(Tr("%s/%s的MD5校验失败"), {entry.path, entry.name}));
    }
    result = ResultOk;
  }
  return result;
}

}  // namespace devbench
