#include "platform/autostart.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/folders.h"
#include "platform/posix/replace_file.h"

namespace devbench::platform {
namespace {

// One argument of an Exec line, quoted by the desktop-entry rules when it needs to be.
std::string ExecArgument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  const bool quote = arg.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (const char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';  // a lone % starts a field code
  }
  if (quote) out += '"';
  return out;
}

// The escapes of a desktop-entry string value, applied on top of the Exec quoting.
std::string EntryValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

int WriteAutostartEntry(const std::filesystem::path& executable, bool enabled) {
  const std::filesystem::path folder = AutostartFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.value();

  std::string entry = "[Desktop Entry]\nType=Application\nName=devbench\n";
  entry += "Exec=" + EntryValue(ExecArgument(executable.string()) + " -hide") + "\n";
  // Once the program is removed (its package uninstalled) the session skips the entry instead of
  // failing to start it at every login.
  entry += "TryExec=" + EntryValue(executable.string()) + "\n";
  entry += std::string("X-GNOME-Autostart-enabled=") + (enabled ? "true" : "false") + "\n";
  // Switched off, the entry stays and says so, as the Run value stays with an empty text.
  if (!enabled) entry += "Hidden=true\n";

  const std::filesystem::path file = folder / "devbench.desktop";
  return ReplaceFile(file, folder / "devbench.desktop.new", entry, 0644);
}

}  // namespace devbench::platform
