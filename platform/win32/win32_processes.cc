#include "platform/win32/win32_processes.h"

#include "platform/win32/win32_common.h"

#include <cctype>

#include "platform/win32/fci_cabinet.h"
#include "platform/win32/fdi_expand.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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
  const std::vector<std::string> words = Words(command_line);
  if (words.size() < 3) return false;
  const std::string shell = Lower(words[0]);
  if (shell != "cmd" && shell != "cmd.exe") return false;
  if (Lower(words[1]) != "/c") return false;
  const std::string tool = Lower(words[2]);
  if (tool != "makecab" && tool != "makecab.exe") return false;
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

// "cmd /c expand ARGS > LISTING": the arguments and the listing's path.
bool ParseExpandCommand(const std::string& command_line, std::vector<std::string>* args,
                        std::string* listing) {
  const std::vector<std::string> words = Words(command_line);
  if (words.size() < 3) return false;
  const std::string shell = Lower(words[0]);
  if (shell != "cmd" && shell != "cmd.exe") return false;
  if (Lower(words[1]) != "/c") return false;
  const std::string tool = Lower(words[2]);
  if (tool != "expand" && tool != "expand.exe") return false;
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

Win32Processes::~Win32Processes() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::thread& t : makers_) t.join();
}

Status Win32Processes::StartHidden(const std::string& command_line) {
  std::vector<std::string> args;
  std::string listing;
  if (ParseMakecabCommand(command_line, &args, &listing) && !SystemHasMakecab()) {
    const std::string folder = CurrentDirectory();
    const std::string target = InFolder(folder, listing);
    std::lock_guard<std::mutex> lock(mutex_);
    makers_.emplace_back([args, folder, target] { RunFciMakecab(args, folder, target); });
    return Status::OK();
  }
  if (ParseExpandCommand(command_line, &args, &listing) && SystemExpandIsUnusable()) {
    const std::string target = InFolder(CurrentDirectory(), listing);
    std::lock_guard<std::mutex> lock(mutex_);
    makers_.emplace_back([args, target] { RunFdiExpand(args, target); });
    return Status::OK();
  }
  PROCESS_INFORMATION process = {};
  if (Status s = Start(command_line, &process); !s.ok()) return s;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return Status::OK();
}

Status Win32Processes::RunAndWait(const std::string& command_line, int* exit_code) {
  std::vector<std::string> args;
  std::string listing;
  if (ParseMakecabCommand(command_line, &args, &listing) && !SystemHasMakecab()) {
    const std::string folder = CurrentDirectory();
    const std::string target = InFolder(folder, listing);
    *exit_code = RunFciMakecab(args, folder, target);
    return Status::OK();
  }
  if (ParseExpandCommand(command_line, &args, &listing) && SystemExpandIsUnusable()) {
    *exit_code = RunFdiExpand(args, InFolder(CurrentDirectory(), listing));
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
