#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <set>
#include <string_view>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/environment.h"

namespace devbench::test {
namespace fs = std::filesystem;

// A Windows program is a process handle. Wine starts a Linux program without one, so such a
// program runs under a Linux shell that writes its process id and, at its end, its exit status
// into files beside the output.
struct ChildProcess::State {
  HANDLE process = nullptr;
  fs::path pid_file;
  fs::path status_file;
  int status = -1;
  bool ended = false;
};

namespace {

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

bool IsWindowsProgram(const std::string& program) {
  const std::string suffix = ".exe";
  if (program.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = program[program.size() - suffix.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

bool IsWindowsAbsolutePath(const std::string& text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

// On a real Windows the path stays as it is.
std::string LinuxPath(const std::string& windows_path) {
  return LinuxPathOf(fs::path(Wide(windows_path))).value_or(windows_path);
}

// An argument or a NAME=VALUE assignment, with a Windows path in it made a Linux path.
std::string ForLinux(const std::string& text) {
  if (IsWindowsAbsolutePath(text)) return LinuxPath(text);
  const size_t equals = text.find('=');
  if (equals != std::string::npos && IsWindowsAbsolutePath(text.substr(equals + 1))) {
    return text.substr(0, equals + 1) + LinuxPath(text.substr(equals + 1));
  }
  return text;
}

// Quoted as CommandLineToArgvW splits it (Wine splits a Linux program's line the same way).
std::wstring Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return Wide(arg);
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : Wide(arg)) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& arg : argv) line += (line.empty() ? L"" : L" ") + Quoted(arg);
  return line;
}

// The name of a NAME=VALUE entry in upper case, as Windows compares names ("=C:" entries keep
// their leading "=").
std::wstring EntryName(std::wstring_view entry) {
  std::wstring name(entry.substr(0, entry.find(L'=', 1)));
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return name;
}

// The current environment with the assignments added, as CreateProcessW takes it. An assignment
// replaces the variable of that name: a program reads the first entry of a name.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra_env) {
  std::set<std::wstring> assigned;
  for (const std::string& assignment : extra_env) assigned.insert(EntryName(Wide(assignment)));
  std::wstring block;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) {
    if (!assigned.contains(EntryName(entry))) block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(current);
  for (const std::string& assignment : extra_env) block.append(Wide(assignment)).push_back(L'\0');
  return block + L'\0';
}

HANDLE StartWindowsProgram(const std::vector<std::string>& argv, const fs::path& output,
                           const std::vector<std::string>& extra_env, const fs::path& input,
                           ChildProcess::Console console) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE in = CreateFileW(input.empty() ? L"NUL" : input.c_str(), GENERIC_READ,
                                FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::wstring line = CommandLine(argv);
  std::wstring environment = EnvironmentBlock(extra_env);
  PROCESS_INFORMATION info{};
  // A console of its own only where a Ctrl+C event is to reach it (Interrupt): Wine starts a
  // conhost.exe with a window for each, and a machine busy with other work makes every extra
  // process at a child's start one more thing that is late.
  const DWORD console_flag =
      console == ChildProcess::Console::kOwn ? CREATE_NEW_CONSOLE : DETACHED_PROCESS;
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | console_flag, environment.data(),
                                      nullptr, &startup, &info);
  const DWORD error = started ? 0 : GetLastError();
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!started) {
    std::fprintf(stderr, "CreateProcessW could not start %s: error %lu\n", argv[0].c_str(),
                 static_cast<unsigned long>(error));
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

// scripts/windows-test names its own process in DEVBENCH_TEST_RUN_PID: a program still running
// when that run has ended (its test died or was stopped at its time limit) is ended then. The
// watchdog keeps away from the output the test's runner reads, so it never holds it open.
constexpr char kLinuxWrapper[] =
    "out=$1 pid=$2 status=$3; shift 3; \"$@\" >\"$out\" 2>&1 & child=$!; "
    "echo $child >\"$pid.tmp\" && mv \"$pid.tmp\" \"$pid\"; "
    "run=${DEVBENCH_TEST_RUN_PID:-}; "
    "[ -z \"$run\" ] || (while kill -0 $child; do kill -0 $run || kill $child; sleep 1; done) "
    ">/dev/null 2>&1 </dev/null & "
    "wait $child; echo $? >\"$status.tmp\" && mv \"$status.tmp\" \"$status\"";

bool StartLinuxProgram(const std::vector<std::string>& argv, const fs::path& output,
                       const std::vector<std::string>& extra_env, fs::path& pid_file,
                       fs::path& status_file) {
  pid_file = output.string() + ".pid";
  status_file = output.string() + ".status";
  // What an earlier program with the same output left would pass for this one's end.
  std::error_code ignored;
  fs::remove(pid_file, ignored);
  fs::remove(status_file, ignored);
  std::vector<std::string> line{"/bin/sh",
                                "-c",
                                kLinuxWrapper,
                                "sh",
                                LinuxPath(output.string()),
                                LinuxPath(pid_file.string()),
                                LinuxPath(status_file.string()),
                                "/usr/bin/env"};
  for (const std::string& assignment : extra_env) line.push_back(ForLinux(assignment));
  for (const std::string& arg : argv) line.push_back(ForLinux(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring command = CommandLine(line);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

std::string ReadWord(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& output,
                           const std::vector<std::string>& extra_env, const fs::path& input,
                           Console console)
    : state_(std::make_unique<State>()) {
  if (argv.empty()) {
    state_->ended = true;
  } else if (IsWindowsProgram(argv[0])) {
    state_->process = StartWindowsProgram(argv, output, extra_env, input, console);
    state_->ended = state_->process == nullptr;
  } else {
    state_->ended =
        !StartLinuxProgram(argv, output, extra_env, state_->pid_file, state_->status_file);
  }
}

ChildProcess::~ChildProcess() {
  if (!state_->ended) Terminate();
  if (state_->process) CloseHandle(state_->process);
}

bool ChildProcess::Ended() {
  if (state_->ended) return true;
  if (state_->process) {
    DWORD code = 0;
    if (WaitForSingleObject(state_->process, 0) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(state_->process, &code);
    state_->status = static_cast<int>(code);
  } else {
    if (!fs::exists(state_->status_file)) return false;
    const std::string word = ReadWord(state_->status_file);
    // The shell reports a program ended by a signal as 128 + its number.
    state_->status = word.empty() || std::stoi(word) > 128 ? -1 : std::stoi(word);
  }
  state_->ended = true;
  return true;
}

int ChildProcess::Wait() {
  if (state_->process) WaitForSingleObject(state_->process, INFINITE);
  while (!Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return state_->status;
}

// A console's Ctrl+C reaches every program attached to it, so this process joins the program's
// console for the moment, ignoring the event itself.
bool ChildProcess::Interrupt() {
  if (Ended() || !state_->process) return false;
  FreeConsole();
  if (!AttachConsole(GetProcessId(state_->process))) return false;
  SetConsoleCtrlHandler(nullptr, TRUE);
  const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  FreeConsole();
  // The event arrives on a thread of its own; this process stays deaf to it until then.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SetConsoleCtrlHandler(nullptr, FALSE);
  return sent;
}

int ChildProcess::Terminate() {
  if (Ended()) return state_->status;
  if (state_->process) {
    TerminateProcess(state_->process, 1);
    Wait();
    return -1;
  }
  while (!fs::exists(state_->pid_file) && !Ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!state_->ended) {
    ChildProcess({"/bin/kill", "-TERM", ReadWord(state_->pid_file)},
                 state_->pid_file.string() + ".kill")
        .Wait();
  }
  return Wait();
}

}  // namespace devbench::test
