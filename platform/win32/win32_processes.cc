#include "platform/win32/win32_processes.h"

#include "platform/ascii.h"
#include "platform/win32/win32_common.h"

#include <cctype>
#include <functional>
#include <memory>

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

// The longest a caller waits for a command it started: packing a large
// workspace takes minutes, never an hour.
constexpr DWORD kLongestWaitMs = 60 * 60 * 1000;

bool SystemHasMakecab() {
  wchar_t found[MAX_PATH + 1];
  return SearchPathW(nullptr, L"makecab.exe", nullptr, MAX_PATH + 1, found, nullptr) > 0;
}

// The full path of a program named without a folder ("cmd", "reg.exe") in
// the system folder; empty for a name with a folder or one the system
// folder lacks (those keep the system's own search).
std::wstring InSystemFolder(std::string name) {
  if (name.empty() || name.find_first_of("\\/:\"") != std::string::npos) return {};
  const std::string lower = AsciiLower(name);
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".exe") != 0) name += ".exe";
  const std::wstring folder = win32::SystemFolder();
  if (folder.empty()) return {};
  std::wstring path = folder + L"\\" + Wide(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return path;
}

// A command line with the system's tools named by their full path: the
// program itself ("cmd", "reg") and, after "cmd /c ", the tool cmd is to
// run ("cacls", "expand"), so a planted copy beside this program or in the
// current folder never runs instead. *program receives the program's path
// for CreateProcess (empty: the system's search). The system folder's path
// has no blank on any Windows the program meets; one with a blank or an
// operator leaves the tool's name as it is.
std::wstring WithSystemTools(const std::string& command_line, std::wstring* program) {
  const std::vector<std::string> words = Words(command_line);
  program->clear();
  if (words.empty()) return Wide(command_line);
  *program = InSystemFolder(words[0]);
  if (program->empty() || words.size() < 3 || AsciiLower(words[1]) != "/c") {
    return Wide(command_line);
  }
  const std::string shell = AsciiLower(words[0]);
  if (shell != "cmd" && shell != "cmd.exe") return Wide(command_line);
  // The tool's name as it stands, unquoted, right after "cmd /c ".
  const std::string head = words[0] + " " + words[1] + " ";
  if (command_line.compare(0, head.size(), head) != 0 ||
      command_line.compare(head.size(), words[2].size(), words[2]) != 0) {
    return Wide(command_line);
  }
  const std::wstring tool = InSystemFolder(words[2]);
  if (tool.empty() || tool.find_first_of(L" &|<>^()") != std::wstring::npos) {
    return Wide(command_line);
  }
  return Wide(head) + tool + Wide(command_line.substr(head.size() + words[2].size()));
}

// The attribute list that lets a child inherit exactly one handle.
class InheritOnly {
 public:
  explicit InheritOnly(HANDLE handle) : handle_(handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle_,
                                   sizeof(handle_), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritOnly() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  HANDLE handle_;
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

Status Start(const std::string& command_line, PROCESS_INFORMATION* process) {
  // As from a program without a console: standard input, output and error
  // lead nowhere unless the command line redirects them. The NUL handle is
  // the only one the child inherits: a pipe or file this program (or its
  // caller) holds open is never kept open by a slow console tool.
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup.StartupInfo);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  DWORD flags = CREATE_NO_WINDOW;
  std::unique_ptr<InheritOnly> only_nul;
  bool inherit_handles = false;
  if (nul != INVALID_HANDLE_VALUE) {
    only_nul = std::make_unique<InheritOnly>(nul);
    if (only_nul->list() != nullptr) {
      startup.StartupInfo.cb = sizeof(startup);
      startup.lpAttributeList = only_nul->list();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
      inherit_handles = true;
    }
  }
  if (inherit_handles) {
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError =
        nul;
  }
  std::wstring program;
  std::wstring line = WithSystemTools(command_line, &program);
  const BOOL started =
      CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                     inherit_handles, flags, nullptr, nullptr, &startup.StartupInfo, process);
  const DWORD error = GetLastError();
  only_nul.reset();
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
  // A tool that never ends must not hold the caller for ever.
  if (WaitForSingleObject(process.hProcess, kLongestWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return Status::IOError("the command did not end within " +
                           std::to_string(kLongestWaitMs / 60000) + " minutes: " + command_line);
  }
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
