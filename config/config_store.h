#pragma once

#include <bitset>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

#include "config/config_values.h"
#include "config/prompts.h"
#include "util/result_code.h"

namespace devbench {

// The one holder of what the program remembers between runs: the sections of config.ini in
// <app data>/tarnvale/sdk/. The GUI thread and the workers share it, so every access goes through
// the lock inside and hands out copies. Other processes (the tray program, devbench-cli) keep
// stores of their own on the same file: a save writes only the keys this process changed, and
// Reload takes in what the others saved.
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
  // The language a config.ini chooses (language_index), read without making, keeping or writing
  // anything: for the texts of a program that is not going to use that file.
  static int StoredLanguage(const std::filesystem::path& configFile);

  const std::filesystem::path& ConfigFile() const { return configFile_; }

  ConfigValues Values() const;
  // Applies `change` under the lock. Does not save.
  void Modify(const std::function<void(ConfigValues&)>& change);

  // Takes in what other processes saved: every key this process has not changed since it last
  // read or saved the file gets the file's value; a changed key keeps this process's value until
  // it is saved. A file that cannot be read changes nothing.
  void Reload();

  // Writes the keys this process changed since it last read them into their sections of the file,
  // keeping every other line of it and every other process's values (a key the file lacks gets
  // its default), then takes in the file's values like Reload. Other processes' saves wait
  // meanwhile, so two saves of different keys both last. The system's reason when it could not be
  // written (a full disk, config.ini unreadable or a folder, another process holding the file for
  // seconds), or no error.
  std::error_code Save();
  // Save with `change` applied after the file was read, under the same lock: for a change that
  // depends on what other processes stored last (a token renewal looks at the refresh token it
  // spent). When the file cannot be read or written the change is still made here. `change`
  // runs under the store's lock and must not call the store.
  std::error_code ModifyAndSave(const std::function<void(ConfigValues&)>& change);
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
  // Both with lock_ held.
  void ApplyChange(const std::function<void(ConfigValues&)>& change);
  void TakeStoredValues(const ConfigValues& stored);

  const std::filesystem::path configFile_;
  mutable std::mutex lock_;
  ConfigValues values_;
  // The keys changed here since the file was last read or written, by their place in ConfigKeys.
  std::bitset<kConfigKeyCount> changed_;
  Prompts* prompts_ = nullptr;
};

}  // namespace devbench
