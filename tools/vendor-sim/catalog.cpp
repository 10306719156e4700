/*
 * Loads the vendor catalog from a folder. catalog.json lists the client id, accounts and SDK
 * versions. Each version's files are found by walking versions/<sdkVersion>/common and one tree
 * per subfolder of versions/<sdkVersion>/private. Load stops at the first bad account, bad version
 * or listing error and reports it through error without returning a catalog; it also refuses a
 * catalog with no versions. The lookups are linear scans, and the pointers they return point into
 * the catalog's own vectors, so they live only as long as that Catalog object.
 */
#include "tools/vendor-sim/catalog.h"

#include <json/json.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace devbench::sim {
namespace fs = std::filesystem;
namespace {

// The version string becomes a path component, so separators and dot names are refused to keep it
// inside versions/.
bool SafeFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

bool ListTree(const fs::path& root, FileTree& tree, std::string& error) {
  std::error_code ec;
  // A missing tree is not an error: the version simply has no files there.
  if (!fs::is_directory(root, ec)) return true;
  // The loop stops at the first iteration error, which is reported below, instead of skipping the
  // entry that failed.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // is_regular_file follows symbolic links, so links to files are listed too; directories and
    // other entries are skipped.
    if (!it->is_regular_file(ec)) continue;
    CatalogFile file;
    file.full = it->path();
    // Keys use "/" on every platform, e.g. root/a/b.txt becomes "a/b.txt".
    file.rel = it->path().lexically_relative(root).generic_string();
    file.size = it->file_size(ec);
    tree.emplace(file.rel, std::move(file));
  }
  if (ec) {
    error = "cannot list " + root.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool ReadAccount(const Json::Value& node, Account& account, std::string& error) {
  if (!node.isObject() || !node["name"].isString() || !node["password"].isString() ||
      !node["devId"].isIntegral()) {
    error = "catalog.json: every account needs \"name\", \"password\" and a numeric \"devId\"";
    return false;
  }
  account.name = node["name"].asString();
  account.password = node["password"].asString();
  // asUInt64 throws on a negative devId; Load catches that as a Json::Exception.
  account.dev_id = node["devId"].asUInt64();
  // Accounts without a role are ordinary developers.
  account.role = node.get("role", "ROLE_DEVELOPER").asString();
  return true;
}

bool ReadBuild(const Json::Value& node, const fs::path& dir, SdkBuild& build, std::string& error) {
  if (!node.isObject() || !node["sdkVersion"].isString() ||
      !SafeFolderName(node["sdkVersion"].asString())) {
    error = "catalog.json: every version needs a \"sdkVersion\" usable as a folder name";
    return false;
  }
  build.version = node["sdkVersion"].asString();
  // A missing commonVersion or privateVersion defaults to the build's own version.
  build.common_version = node.get("commonVersion", build.version).asString();
  build.private_version = node.get("privateVersion", build.version).asString();
  build.changelog = node.get("changelog", "").asString();
  // A missing "op" is a null value, which iterates as nothing.
  for (const Json::Value& rel : node["op"]) build.run_after_install.insert(rel.asString());

  const fs::path root = dir / "versions" / build.version;
  if (!ListTree(root / "common", build.common, error)) return false;
  std::error_code ec;
  if (fs::is_directory(root / "private", ec)) {
    // Each subfolder name is taken as a developer identifier text; loose files directly under
    // private/ are ignored.
    for (const auto& entry : fs::directory_iterator(root / "private", ec)) {
      if (!entry.is_directory()) continue;
      const std::string id = entry.path().filename().string();
      if (!ListTree(entry.path(), build.private_trees[id], error)) return false;
    }
  }
  return true;
}

}  // namespace

std::string Account::DeveloperIdText() const {
  // Trial accounts ignore dev_id and all share this identifier.
  if (role == kTrialRole) return "0300000000000009";
  char text[17];
  // The 64-bit id is printed as 16 uppercase hex digits, high half first, e.g. dev_id 4294967298
  // becomes 0000000100000002.
  std::snprintf(text, sizeof(text), "%08" PRIX32 "%08" PRIX32,
                static_cast<std::uint32_t>(dev_id >> 32), static_cast<std::uint32_t>(dev_id));
  return text;
}

std::string CatalogFile::Name() const {
  const std::size_t slash = rel.rfind('/');
  // e.g. "tool/devbench/setup.exe" gives "setup.exe", and Folder gives "tool/devbench".
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

std::string CatalogFile::Folder() const {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

const FileTree& SdkBuild::PrivateFiles(const std::string& developer_id) const {
  // A shared empty tree lets callers iterate without checking first whether a developer has
  // private files.
  static const FileTree kEmpty;
  const auto it = private_trees.find(developer_id);
  return it == private_trees.end() ? kEmpty : it->second;
}

std::optional<Catalog> Catalog::Load(const fs::path& dir, std::string& error) {
  std::ifstream in(dir / "catalog.json", std::ios::binary);
  if (!in) {
    error = "cannot open " + (dir / "catalog.json").string();
    return std::nullopt;
  }
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string parse_error;
  if (!Json::parseFromStream(reader, in, &root, &parse_error) || !root.isObject()) {
    error = (dir / "catalog.json").string() + " is not a JSON object: " + parse_error;
    return std::nullopt;
  }
  Catalog catalog;
  try {
    catalog.client_id_ = root.get("clientId", std::string(kDefaultClientId)).asString();
    for (const Json::Value& node : root["accounts"]) {
      // The entry is appended before it is filled, so a failed read leaves a half-filled entry,
      // but the whole catalog is discarded anyway.
      if (!ReadAccount(node, catalog.accounts_.emplace_back(), error)) return std::nullopt;
    }
    for (const Json::Value& node : root["versions"]) {
      if (!ReadBuild(node, dir, catalog.builds_.emplace_back(), error)) return std::nullopt;
    }
  } catch (const Json::Exception& e) {
    error = (dir / "catalog.json").string() + ": " + e.what();
    return std::nullopt;
  }
  if (catalog.builds_.empty()) {
    error = (dir / "catalog.json").string() + " lists no versions";
    return std::nullopt;
  }
  return catalog;
}

const Account* Catalog::FindAccount(std::string_view name) const {
  for (const Account& account : accounts_) {
    if (account.name == name) return &account;
  }
  return nullptr;
}

const SdkBuild* Catalog::FindBuild(std::string_view version) const {
  for (const SdkBuild& build : builds_) {
    if (build.version == version) return &build;
  }
  return nullptr;
}

const SdkBuild* Catalog::NewestInLine(std::string_view requested) const {
  const std::string_view line = requested.substr(0, requested.find('.'));
  const SdkBuild* newest = nullptr;
  for (const SdkBuild& build : builds_) {
    if (std::string_view(build.version).substr(0, build.version.find('.')) == line) {
      // Later matches overwrite earlier ones, so "newest" depends on builds_ keeping the file's
      // order, oldest first.
      newest = &build;
    }
  }
  return newest;
}

}  // namespace devbench::sim
