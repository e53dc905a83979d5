// kvinta-shell's main logic: its own arguments, opening the machine, and
// running one Windows command line as cmd (or the program named first,
// without cmd) would. console_tools/main.cc only calls ShellMain.

#ifndef KVINTA_CONSOLE_TOOLS_SHELL_RUNNER_H_
#define KVINTA_CONSOLE_TOOLS_SHELL_RUNNER_H_

#include <string>
#include <string_view>
#include <vector>

#include "console_tools/shell_tool.h"

namespace kv {

// kvinta-shell [--machine DIR] [--temp DIR] [--cwd WINPATH] -- "COMMAND LINE"
struct ShellOptions {
  std::string machine_dir;  // the machine profile; empty: the host itself
  std::string temp_dir;     // host folder of the machine's temporary folder
  std::string cwd;          // Windows path; empty: the machine's own current folder
  std::string command_line;
};

// Reads kvinta-shell's arguments (without the program name). False with
// *error naming the problem when they are not of the form above.
bool ParseShellOptions(const std::vector<std::string>& args, ShellOptions* options,
                       std::string* error);

// Runs command_line on the machine of env and returns its exit status.
// "cmd /c TEXT" runs TEXT as cmd does: %NAME% expanded, the one pipeline
// of TEXT with its redirections (targets created empty before the command
// runs, relative to env.cwd, "nul" discarding). Anything else starts the
// program named by its first word with the rest as arguments, without
// redirection. Output without a redirection goes to out and err.
int RunCommandLine(ShellEnvironment& env, std::string_view command_line, OutputSink& out,
                   OutputSink& err);

// The whole of kvinta-shell: parses argv, opens the
// machine, runs the command line with the shell's standard output and
// error, and returns the exit status (2 for bad arguments).
int ShellMain(int argc, char** argv);

}  // namespace kv

#endif  // KVINTA_CONSOLE_TOOLS_SHELL_RUNNER_H_
