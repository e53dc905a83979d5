#include "platform/win32/win32_processes.h"

#include "platform/ascii.h"
#include "platform/win32/win32_common.h"

#include <cctype>
#include <functional>

#include "platform/win32/fci_cabinet.h"
#include "platform/win32/fdi_expand.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

// Splits a command line at blanks; double quotes group and are removed.
// A ">" starts a word of its own.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (!quoted && c == '>') {
      if (in_word) words.push_back(word);
      words.emplace_back(">");
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// "cmd /c TOOL ARGS > LISTING" taken apart for the tool named tool (with or
// without ".exe"): its arguments and the redirection target, empty without
// one. False for any other command line.
bool ParseShellToolCommand(const std::string& command_line, const std::string& tool,
                           std::vector<std::string>* args, std::string* listing) {
  const std::vector<std::string> words = Words(command_line);
  if (words.size() < 3) return false;
  const std::string shell = AsciiLower(words[0]);
  if (shell != "cmd" && shell != "cmd.exe") return false;
  if (AsciiLower(words[1]) != "/c") return false;
  const std::string program = AsciiLower(words[2]);
  if (program != tool && program != tool + ".exe") return false;
  args->clear();
  listing->clear();
  for (size_t i = 3; i < words.size(); ++i) {
    if (words[i] == ">") {
      if (i + 1 < words.size()) *listing = words[i + 1];
      break;
    }
    args->push_back(words[i]);
  }
  return true;
}

bool SystemHasMakecab() {
  wchar_t found[MAX_PATH + 1];
  return SearchPathW(nullptr, L"makecab.exe", nullptr, MAX_PATH + 1, found, nullptr) > 0;
}

Status Start(const std::string& command_line, PROCESS_INFORMATION* process) {
  // As from a program without a console: standard input, output and error
  // lead nowhere unless the command line redirects them.
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  if (nul != INVALID_HANDLE_VALUE) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  }
  std::wstring line = Wide(command_line);
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, nul != INVALID_HANDLE_VALUE,
                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, process);
  const DWORD error = GetLastError();
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) return win32::StatusFromError(error);
  return Status::OK();
}

std::string CurrentDirectory() {
  return Narrow(win32::GrowingBuffer(
      [](wchar_t* buffer, DWORD n) { return GetCurrentDirectoryW(n, buffer); }));
}

// The redirection target, relative to the folder the command runs in.
std::string InFolder(const std::string& folder, const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path.find(':') != std::string::npos || path[0] == '\\';
  return absolute ? path : folder + "\\" + path;
}

}  // namespace

bool ParseMakecabCommand(const std::string& command_line, std::vector<std::string>* args,
                         std::string* listing) {
  return ParseShellToolCommand(command_line, "makecab", args, listing);
}

bool ParseExpandCommand(const std::string& command_line, std::vector<std::string>* args,
                        std::string* listing) {
  return ParseShellToolCommand(command_line, "expand", args, listing);
}

namespace {

// The cabinet tool a command line runs, carried out inside this process
// where the system's own cannot serve: "cmd /c makecab ..." without a
// makecab on the system, "cmd /c expand ..." where the system's expand
// cannot read cabinets. The paths are taken now, in the folder the command
// would run in; the job returns the tool's exit code. Empty for any other
// command line.
std::function<int()> InProcessCabinetTool(const std::string& command_line) {
  std::vector<std::string> args;
  std::string listing;
  if (ParseMakecabCommand(command_line, &args, &listing) && !SystemHasMakecab()) {
    const std::string folder = CurrentDirectory();
    const std::string target = InFolder(folder, listing);
    return [args, folder, target] { return RunFciMakecab(args, folder, target); };
  }
  if (ParseExpandCommand(command_line, &args, &listing) && SystemExpandIsUnusable()) {
    const std::string target = InFolder(CurrentDirectory(), listing);
    return [args, target] { return RunFdiExpand(args, target); };
  }
  return {};
}

}  // namespace

Win32Processes::~Win32Processes() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::thread& t : makers_) t.join();
}

Status Win32Processes::StartHidden(const std::string& command_line) {
  if (std::function<int()> job = InProcessCabinetTool(command_line)) {
    std::lock_guard<std::mutex> lock(mutex_);
    makers_.emplace_back([job] { job(); });
    return Status::OK();
  }
  PROCESS_INFORMATION process = {};
  if (Status s = Start(command_line, &process); !s.ok()) return s;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return Status::OK();
}

Status Win32Processes::RunAndWait(const std::string& command_line, int* exit_code) {
  if (std::function<int()> job = InProcessCabinetTool(command_line)) {
    *exit_code = job();
    return Status::OK();
  }
  PROCESS_INFORMATION process = {};
  if (Status s = Start(command_line, &process); !s.ok()) return s;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  *exit_code = static_cast<int>(code);
  return Status::OK();
}

void Win32Processes::Sleep(int milliseconds) {
  if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace kv
