#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "platform/folders.h"
#include "platform/locked_file.h"
#include "platform/path_text.h"
#include "platform/shared_folders.h"
#include "util/local_time.h"

namespace devbench {
namespace {

// One message is cut at this many bytes, as the fixed line buffer always did.
constexpr std::size_t kMaxMessageBytes = 20479 * 3;

struct LogState {
  std::mutex lock;
  std::filesystem::path folder;
  std::string baseName;
  platform::LockedFile file;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string DayFileName(const std::string& baseName, const LocalTime& now) {
  char name[300];
  std::snprintf(name, sizeof name, "%s_%04d_%02d_%02d.txt", baseName.c_str(), now.year, now.month,
                now.day);
  return name;
}

std::string LinePrefix(const LocalTime& now) {
  char prefix[100];
  std::snprintf(prefix, sizeof prefix, "[%d/%02d/%02d %02d:%02d:%02d] ", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  return prefix;
}

// Cuts at a character boundary so a long line never ends in half a UTF-8 sequence.
std::string_view CutMessage(std::string_view message) {
  if (message.size() <= kMaxMessageBytes) return message;
  std::size_t end = kMaxMessageBytes;
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  return message.substr(0, end);
}

}  // namespace

void InitLog() {
  const auto folder = platform::CommonAppDataFolder() / "tarnvale" / "sdk" / "log";
  InitLog(folder, platform::ExecutablePath().stem().string());
}

void InitLog(const std::filesystem::path& folder, const std::string& baseName) {
  LogState& state = State();
  std::lock_guard guard(state.lock);
  state.file.Close();
  state.folder = folder;
  state.baseName = baseName;
  platform::MakeSharedFolder(folder);
}

void WriteLog(const std::string& message) {
  LogState& state = State();
  std::lock_guard guard(state.lock);
  if (state.folder.empty()) return;

  const LocalTime now = CurrentLocalTime();
  const auto path = state.folder / platform::PathFromUtf8(DayFileName(state.baseName, now));
  // The handle is replaced only when today's file does not exist yet: a file that another
  // process created first leaves us writing into the one we hold.
  std::error_code ec;
  const bool todayExists = std::filesystem::exists(path, ec);
  if (!todayExists) {
    state.file.Close();
    state.file.Open(path);
  } else if (!state.file.IsOpen()) {
    state.file.Open(path);
  }
  if (!state.file.IsOpen()) return;

  std::string line = LinePrefix(now);
  line.append(CutMessage(message));
  line.append("\r\n");
  state.file.Append(line);
}

void WriteLog(const std::string& message, const std::error_code& reason) {
  WriteLog(reason ? message + ": " + reason.message() : message);
}

void CloseLog() {
  LogState& state = State();
  std::lock_guard guard(state.lock);
  state.file.Close();
}

}  // namespace devbench
