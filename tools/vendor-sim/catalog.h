#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace devbench::sim {

inline constexpr std::string_view kDefaultClientId =
    "QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH==";
inline constexpr std::string_view kTrialRole = "ROLE_TDEVELOPER";

struct Account {
  std::string name;
  std::string password;
  std::uint64_t dev_id = 0;
  std::string role;

  // The identifier builds are made for: trial developers all share one fixed identifier.
  std::string DeveloperIdText() const;
};

struct CatalogFile {
  std::string rel;  // relative path with "/" separators, e.g. "tool/devbench/setup.exe"
  std::filesystem::path full;
  std::uint64_t size = 0;

  std::string Name() const;
  std::string Folder() const;  // "" for files at the root
};

// Files of one tree keyed by relative path, so manifests come out in a stable order.
using FileTree = std::map<std::string, CatalogFile>;

struct SdkBuild {
  std::string version;
  std::string common_version;
  std::string private_version;
  std::string changelog;
  std::set<std::string> run_after_install;  // relative paths whose manifest entry carries "op"
  FileTree common;
  std::map<std::string, FileTree> private_trees;  // by developer identifier text

  const FileTree& PrivateFiles(const std::string& developer_id) const;
};

// The simulated vendor's data, read once at start from a catalog folder (README.md).
class Catalog {
 public:
  static std::optional<Catalog> Load(const std::filesystem::path& dir, std::string& error);

  const Account* FindAccount(std::string_view name) const;
  const SdkBuild* FindBuild(std::string_view version) const;
  // The newest build whose first version component equals the requested one's.
  const SdkBuild* NewestInLine(std::string_view requested) const;
  const std::vector<SdkBuild>& builds() const { return builds_; }
  const std::string& client_id() const { return client_id_; }

 private:
  std::string client_id_;
  std::vector<Account> accounts_;
  std::vector<SdkBuild> builds_;  // oldest first
};

}  // namespace devbench::sim
