#include "config/config_store.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "core/log.h"
#include "core/translator.h"
#include "platform/autostart.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/private_file.h"
#include "platform/shared_folders.h"

namespace devbench {
namespace {

// The folder is shared by the machine's users: it is made so that no other user may change it.
void CreateFileWithFolders(const std::filesystem::path& file) {
  platform::MakeSharedFolder(file.parent_path());
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) std::ofstream(file, std::ios::app);
}

// A save holds it for a few milliseconds; one that has waited this long for another process
// (stopped in a debugger, frozen by the system) reports a failure instead of hanging the window.
constexpr std::chrono::seconds kSavePatience{5};

// Beside config.ini: the file itself is replaced by every save, so a lock on it would be lost.
std::filesystem::path SaveLockFile(const std::filesystem::path& configFile) {
  std::filesystem::path lock = configFile;
  return lock += ".lock";
}

ConfigValues ValuesIn(const platform::IniFile& file) {
  ConfigValues values;
  for (const ConfigKey& key : ConfigKeys()) {
    std::optional<std::string> text = file.Get(key.section, key.name);
    if (!text) {
      // Absent keys keep their default; only an absent hot key falls back to "ALT+B", a present
      // but empty one means no hot key.
      if (key.builtIn.empty()) continue;
      text = std::string();
    }
    SetConfigValueText(values, key, *text);
    if (!key.builtIn.empty() && text->empty()) SetConfigValueText(values, key, key.builtIn);
  }
  return values;
}

bool SameValue(const ConfigValues& a, const ConfigValues& b, const ConfigKey& key) {
  return key.text ? a.*key.text == b.*key.text : a.*key.number == b.*key.number;
}

void CopyValue(ConfigValues& to, const ConfigValues& from, const ConfigKey& key) {
  if (key.text) {
    to.*key.text = from.*key.text;
  } else {
    to.*key.number = from.*key.number;
  }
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

int CConfigStore::StoredLanguage(const std::filesystem::path& configFile) {
  const std::optional<platform::IniFile> file = platform::IniFile::TryLoad(configFile);
  return file ? ValuesIn(*file).language_index : ConfigValues{}.language_index;
}

void CConfigStore::Load() {
  CreateFileWithFolders(configFile_);
  const ConfigValues loaded = ValuesIn(platform::IniFile::Load(configFile_));
  std::lock_guard guard(lock_);
  values_ = loaded;
}

ConfigValues CConfigStore::Values() const {
  std::lock_guard guard(lock_);
  return values_;
}

void CConfigStore::Modify(const std::function<void(ConfigValues&)>& change) {
  std::lock_guard guard(lock_);
  ApplyChange(change);
}

void CConfigStore::ApplyChange(const std::function<void(ConfigValues&)>& change) {
  const ConfigValues before = values_;
  change(values_);
  for (std::size_t i = 0; i < kConfigKeyCount; ++i) {
    if (!SameValue(before, values_, ConfigKeys()[i])) changed_.set(i);
  }
}

void CConfigStore::TakeStoredValues(const ConfigValues& stored) {
  for (std::size_t i = 0; i < kConfigKeyCount; ++i) {
    if (!changed_.test(i)) CopyValue(values_, stored, ConfigKeys()[i]);
  }
}

void CConfigStore::Reload() {
  // Read under the lock: a save of ours between the read and taking its values would otherwise
  // be undone here by the older file.
  std::lock_guard guard(lock_);
  if (const std::optional<platform::IniFile> file = platform::IniFile::TryLoad(configFile_)) {
    TakeStoredValues(ValuesIn(*file));
  }
}

std::error_code CConfigStore::Save() {
  return ModifyAndSave([](ConfigValues&) {});
}

std::error_code CConfigStore::ModifyAndSave(const std::function<void(ConfigValues&)>& change) {
  CreateFileWithFolders(configFile_);
  // Taken before lock_, so that readers in this process are not held up while another process
  // saves. A lock file that cannot be made at all does not stop the save: the write that follows
  // reports its own failure.
  const platform::FileLock otherSavers(SaveLockFile(configFile_), kSavePatience);
  std::lock_guard guard(lock_);
  std::error_code error;
  std::optional<platform::IniFile> file;
  if (otherSavers.state() == platform::FileLock::State::Busy) {
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
  } else {
    // A file we cannot read is left alone: rewriting it would lose every line we do not own.
    file = platform::IniFile::TryLoad(configFile_, &error);
  }
  if (file) TakeStoredValues(ValuesIn(*file));
  ApplyChange(change);
  if (file) {
    const std::string stored = file->Text();
    for (const ConfigKey& key : ConfigKeys()) {
      file->Set(key.section, key.name, ConfigValueText(values_, key));
    }
    // It holds the developer's tokens: nobody else may read it. A file that holds every value
    // already is only made private, where we may: rewriting it the same would cost two flushes
    // to the disk, which every start would pay.
    const bool unchanged = file->Text() == stored && !platform::MakeFilePrivate(configFile_);
    if (!unchanged) error = file->Save(configFile_, platform::FileAccess::kPrivate);
    if (!error) changed_.reset();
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
  Modify([&](ConfigValues& v) {
    v.sdk_version = version;
    v.developer_id = developerId;
  });
}

DeveloperIdentity CConfigStore::GetDeveloperIdentity() const {
  std::lock_guard guard(lock_);
  return values_.Identity();
}

void CConfigStore::SetDeveloperIdentity(const DeveloperIdentity& identity) {
  Modify([&](ConfigValues& v) { v.SetIdentity(identity); });
}

int CConfigStore::ApplyAutoStart() {
  if (const std::error_code error = Save()) return error.value();
  const bool enabled = Values().bBootAutoStart != 0;
  return platform::WriteAutostartEntry(platform::TrayProgramPath(), enabled);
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
