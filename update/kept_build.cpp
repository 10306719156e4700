/*
 * Locates and describes a kept build. It derives the two root folders from the installation path
 * and reads and writes the build.json record. It searches those roots for the first folder with a
 * readable record. KeptFilePath and RelativeInstallPath convert between an installed file and its
 * place under "files/". FindKeptBuild scans the own-folder root before the one beside the
 * installation, so when both hold a record the own one is returned.
 */
#include "update/kept_build.h"

#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "platform/path_equality.h"
#include "platform/path_text.h"
#include "util/md5.h"

namespace devbench {
namespace {

constexpr const char* kKeptRootName = ".devbench-previous";
constexpr const char* kOwnKeptRootName = "previous";
constexpr const char* kKeptFilesFolder = "files";

Json::Value PathList(const std::vector<std::string>& paths) {
  Json::Value list(Json::arrayValue);
  for (const std::string& path : paths) list.append(path);
  return list;
}

// Stops at the first non-string item and returns false, leaving earlier items already appended.
// ReadKeptRecord then discards the whole record.
bool ReadPathList(const Json::Value& list, std::vector<std::string>& paths) {
  if (!list.isArray()) return false;
  for (const Json::Value& path : list) {
    if (!path.isString()) return false;
    paths.push_back(path.asString());
  }
  return true;
}

}  // namespace

std::filesystem::path InstallFolderPath(const std::string& installPath) {
  // A trailing separator leaves no filename after normalizing, so "C:/sdk/" has its parent taken
  // and becomes "C:/sdk". This makes both spellings give one folder and one kept-build name.
  std::filesystem::path folder = platform::PathFromUtf8(installPath).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder;
}

KeptBuildFolders KeptBuildFoldersOf(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& installFolder) {
  // Named by the installation, so that another install_path never finds this one's build.
  const std::string name = Md5Hex(platform::PathKey(installFolder)).substr(0, 16);
  return {installFolder.parent_path() / kKeptRootName,
          dataFolder / kOwnKeptRootName / platform::PathFromUtf8(name)};
}

std::filesystem::path KeptFilePath(const std::filesystem::path& keptFolder,
                                   const std::string& relative) {
  return keptFolder / kKeptFilesFolder / platform::PathFromUtf8(relative);
}

std::string RelativeInstallPath(const std::filesystem::path& installFolder,
                                const std::filesystem::path& installPath) {
  // Purely lexical, with no disk access. A path outside installFolder yields a "../" form, and
  // generic_string puts '/' between folders on every platform.
  return installPath.lexically_relative(installFolder).generic_string();
}

std::string KeptFolderName(const std::string& sdkVersion) {
  // A plain name must be non-empty and must not start with a dot, which FindKeptBuild skips as
  // unfinished. It may hold only ASCII letters, digits, '.', '_' and '-'. For example, "1.2.3" is
  // used as it is, while "1.2 beta" or "../x" becomes "previous".
  const bool plain = !sdkVersion.empty() && sdkVersion.front() != '.' &&
                     sdkVersion.find_first_not_of(
                         "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                         "._-") == std::string::npos;
  return plain ? sdkVersion : "previous";
}

std::string KeptRecordJson(const KeptBuildRecord& record) {
  Json::Value root;
  root["sdkVersion"] = record.sdkVersion;
  root["developerId"] = record.developerId;
  root["forceUpdate"] = record.forceUpdate;
  root["kept"] = PathList(record.kept);
  root["added"] = PathList(record.added);
  return StyledJson(root);
}

std::optional<KeptBuildRecord> ReadKeptRecord(const std::filesystem::path& keptFolder) {
  std::ifstream in(keptFolder / kKeptRecordFileName, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Json::Value root;
  // `in` reflects only whether the file opened, since istreambuf_iterator reads the buffer
  // directly. A missing build.json and malformed JSON both give nullopt.
  if (!in || !ParseJson(text, root) || !root.isObject()) return std::nullopt;
  KeptBuildRecord record;
  if (!root["sdkVersion"].isString() || !root["developerId"].isString() ||
      !root["forceUpdate"].isInt() || !ReadPathList(root["kept"], record.kept) ||
      !ReadPathList(root["added"], record.added)) {
    return std::nullopt;
  }
  record.sdkVersion = root["sdkVersion"].asString();
  record.developerId = root["developerId"].asString();
  record.forceUpdate = root["forceUpdate"].asInt();
  return record;
}

std::optional<KeptBuild> FindKeptBuild(const std::filesystem::path& dataFolder,
                                       const std::filesystem::path& installFolder) {
  const KeptBuildFolders folders = KeptBuildFoldersOf(dataFolder, installFolder);
  // A root that does not exist sets ec and iterates as empty, so a search with neither root
  // present simply returns nullopt.
  for (const std::filesystem::path& root : {folders.own, folders.beside}) {
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(root, ec)) {
      // Names starting with a dot are a kept build still being made.
      if (!item.is_directory(ec) || item.path().filename().string().starts_with(".")) continue;
      // The first subfolder with a readable record wins. Directory order is unspecified, so if one
      // root held several kept builds, any of them could be returned.
      if (auto record = ReadKeptRecord(item.path())) return KeptBuild{item.path(), *record};
    }
  }
  return std::nullopt;
}

std::optional<KeptBuild> FindConfiguredKeptBuild(const CConfigStore& store) {
  const std::string installPath = store.Values().install_path;
  // The data folder is the one holding the configuration file.
  if (installPath.empty()) return std::nullopt;
  return FindKeptBuild(store.ConfigFile().parent_path(), InstallFolderPath(installPath));
}

std::uintmax_t KeptBuildBytes(const KeptBuild& build) {
  std::uintmax_t bytes = 0;
  std::error_code ec;
  // Counts regular files in all subfolders. The first iteration error ends the walk, returning
  // what was summed so far.
  for (auto it = std::filesystem::recursive_directory_iterator(build.folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  }
  return bytes;
}

}  // namespace devbench
