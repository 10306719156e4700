#include "config/config_store.h"

#include <fstream>
#include <system_error>

#include "core/log.h"
#include "core/translator.h"
#include "platform/autostart.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

namespace devbench {
namespace {

void CreateFileWithFolders(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!std::filesystem::exists(file, ec)) std::ofstream(file, std::ios::app);
}

}  // namespace

CConfigStore::CConfigStore(std::filesystem::path configFile) : configFile_(std::move(configFile)) {
  Load();
}

CConfigStore::~CConfigStore() { Save(); }

CConfigStore& CConfigStore::Instance() {
  static CConfigStore store(DefaultConfigFile());
  return store;
}

std::filesystem::path CConfigStore::DefaultConfigFile() {
  return platform::CommonAppDataFolder() / "tarnvale" / "sdk" / "config.ini";
}

void CConfigStore::Load() {
  CreateFileWithFolders(configFile_);
  const platform::IniFile file = platform::IniFile::Load(configFile_);
  ConfigValues loaded;
  for (const ConfigKey& key : ConfigKeys()) {
    std::optional<std::string> text = file.Get(key.section, key.name);
    if (!text) {
      // Absent keys keep their default; only an absent hot key falls back to "ALT+B", a present
      // but empty one means no hot key.
      if (key.builtIn.empty()) continue;
      text = std::string();
    }
    SetConfigValueText(loaded, key, *text);
    if (!key.builtIn.empty() && text->empty()) SetConfigValueText(loaded, key, key.builtIn);
  }
  std::lock_guard guard(lock_);
  values_ = loaded;
}

ConfigValues CConfigStore::Values() const {
  std::lock_guard guard(lock_);
  return values_;
}

void CConfigStore::Modify(const std::function<void(ConfigValues&)>& change) {
  std::lock_guard guard(lock_);
  change(values_);
}

std::error_code CConfigStore::Save() {
  // The lock is held across the write so that two savers never interleave their renames.
  std::lock_guard guard(lock_);
  CreateFileWithFolders(configFile_);
  // A file we cannot read is left alone: rewriting it would lose every line we do not own.
  std::error_code error;
  std::optional<platform::IniFile> file = platform::IniFile::TryLoad(configFile_, &error);
  if (file) {
    for (const ConfigKey& key : ConfigKeys()) {
      file->Set(key.section, key.name, ConfigValueText(values_, key));
    }
    // It holds the developer's tokens: nobody else may read it.
    error = file->Save(configFile_, platform::FileAccess::kPrivate);
  }
  if (error) WriteLog(configFile_.string() + "保存失败", error);
  return error;
}

std::string CConfigStore::SaveFailureText(const std::error_code& error) const {
  return FormatText(Tr("配置文件%s保存失败：%s"), {configFile_.string(), error.message()});
}

ResultCode CConfigStore::GetInstallPath(std::string& out) {
  if (std::string configured = Values().install_path; !configured.empty()) {
    out = configured;
    return ResultOk;
  }
  // The question may take minutes; the lock is not held while the user thinks.
  Prompts* prompts = GetPrompts();
  const std::optional<std::string> chosen = prompts ? prompts->AskInstallPath() : std::nullopt;
  if (!chosen || chosen->empty()) return ResultFailed;
  Modify([&](ConfigValues& v) { v.install_path = *chosen; });
  out = *chosen;
  // A failed save is logged; the folder serves the task that asked, which saves the
  // configuration again when it ends and reports a failure there.
  Save();
  return ResultOk;
}

std::string CConfigStore::GetDeveloperId() const {
  std::lock_guard guard(lock_);
  return values_.developer_id;
}

void CConfigStore::SetSdkVersionAndDeveloperId(const std::string& version,
                                               const std::string& developerId) {
  std::lock_guard guard(lock_);
  values_.sdk_version = version;
  values_.developer_id = developerId;
}

DeveloperIdentity CConfigStore::GetDeveloperIdentity() const {
  std::lock_guard guard(lock_);
  return values_.Identity();
}

void CConfigStore::SetDeveloperIdentity(const DeveloperIdentity& identity) {
  std::lock_guard guard(lock_);
  values_.SetIdentity(identity);
}

int CConfigStore::ApplyAutoStart() {
  if (const std::error_code error = Save()) return error.value();
  const bool enabled = Values().bBootAutoStart != 0;
  return platform::WriteAutostartEntry(platform::ExecutablePath(), enabled);
}

void CConfigStore::SetPrompts(Prompts* prompts) {
  std::lock_guard guard(lock_);
  prompts_ = prompts;
}

Prompts* CConfigStore::GetPrompts() const {
  std::lock_guard guard(lock_);
  return prompts_;
}

}  // namespace devbench
