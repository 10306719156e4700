#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

#include "config/config_values.h"
#include "config/prompts.h"
#include "util/result_code.h"

namespace devbench {

// The one holder of what the program remembers between runs: the sections of config.ini in <app data>/tarnvale/sdk/. The GUI thread and the workers
// share it, so every access goes through the lock inside and hands out copies.
class CConfigStore {
 public:
  // Loads `configFile`, creating its folders and an empty file when they are missing.
  explicit CConfigStore(std::filesystem::path configFile);
  // Saves: the process-exit path is how unsaved changes and the defaults reach the file.
  ~CConfigStore();
  CConfigStore(const CConfigStore&) = delete;
  CConfigStore& operator=(const CConfigStore&) = delete;

  // The process-wide store, created and loaded on first use.
  static CConfigStore& Instance();
  static std::filesystem::path DefaultConfigFile();

  const std::filesystem::path& ConfigFile() const { return configFile_; }

  ConfigValues Values() const;
  // Applies `change` under the lock. Does not save.
  void Modify(const std::function<void(ConfigValues&)>& change);

  // Writes every key into its section of the file, keeping every other line of it. The system's
  // reason when it could not be written (a full disk, config.ini unreadable or a folder), or no
  // error.
  std::error_code Save();
  // What the user is told when Save failed: config.ini's path and the reason, translated.
  std::string SaveFailureText(const std::error_code& error) const;

  // The configured installation folder; asks the user when none is configured and saves the
  // answer. ResultFailed when the question was cancelled or nobody can be asked.
  ResultCode GetInstallPath(std::string& out);
  std::string GetDeveloperId() const;
  void SetSdkVersionAndDeveloperId(const std::string& version, const std::string& developerId);
  DeveloperIdentity GetDeveloperIdentity() const;
  void SetDeveloperIdentity(const DeveloperIdentity& identity);

  // Saves, then writes the autostart entry for this executable. 0 or the error of the write; a
  // failed save writes no entry and returns its error.
  int ApplyAutoStart();

  // Who answers GetInstallPath's question; may be null (then the question fails).
  void SetPrompts(Prompts* prompts);
  Prompts* GetPrompts() const;

 private:
  void Load();

  const std::filesystem::path configFile_;
  mutable std::mutex lock_;
  ConfigValues values_;
  Prompts* prompts_ = nullptr;
};

}  // namespace devbench
