/*
 * Runs command lines by handing them to a separate shell program, either detached or waited for.
 * ShellArguments turns the launch settings and a command line into the argument vector that both
 * StartHidden and RunAndWait use. RunAndWait passes it to SpawnAndWait and decodes the wait
 * status; StartHidden forks twice, so its success does not tell whether the shell ran or how it
 * ended. Either way the shell gets /dev/null as its standard streams, an empty signal mask and the
 * default SIGPIPE action.
 */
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

// Looks beside the running executable: /opt/app/server gives /opt/app/kvinta-shell. When the link
// cannot be read, the bare name is returned. readlink adds no terminator, hence the string built
// from its length.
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

std::vector<std::string> PosixProcesses::ShellArguments(const std::string& command_line) const {
  std::vector<std::string> args = {launch_.shell_path};
  if (!launch_.profile_dir.empty()) args.insert(args.end(), {"--machine", launch_.profile_dir});
  if (!launch_.temp_dir.empty()) args.insert(args.end(), {"--temp", launch_.temp_dir});
  std::string cwd = launch_.files != nullptr ? launch_.files->GetCurrentDirectory() : "";
  if (!cwd.empty()) args.insert(args.end(), {"--cwd", cwd});
  // The command line travels as one argument, its spaces and quotes untouched, after a "--" that
  // sets it apart from the options.
  args.insert(args.end(), {"--", command_line});
  return args;
}

Status PosixProcesses::SpawnAndWait(const std::vector<std::string>& args, int* status) {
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
  // An ignored SIGPIPE and blocked signals would otherwise be inherited through exec.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so the message is made from that and not from
  // errno.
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
  const std::vector<std::string> args = ShellArguments(command_line);
  // Checked here because a failed exec in the detached grandchild ends in an exit code that this
  // process never sees.
  if (::access(args[0].c_str(), X_OK) != 0) {
    return Status::IOError("cannot start " + args[0] + ": " + std::strerror(errno));
  }
  // Everything the children need is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed in a process that has
  // threads.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  // The middle process starts the shell in a session of its own and ends at
  // once; the shell is then nobody's child, so nothing waits for it and no
  // zombie remains, and this returns without waiting for the shell to load.
  const pid_t middle = ::fork();
  if (middle < 0) return Status::IOError(std::string("fork: ") + std::strerror(errno));
  if (middle == 0) {
    ::setsid();
    if (::fork() == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      // open can return 0, 1 or 2 if the parent had those closed; closing such a descriptor would
      // take away a standard stream just set up.
      if (in > 2) ::close(in);
      if (out > 2) ::close(out);
      ::sigaction(SIGPIPE, &default_action, nullptr);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  // Reaps the middle process only, which exits without waiting for the shell; a signal arriving
  // meanwhile just restarts the wait.
  while (::waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return Status::IOError(std::string("waitpid: ") + std::strerror(errno));
  }
  return Status::OK();
}

// A shell killed by a signal gives 128 plus its number, so SIGKILL (9) gives 137. *exit_code stays
// untouched when starting or waiting fails.
Status PosixProcesses::RunAndWait(const std::string& command_line, int* exit_code) {
  int status = 0;
  Status started = SpawnAndWait(ShellArguments(command_line), &status);
  if (!started.ok()) return started;
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return Status::OK();
}

void PosixProcesses::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kv
