#include "platform/posix/posix_processes.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace kv {

std::string DefaultShellPath() {
  char buffer[4096];
  ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (got <= 0) return "kvinta-shell";
  std::string self(buffer, static_cast<size_t>(got));
  size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "kvinta-shell";
}

PosixProcesses::PosixProcesses(Launch launch) : launch_(std::move(launch)) {
  if (launch_.shell_path.empty()) launch_.shell_path = DefaultShellPath();
}

std::vector<std::string> PosixProcesses::ShellArguments(const std::string& command_line,
                                                        bool detach) const {
  std::vector<std::string> args = {launch_.shell_path};
  if (!launch_.profile_dir.empty()) args.insert(args.end(), {"--machine", launch_.profile_dir});
  if (!launch_.temp_dir.empty()) args.insert(args.end(), {"--temp", launch_.temp_dir});
  std::string cwd = launch_.files != nullptr ? launch_.files->GetCurrentDirectory() : "";
  if (!cwd.empty()) args.insert(args.end(), {"--cwd", cwd});
  if (detach) args.push_back("--detach");
  args.insert(args.end(), {"--", command_line});
  return args;
}

Status PosixProcesses::SpawnAndWait(const std::vector<std::string>& args, bool new_session,
                                    int* status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    return Status::IOError("cannot start " + args[0] + ": " + std::strerror(error));
  }
  while (::waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) return Status::IOError(std::string("waitpid: ") + std::strerror(errno));
  }
  return Status::OK();
}

Status PosixProcesses::StartHidden(const std::string& command_line) {
  int status = 0;
  Status started = SpawnAndWait(ShellArguments(command_line, true), true, &status);
  if (!started.ok()) return started;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Status::IOError("kvinta-shell did not start the command: " + command_line);
  }
  return Status::OK();
}

Status PosixProcesses::RunAndWait(const std::string& command_line, int* exit_code) {
  int status = 0;
  Status started = SpawnAndWait(ShellArguments(command_line, false), false, &status);
  if (!started.ok()) return started;
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return Status::OK();
}

void PosixProcesses::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kv
