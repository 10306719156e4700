/*
 * Exercises CConfigStore against a real config.ini in a fresh temporary folder. Construction
 * creates the file if it is absent and loads values, filling in defaults and fallbacks. Modify
 * changes values in memory, and Save or ModifyAndSave writes them back in a fixed section and key
 * order while keeping lines the store does not own. Save and ModifyAndSave return false when the
 * write succeeded, which is why the tests assert false. Several tests run two stores on one file
 * to show that a save first takes in what the other store saved since its load, so only keys
 * changed locally overwrite the file. Other tests cover the install-path prompt, the autostart
 * entry and threads sharing one store.
 */
#include "config/config_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/win32/run_key.h"
#endif
#include "platform/ini_file.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Every section header and key that a first save writes to an empty file, in file order; entries 1
// to 18 are the [BASIC] keys, which the background-check test takes as the range begin+1 to
// begin+19.
constexpr const char* kSaveOrder[] = {"[BASIC]",
                                      "install_path",
                                      "sdk_version",
                                      "force_update",
                                      "language_index",
                                      "bBootAutoStart",
                                      "openToolHotKey",
                                      "client_id",
                                      "login_url",
                                      "query_developer_info_url",
                                      "check_sdk_update_url",
                                      "upload_need_update_file_info_url",
                                      "download_offline_package_url",
                                      "vq_download_url",
                                      "deveoper_name",
                                      "developer_id",
                                      "access_token",
                                      "refresh_token",
                                      "access_token_end_time",
                                      "[BACKGROUND_CHECK]",
                                      "enabled",
                                      "first_check_seconds",
                                      "interval_seconds",
                                      "skipped_version",
                                      "[DOWNLOAD]",
                                      "connections",
                                      "max_kbps",
                                      "mirror_url",
                                      "[NETWORK]",
                                      "request_timeout_seconds",
                                      "proxy",
                                      "ca_file",
                                      "[INSTALL]",
                                      "keep_previous"};

// The section headers and key names of the file, in the order their lines stand.
std::vector<std::string> KeysInFile(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The last line may lack a newline; it then runs to the end of the text, and pos moves past
    // the end so the loop stops.
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Saves write CRLF line ends; dropping the carriage return lets a header such as "[BASIC]\r"
    // compare equal to "[BASIC]".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A header is kept whole with its brackets, and any other line holding '=' contributes the
    // text before the first '=': "x=1" gives "x" and "a=b=c" gives "a". Lines with neither, such
    // as blank lines or "; written by hand", add nothing.
    if (line.starts_with("[")) keys.push_back(line);
    if (auto eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
    pos = end + 1;
  }
  return keys;
}

// Each test gets its own TempDir, so the config file starts out missing; WriteConfig puts a
// [BASIC] header with CRLF before the body, so the keys it is given land in that section.
class ConfigStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_ / "tarnvale" / "sdk" / "config.ini"; }
  void WriteConfig(const std::string& body) { WriteFileBytes(File(), "[BASIC]\r\n" + body); }
  TempDir dir_;
};

// With no file, the constructor creates one and serves built-in defaults from memory; leaving the
// block destroys the store, whose save then writes every entry of kSaveOrder, including defaults
// such as connections=12.
TEST_F(ConfigStoreTest, MissingFileIsCreatedAndFirstSaveWritesEveryKeyInOrder) {
  {
    CConfigStore store(File());
    EXPECT_TRUE(std::filesystem::exists(File()));
    // Nothing is written at construction: the file exists but stays empty until a save.
    EXPECT_EQ(ReadFileBytes(File()), "");
    const ConfigValues v = store.Values();
    EXPECT_EQ(v.openToolHotKey, "ALT+B");
    EXPECT_EQ(v.client_id, "QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH==");
    EXPECT_TRUE(v.login_url.starts_with("https://") && v.login_url.ends_with("/oauth/token"));
    EXPECT_TRUE(v.download_offline_package_url.starts_with("http://"));
    EXPECT_TRUE(v.vq_download_url.ends_with("/checkUpgrade.do?type=1&version=0.0.0.0"));
    EXPECT_EQ(v.install_path, "");
    EXPECT_EQ(v.force_update, 0);
  }  // destruction saves
  const std::string text = ReadFileBytes(File());
  EXPECT_EQ(KeysInFile(text),
            std::vector<std::string>(std::begin(kSaveOrder), std::end(kSaveOrder)));
  EXPECT_NE(
      text.find("client_id=QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH=="),
      std::string::npos);
  EXPECT_NE(text.find("openToolHotKey=ALT+B"), std::string::npos);
  EXPECT_NE(text.find("connections=12"), std::string::npos);
}

// Every start saves before it takes the hot key: a file that holds every value already is not
// written again, only kept private; a change is written.
TEST_F(ConfigStoreTest, ASaveWithNothingNewLeavesTheFileButKeepsItPrivate) {
  namespace fs = std::filesystem;
  // The first save writes the defaults; false means the write succeeded.
  CConfigStore store(File());
  ASSERT_FALSE(store.Save());
  const std::string text = ReadFileBytes(File());
  // Moving the time an hour back makes any rewrite show up as a changed time, even on file systems
  // with coarse time stamps.
  const fs::file_time_type old = fs::last_write_time(File()) - std::chrono::hours(1);
  fs::last_write_time(File(), old);
#ifndef _WIN32
  // Widening the permissions lets the next save show that it narrows them back to owner read and
  // write without rewriting the content.
  fs::permissions(File(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
#endif

  // Nothing differs from the file, so this save leaves both the bytes and the time untouched.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(fs::last_write_time(File()), old) << "written again";
  EXPECT_EQ(ReadFileBytes(File()), text);
#ifndef _WIN32
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif

  // A real change makes ModifyAndSave write the file, which moves its time off the one set above.
  EXPECT_FALSE(store.ModifyAndSave([](ConfigValues& v) { v.sdk_version = "2.0.0.1"; }));
  EXPECT_NE(fs::last_write_time(File()), old);
  EXPECT_NE(ReadFileBytes(File()).find("sdk_version=2.0.0.1"), std::string::npos);
}

// An empty login_url or client_id is replaced at load by the built-in address or id, while a
// non-empty address is kept as written; the save then writes the replacement into the file.
TEST_F(ConfigStoreTest, EmptyServiceAddressFallsBackAndReachesTheFileOnSave) {
  WriteConfig("login_url=\r\nclient_id=\r\ncheck_sdk_update_url=https://mirror.example/c.do\r\n");
  CConfigStore store(File());
  const ConfigValues v = store.Values();
  EXPECT_TRUE(v.login_url.ends_with("/oauth/token"));
  EXPECT_FALSE(v.client_id.empty());
  EXPECT_EQ(v.check_sdk_update_url, "https://mirror.example/c.do");
  store.Save();
  EXPECT_NE(ReadFileBytes(File()).find("login_url=" + v.login_url), std::string::npos);
}

// An empty value is kept as no hot key, unlike a missing key, which gets the default ALT+B seen in
// the first test.
TEST_F(ConfigStoreTest, EmptyHotKeyMeansNoneAbsentMeansDefault) {
  WriteConfig("openToolHotKey=\r\n");
  EXPECT_EQ(CConfigStore(File()).Values().openToolHotKey, "");
}

// Both integer keys use the same parse: leading blanks and one sign are skipped, digits are read
// up to the first other character, text without digits gives 0, and a value beyond the 32-bit
// range saturates to INT_MAX or INT_MIN. "- 3" gives 0 because a blank may not follow the sign.
TEST_F(ConfigStoreTest, IntegerKeysFollowTheStrtolRule) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"abc", 0},
      {"2x", 2},
      {"-1", -1},
      {"  +7", 7},
      {"", 0},
      {"0012", 12},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"- 3", 0},
  };
  for (const Case& c : cases) {
    // Each case rewrites the whole file and loads a new store, so no value carries over from the
    // previous case.
    WriteConfig(std::string("language_index=") + c.text + "\r\nforce_update=" + c.text + "\r\n");
    CConfigStore store(File());
    EXPECT_EQ(store.Values().language_index, c.expected) << '"' << c.text << '"';
    EXPECT_EQ(store.Values().force_update, c.expected) << '"' << c.text << '"';
  }
}

// Values are cut to 259 characters at load, so 300 'a's become 259; the save writes the cut value,
// and no run of 260 'a's remains anywhere in the file.
TEST_F(ConfigStoreTest, LongValueIsCutTo259CharactersAndSavedShortened) {
  WriteConfig("access_token=" + std::string(300, 'a') + "\r\n");
  CConfigStore store(File());
  EXPECT_EQ(store.Values().access_token, std::string(259, 'a'));
  store.Save();
  const std::string text = ReadFileBytes(File());
  EXPECT_NE(text.find("access_token=" + std::string(259, 'a') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(260, 'a')), std::string::npos);
}

// A hand-written comment, another section and an unknown key in [BASIC] all survive a save. The
// owned key sdk_version is rewritten in place on its own line, as the prefix check shows, and a
// fresh load reads the new value back.
TEST_F(ConfigStoreTest, SaveKeepsLinesItDoesNotOwn) {
  WriteFileBytes(
      File(),
      "; written by hand\r\n[OTHER]\r\nx=1\r\n[BASIC]\r\nsdk_version=2.0.0.0\r\nextra=keep\r\n");
  CConfigStore store(File());
  store.Modify([](ConfigValues& v) { v.sdk_version = "2.0.0.1"; });
  store.Save();
  const std::string text = ReadFileBytes(File());
  EXPECT_TRUE(
      text.starts_with("; written by hand\r\n[OTHER]\r\nx=1\r\n[BASIC]\r\nsdk_version=2.0.0.1\r\n"))
      << text;
  EXPECT_NE(text.find("extra=keep\r\n"), std::string::npos);
  EXPECT_EQ(CConfigStore(File()).Values().sdk_version, "2.0.0.1");
}

// Keys of this section are read only under its own header. The enabled and interval_seconds lines
// in [BASIC] therefore leave the defaults 1 and 86400 in place, while first_check_seconds=7 is
// taken.
TEST_F(ConfigStoreTest, BackgroundCheckKeysLiveInTheirOwnSection) {
  // Keys of the same names in [BASIC] are somebody else's lines, not the settings.
  WriteConfig("enabled=0\r\ninterval_seconds=5\r\n[BACKGROUND_CHECK]\r\nfirst_check_seconds=7\r\n");
  CConfigStore store(File());
  const ConfigValues v = store.Values();
  EXPECT_EQ(v.background_check, 1);
  EXPECT_EQ(v.first_check_seconds, 7);
  EXPECT_EQ(v.check_interval_seconds, 86400);
  store.Modify([](ConfigValues& values) { values.background_check = 0; });
  ASSERT_FALSE(store.Save());
  const std::string text = ReadFileBytes(File());
  const std::size_t section = text.find("[BACKGROUND_CHECK]\r\n");
  ASSERT_NE(section, std::string::npos) << text;
  // Inside a section the line already present stays first and the missing keys follow in
  // kSaveOrder order; later sections absent from the file are written whole with their defaults.
  EXPECT_EQ(
      text.substr(section),
      "[BACKGROUND_CHECK]\r\nfirst_check_seconds=7\r\nenabled=0\r\ninterval_seconds=86400\r\n"
      "skipped_version=\r\n"
      "[DOWNLOAD]\r\nconnections=12\r\nmax_kbps=0\r\nmirror_url=\r\n[NETWORK]\r\n"
      "request_timeout_seconds=120\r\nproxy=\r\nca_file=\r\n[INSTALL]\r\nkeep_previous=1\r\n");
  // The foreign lines in [BASIC] stay right after its header, ahead of the owned keys.
  EXPECT_TRUE(text.starts_with("[BASIC]\r\nenabled=0\r\ninterval_seconds=5\r\n")) << text;
  // Only the text before the [BACKGROUND_CHECK] header is scanned, so the enabled and
  // interval_seconds names found here are the foreign [BASIC] lines.
  std::vector<std::string> basic = KeysInFile(text.substr(0, section));
  // "[BASIC]", the two lines that were there, then the eighteen keys.
  EXPECT_EQ(std::vector<std::string>(basic.begin() + 3, basic.end()),
            std::vector<std::string>(std::begin(kSaveOrder) + 1, std::begin(kSaveOrder) + 19));
}

// SetDeveloperIdentity fills the name, id, both tokens and the end time. The later
// SetSdkVersionAndDeveloperId replaces only the version and the id, so the id read back is the
// second one while the tokens stay from the first call.
TEST_F(ConfigStoreTest, IdentityAndVersionSettersReplaceTheirFieldsOnly) {
  CConfigStore store(File());
  store.SetDeveloperIdentity({"dev1@example.com", "00001234", "at", "rt", 1700000000});
  store.SetSdkVersionAndDeveloperId("2.0.0.1", "00005678");
  const ConfigValues v = store.Values();
  EXPECT_EQ(v.deveoper_name, "dev1@example.com");
  EXPECT_EQ(v.developer_id, "00005678");
  EXPECT_EQ(v.access_token, "at");
  EXPECT_EQ(v.refresh_token, "rt");
  EXPECT_EQ(v.access_token_end_time, 1700000000);
  EXPECT_EQ(v.sdk_version, "2.0.0.1");
  EXPECT_EQ(store.GetDeveloperId(), "00005678");
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// All settings go through one Modify. Paths are key names, or SECTION.key for keys outside
// [BASIC]; each must name a known key because the lookup result is dereferenced.
void Apply(CConfigStore& store, const Settings& settings) {
  store.Modify([&](ConfigValues& v) {
    for (const auto& [path, value] : settings) SetConfigValueText(v, *FindConfigKey(path), value);
  });
}

// Compares the text form of each named value, the same form the file holds.
void ExpectHolds(const ConfigValues& values, const Settings& settings, const std::string& what) {
  for (const auto& [path, value] : settings) {
    EXPECT_EQ(ConfigValueText(values, *FindConfigKey(path)), value) << what << ": " << path;
  }
}

// Signing out empties the name and both tokens.
const Settings kSignOut = {{"deveoper_name", ""}, {"access_token", ""}, {"refresh_token", ""}};

// A long-running program (the tray, an update) loaded the file; another process changes and
// saves it meanwhile; then the first one saves what it changed, or only its exit save.
TEST_F(ConfigStoreTest, ASaveKeepsWhatAnotherProcessSavedMeanwhile) {
  // In each case here loads before elsewhere saves, so here holds the old values when it saves
  // later. The expected values show the outcome: keys changed only elsewhere survive here's save,
  // keys changed here are written, and for a key changed in both places the later save wins.
  struct Case {
    const char* what;
    Settings elsewhere;
    Settings here;
    Settings expected;
  } cases[] = {
      {"sign-out there, update ends here",
       kSignOut,
       {{"sdk_version", "2.0.0.1"}},
       {{"access_token", ""}, {"refresh_token", ""}, {"sdk_version", "2.0.0.1"}}},
      {"setting there, exit here",
       {{"BACKGROUND_CHECK.enabled", "0"}},
       {},
       {{"BACKGROUND_CHECK.enabled", "0"}, {"sdk_version", "2.0.0.0"}}},
      {"different keys",
       {{"language_index", "1"}},
       {{"DOWNLOAD.connections", "4"}},
       {{"language_index", "1"}, {"DOWNLOAD.connections", "4"}}},
      {"one key: the later save wins",
       {{"install_path", "/there/"}},
       {{"install_path", "/here/"}},
       {{"install_path", "/here/"}}},
  };
  // The file is reset for each case, so every case starts from the same signed-in state.
  for (const Case& c : cases) {
    WriteConfig(
        "sdk_version=2.0.0.0\r\ndeveoper_name=dev1\r\naccess_token=at\r\nrefresh_token=rt\r\n");
    CConfigStore here(File());
    {
      // Elsewhere is destroyed before here saves, so its exit save has also run by then.
      CConfigStore elsewhere(File());
      Apply(elsewhere, c.elsewhere);
      ASSERT_FALSE(elsewhere.Save()) << c.what;
    }
    Apply(here, c.here);
    ASSERT_FALSE(here.Save()) << c.what;
    ExpectHolds(CConfigStore(File()).Values(), c.expected, c.what);
    // After its save, here also holds elsewhere's values in memory, not only in the file.
    ExpectHolds(here.Values(), c.expected, std::string(c.what) + ", in memory");
  }
}

TEST_F(ConfigStoreTest, ReloadTakesOtherProcessesValuesAndKeepsUnsavedOnes) {
  WriteConfig("sdk_version=2.0.0.0\r\nrefresh_token=rt\r\n");
  CConfigStore here(File());
  Apply(here, {{"install_path", "/here/"}});
  {
    CConfigStore elsewhere(File());
    Apply(elsewhere,
          {{"sdk_version", "2.0.0.1"}, {"install_path", "/there/"}, {"refresh_token", ""}});
    ASSERT_FALSE(elsewhere.Save());
  }
  here.Reload();
  ExpectHolds(here.Values(), {{"sdk_version", "2.0.0.1"}, {"install_path", "/here/"}}, "reloaded");
  // A change that depends on the stored values sees the other process's sign-out.
  std::string seen = "unset";
  // The callback runs on values that already include the refresh_token cleared by the other
  // store's save.
  ASSERT_FALSE(here.ModifyAndSave([&](ConfigValues& v) { seen = v.refresh_token; }));
  EXPECT_EQ(seen, "");
  ExpectHolds(CConfigStore(File()).Values(),
              {{"sdk_version", "2.0.0.1"}, {"install_path", "/here/"}}, "saved");
}

// Two savers with a store and a lock handle each, as two processes have them, saving different
// keys over and over at once: both last changes stay, so no save wrote over the other's between
// its read and its rename.
TEST_F(ConfigStoreTest, TwoProcessesSavingAtOnceBothKeepTheirChanges) {
  constexpr int kSaves = 100;
  // The second saver's prefix is empty, so its value is the bare count, which reads back as an
  // integer.
  const std::pair<const char*, const char*> savers[] = {{"sdk_version", "2.0.0."},
                                                        {"BACKGROUND_CHECK.interval_seconds", ""}};
  WriteConfig("");
  // Both threads spin on go so that their save loops overlap as much as possible.
  std::atomic<bool> go{false};
  std::atomic<int> failedSaves{0};
  std::vector<std::thread> threads;
  for (const auto& [path, prefix] : savers) {
    threads.emplace_back([&, path = path, prefix = prefix] {
      while (!go.load()) std::this_thread::yield();
      // Each thread builds its own store after the start signal, as a separate process would.
      CConfigStore store(File());
      for (int i = 1; i <= kSaves; ++i) {
        Apply(store, {{path, prefix + std::to_string(i)}});
        // Save returns true when a write fails.
        if (store.Save()) ++failedSaves;
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failedSaves.load(), 0);
  // Each saver's last value, 100, must be in the file; a save that wrote over the other saver's
  // change would leave an earlier number.
  ExpectHolds(CConfigStore(File()).Values(),
              {{"sdk_version", "2.0.0." + std::to_string(kSaves)},
               {"BACKGROUND_CHECK.interval_seconds", std::to_string(kSaves)}},
              "after both");
}

// Answers the install-path question with a fixed reply, where nullopt stands for a cancelled
// dialog, and counts how often it was asked; the login question always goes unanswered.
class ScriptedPrompts : public Prompts {
 public:
  explicit ScriptedPrompts(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> AskInstallPath() override {
    ++asked;
    return answer_;
  }
  std::optional<DeveloperIdentity> AskLogin(const std::string&) override { return std::nullopt; }
  int asked = 0;

 private:
  std::optional<std::string> answer_;
};

// A cancel gives ResultFailed, leaves out as it was and saves nothing, so the file the constructor
// created empty stays empty.
TEST_F(ConfigStoreTest, InstallPathQuestionCancelledChangesNothing) {
  CConfigStore store(File());
  ScriptedPrompts cancel(std::nullopt);
  store.SetPrompts(&cancel);
  std::string out = "untouched";
  EXPECT_EQ(store.GetInstallPath(out), ResultFailed);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(cancel.asked, 1);
  EXPECT_EQ(ReadFileBytes(File()), "") << "nothing may be saved";
}

// An answer is returned, stored and saved at once; the second call finds the stored path and does
// not ask again.
TEST_F(ConfigStoreTest, InstallPathAnsweredIsStoredAndSavedAndNotAskedAgain) {
  CConfigStore store(File());
  ScriptedPrompts answer(std::string("/opt/tarnvale/sdk/"));
  store.SetPrompts(&answer);
  std::string out;
  EXPECT_EQ(store.GetInstallPath(out), ResultOk);
  EXPECT_EQ(out, "/opt/tarnvale/sdk/");
  EXPECT_NE(ReadFileBytes(File()).find("install_path=/opt/tarnvale/sdk/"), std::string::npos);
  EXPECT_EQ(store.GetInstallPath(out), ResultOk);
  EXPECT_EQ(answer.asked, 1);
}

// Without SetPrompts there is no one to ask, so an unset path gives ResultFailed.
TEST_F(ConfigStoreTest, NoOneToAskMeansNoInstallPath) {
  CConfigStore store(File());
  std::string out;
  EXPECT_EQ(store.GetInstallPath(out), ResultFailed);
}

// The autostart entry in `folder` as the system would read it at logon: the command it runs, and
// whether it runs it.
struct AutostartEntry {
  // The command the entry would run, empty when there is no entry.
  std::string command;
  // True only when a command exists and the entry is not switched off.
  bool on = false;
};

#ifdef _WIN32
// Key "devbench" of section [Run], the command or empty when switched off.
AutostartEntry StoredAutostartEntry(const std::filesystem::path& folder) {
  // A missing file or key yields an empty command, which counts as off.
  const std::string command =
      platform::IniFile::Load(folder / platform::kRunFileName).Get("Run", "devbench").value_or("");
  return {command, !command.empty()};
}
#else
// A desktop entry, kept with Hidden=true when switched off.
AutostartEntry StoredAutostartEntry(const std::filesystem::path& folder) {
  const platform::IniFile entry = platform::IniFile::Load(folder / "devbench.desktop");
  const std::string command = entry.Get("Desktop Entry", "Exec").value_or("");
  // A desktop entry with Hidden=true is off even though its command remains.
  return {command, !command.empty() && entry.Get("Desktop Entry", "Hidden") != "true"};
}
#endif

TEST_F(ConfigStoreTest, AutoStartEntryFollowsTheSetting) {
  const auto autostartDir = dir_ / "autostart";
  std::filesystem::create_directories(autostartDir);
  // The variable points the store's autostart folder into the temporary folder, so the test
  // touches no real logon entry.
  test::SetEnv("DEVBENCH_AUTOSTART_DIR", autostartDir.string());
  CConfigStore store(File());
  store.Modify([](ConfigValues& v) { v.bBootAutoStart = 1; });
  // ApplyAutoStart returns 0 on success, and by then the config file already holds
  // bBootAutoStart=1.
  EXPECT_EQ(store.ApplyAutoStart(), 0);
  const AutostartEntry on = StoredAutostartEntry(autostartDir);
  EXPECT_TRUE(on.on);
  // The registered command starts the program with -hide.
  EXPECT_NE(on.command.find(" -hide"), std::string::npos) << on.command;
  EXPECT_NE(ReadFileBytes(File()).find("bBootAutoStart=1"), std::string::npos) << "saved first";

  store.Modify([](ConfigValues& v) { v.bBootAutoStart = 0; });
  EXPECT_EQ(store.ApplyAutoStart(), 0);
  EXPECT_FALSE(StoredAutostartEntry(autostartDir).on);
  // Unset so that later tests read the default folder again.
  test::UnsetEnv("DEVBENCH_AUTOSTART_DIR");
}

// Four threads modify and save one store at once. Every read must see a whole version string, and
// after the final save the file and memory must agree.
TEST_F(ConfigStoreTest, WorkersAndSaversShareTheStoreSafely) {
  CConfigStore store(File());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 50; ++i) {
        store.Modify([&](ConfigValues& v) { v.sdk_version = "2.0.0." + std::to_string(t); });
        if (i % 10 == 0) store.Save();
        EXPECT_TRUE(store.Values().sdk_version.starts_with("2.0.0."));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  store.Save();
  EXPECT_EQ(CConfigStore(File()).Values().sdk_version, store.Values().sdk_version);
}

}  // namespace
}  // namespace devbench
