// The processes port of the simulated machine: every command line runs in a
// real child process of kvinta-shell, which stands in for cmd and the
// console tools. The command line is handed over as one argument, never
// through /bin/sh.

#ifndef KVINTA_PLATFORM_POSIX_POSIX_PROCESSES_H_
#define KVINTA_PLATFORM_POSIX_POSIX_PROCESSES_H_

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/processes.h"

namespace kv {

class PosixProcesses : public Processes {
 public:
  // What every started shell needs to know about the machine.
  struct Launch {
    std::string shell_path;   // kvinta-shell; empty: beside the running program
    std::string profile_dir;  // the machine profile; empty: the host itself
    std::string temp_dir;     // host folder of the machine's temporary folder
    Files* files = nullptr;   // the machine's files, for the current directory
  };

  explicit PosixProcesses(Launch launch);

  // Starts kvinta-shell in a session of its own with standard input, output
  // and error on /dev/null, as a child of a process that ends at once: no
  // zombie remains and nothing waits for the command. IOError when the
  // shell is missing or cannot be run.
  Status StartHidden(const std::string& command_line) override;
  // Runs kvinta-shell the same way but waits for it; *exit_code receives
  // its exit status (128 + the signal number when a signal ended it).
  Status RunAndWait(const std::string& command_line, int* exit_code) override;
  // Sleeps milliseconds.
  void Sleep(int milliseconds) override;

  const std::string& shell_path() const { return launch_.shell_path; }

 private:
  std::vector<std::string> ShellArguments(const std::string& command_line) const;
  // Starts the shell and waits for that process; *status is waitpid's.
  Status SpawnAndWait(const std::vector<std::string>& args, int* status);

  Launch launch_;
};

// "kvinta-shell" in the folder of the running program.
std::string DefaultShellPath();

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_POSIX_PROCESSES_H_
