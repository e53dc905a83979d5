// The built-in tool table and the lookup of the profile's own tools.

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "console_tools/shell_tool.h"
#include "platform/simulated/machine_ini.h"

extern char** environ;

namespace kv {
namespace {

// One row per tool.
// clang-format off
constexpr std::array kBuiltInTools = {
    ShellTool{"reg", &RunRegTool},
    ShellTool{"cacls", &RunCaclsTool},
    ShellTool{"findstr", &RunFindstrTool},
    ShellTool{"set", &RunSetTool},
    ShellTool{"makecab", &RunMakecabTool},
    ShellTool{"expand", &RunExpandTool},
};
// clang-format on

// The most arguments that take part in choosing a canned output.
constexpr size_t kMaxCannedArgs = 8;

// Characters allowed in a file name of the tools/ folder: ASCII letters and
// digits, '.', '-', '_', and any byte of a multi-byte UTF-8 character
// (Cyrillic names of groups and users). Everything else, path separators
// included, is dropped, so a command line can never name a file outside
// tools/.
bool IsToolNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
         c >= 0x80;
}

std::string KeepToolNameBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsToolNameByte(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The tool's name in lower case without ".exe" or ".com"; empty when the
// name cannot be a plain file name of tools/.
std::string ToolKey(ShellEnvironment& env, const std::string& name) {
  std::string key = env.platform.text.ToLower(name);
  for (std::string_view suffix : {".exe", ".com"}) {
    if (key.size() > suffix.size() && key.ends_with(suffix)) key.resize(key.size() - suffix.size());
  }
  if (key.empty() || key.front() == '.' || KeepToolNameBytes(key) != key) return "";
  return key;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadHostFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The canned output for the command: tools/<name>_<arg1>_..._<argN>.out
// with the most arguments that has a file, down to tools/<name>.out
// ("net share" reads net_share.out when there is one, else net.out).
// Arguments are lower-cased and keep only file-name characters
// ("/all" -> "all").
bool FindCannedOutput(ShellEnvironment& env, const std::string& key,
                      const std::vector<std::string>& args, std::string* path) {
  std::vector<std::string> parts;
  for (const std::string& arg : args) {
    if (parts.size() == kMaxCannedArgs) break;
    std::string part = KeepToolNameBytes(env.platform.text.ToLower(arg));
    if (!part.empty()) parts.push_back(std::move(part));
  }
  for (size_t count = parts.size() + 1; count-- > 0;) {
    std::string candidate = env.profile_dir + "/tools/" + key;
    for (size_t i = 0; i < count; ++i) candidate += "_" + parts[i];
    candidate += ".out";
    if (IsRegularFile(candidate)) {
      *path = std::move(candidate);
      return true;
    }
  }
  return false;
}

// Copies everything readable from fd into sink as it arrives.
void PumpFd(int fd, OutputSink& sink) {
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    sink.Write(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

// A temporary host file holding bytes, positioned at its start; -1 on failure.
int TemporaryFileWith(std::string_view bytes) {
  FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  int fd = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  if (fd < 0) return -1;
  FdSink(fd).Write(bytes);
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Runs the profile's executable tools/<key> with the arguments, in the host
// folder of the current directory when it has one. Its standard output is
// streamed to io.out; its error output follows on io.err when it ends.
int RunExecutableTool(ShellEnvironment& env, const std::string& path,
                      const std::vector<std::string>& args, ToolStreams& io) {
  int input_fd = TemporaryFileWith(io.input);
  int error_fd = TemporaryFileWith("");
  int pipe_fds[2] = {-1, -1};
  if (input_fd < 0 || error_fd < 0 || ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    for (int fd : {input_fd, error_fd}) {
      if (fd >= 0) ::close(fd);
    }
    WriteConsoleText(env, io.err, "Недостаточно ресурсов для запуска команды.\r\n");
    return 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error_fd, 2);
  std::string host_cwd = env.platform.files.WindowsToHost(env.cwd);
  struct stat st;
  if (!host_cwd.empty() && ::stat(host_cwd.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    posix_spawn_file_actions_addchdir_np(&actions, host_cwd.c_str());
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawn_error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input_fd);
  ::close(pipe_fds[1]);
  int exit_code = 1;
  if (spawn_error == 0) {
    PumpFd(pipe_fds[0], io.out);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::lseek(error_fd, 0, SEEK_SET);
    PumpFd(error_fd, io.err);
  } else {
    WriteConsoleText(env, io.err, "Не удается запустить программу.\r\n");
  }
  ::close(pipe_fds[0]);
  ::close(error_fd);
  return exit_code;
}

}  // namespace

void FdSink::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

bool FdSink::WritesTo(const std::string& host_path) const {
  struct stat mine, other;
  if (::fstat(fd_, &mine) != 0 || ::stat(host_path.c_str(), &other) != 0) return false;
  return S_ISREG(mine.st_mode) && mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

std::span<const ShellTool> BuiltInShellTools() { return kBuiltInTools; }

IniDocument LoadMachineIni(const ShellEnvironment& env) {
  std::string bytes;
  if (env.profile_dir.empty() || !ReadHostFile(env.profile_dir + "/machine.ini", &bytes)) {
    return IniDocument::Parse("");
  }
  // The machine opened with this file, so it reads without error here.
  IniDocument ini;
  if (!ParseMachineIni(bytes, env.profile_dir + "/machine.ini", &ini).ok()) return IniDocument();
  return ini;
}

void WriteConsoleText(ShellEnvironment& env, OutputSink& sink, std::string_view utf8) {
  CodePages& cp = env.platform.codepages;
  sink.Write(cp.FromUtf8(utf8, cp.OemCodePage()));
}

int RunShellTool(ShellEnvironment& env, const std::string& name,
                 const std::vector<std::string>& args, ToolStreams& io) {
  std::string key = ToolKey(env, name);
  if (!key.empty()) {
    for (const ShellTool& tool : BuiltInShellTools()) {
      if (tool.name == key) return tool.run(env, args, io);
    }
    if (!env.profile_dir.empty()) {
      std::string path;
      if (FindCannedOutput(env, key, args, &path)) {
        std::string bytes;
        if (ReadHostFile(path, &bytes)) {
          io.out.Write(bytes);
          return 0;
        }
      }
      path = env.profile_dir + "/tools/" + key;
      if (IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0) {
        return RunExecutableTool(env, path, args, io);
      }
    }
  }
  WriteConsoleText(env, io.err,
                   "\"" + name +
                       "\" не является внутренней или внешней\r\nкомандой, исполняемой "
                       "программой или пакетным файлом.\r\n");
  return 1;
}

}  // namespace kv
