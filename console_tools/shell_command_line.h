// Parsing of the command lines the program hands to the process port, as
// cmd.exe and a program's own argument parsing read them. Pure functions over
// text: kvinta-shell uses them before it touches the simulated machine.

#ifndef KVINTA_CONSOLE_TOOLS_SHELL_COMMAND_LINE_H_
#define KVINTA_CONSOLE_TOOLS_SHELL_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kv {

// One redirection of a command: "> T", ">> T", "2> T", "2>&1".
struct ShellRedirection {
  int fd = 1;                       // 1 standard output, 2 standard error
  bool append = false;              // ">>"
  bool to_standard_output = false;  // "2>&1": target is unused
  std::string target;               // the path as written, quotes removed

  bool operator==(const ShellRedirection&) const = default;
};

// One command of a pipeline: the tool's name (cmd's first word, quotes
// removed) and its arguments as the tool's C runtime splits them, and its
// redirections in the order given.
struct ShellCommand {
  std::vector<std::string> words;
  std::vector<ShellRedirection> redirections;

  bool operator==(const ShellCommand&) const = default;
};

// True when line starts cmd ("cmd /c REST", "cmd.exe /C REST"); *rest then
// receives what cmd runs, with one pair of outer quotes removed as cmd does
// when the text starts with a quote and holds more than two of them.
bool SplitCmdInvocation(std::string_view line, std::string* rest);

// Parses what cmd /c runs into a pipeline of one or more commands: cmd's
// words split at blanks outside double quotes, '^' escaping the next
// character outside quotes, '|' separating commands, '>' '>>' '2>' '2>&1'
// redirecting; the text of a command's arguments then split by the C
// runtime's rules (SplitArguments), where "D:\P\" is D:\P" and "D:\P\\"
// is D:\P\.
// InvalidArgument (with cmd's own message) for an empty command around a
// '|' or a redirection without a target.
Status ParseCmdLine(std::string_view text, std::vector<ShellCommand>* pipeline);

// A program started without cmd splits its command line by the C
// runtime's rules (SplitArguments); '>' and '|' are ordinary characters.
std::vector<std::string> SplitProgramWords(std::string_view text);

// A Windows path made absolute against the current folder cwd, as the file
// system resolves a relative name: "X:\..." and "\\server\..." stand as they
// are, "\dir" takes the drive of cwd, "X:name" and "name" go below cwd.
std::string ResolveAgainstFolder(std::string_view cwd, std::string_view path);

}  // namespace kv

#endif  // KVINTA_CONSOLE_TOOLS_SHELL_COMMAND_LINE_H_
