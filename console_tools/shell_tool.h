// The tools kvinta-shell stands in for: what a tool receives (the machine,
// its arguments, its input and two output streams) and the table of the
// built-in tools. Adding a tool is one function in its own shell_tool_*.cc
// file and one row in the table of shell_tools.cc.

#ifndef KVINTA_CONSOLE_TOOLS_SHELL_TOOL_H_
#define KVINTA_CONSOLE_TOOLS_SHELL_TOOL_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/simulated/ini_document.h"

namespace kv {

// Where a tool's output goes: the redirection target, the next command of
// a pipe, or the shell's own standard output or error.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Appends bytes as they are. Writes go out at once, so a redirected
  // listing grows while the tool works. Errors are dropped, as a console
  // program's failed writes are.
  virtual void Write(std::string_view bytes) = 0;
  // True when the output goes into the host file host_path itself (a
  // redirection into a file the tool is about to write).
  virtual bool WritesTo(const std::string& /*host_path*/) const { return false; }
};

// Output kept in memory (the left side of a pipe, tests).
class StringSink : public OutputSink {
 public:
  void Write(std::string_view bytes) override { data_.append(bytes); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// Output into an open host file descriptor, which the sink does not own.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  bool WritesTo(const std::string& host_path) const override;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The machine a command runs on.
struct ShellEnvironment {
  Platform& platform;
  // Host folder of the machine profile (tools/, machine.ini); empty when the
  // machine is the host itself.
  std::string profile_dir;
  // The current directory of the command, a Windows path.
  std::string cwd;
};

// One run of a tool.
struct ToolStreams {
  std::string_view input;  // standard input: the previous command's output, or nothing
  OutputSink& out;
  OutputSink& err;
};

// Runs a tool with its arguments (the words after its name); returns the
// exit status.
using ShellToolFunction = int (*)(ShellEnvironment& env, const std::vector<std::string>& args,
                                  ToolStreams& io);

struct ShellTool {
  std::string_view name;  // lower case, without ".exe"
  ShellToolFunction run;
};

// The built-in tools.
std::span<const ShellTool> BuiltInShellTools();

int RunRegTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);
int RunCaclsTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);
int RunFindstrTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);
int RunSetTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);
int RunMakecabTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);
int RunExpandTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io);

// Writes UTF-8 text to a sink in the machine's OEM code page, as console
// programs print.
void WriteConsoleText(ShellEnvironment& env, OutputSink& sink, std::string_view utf8);

// The profile's machine.ini (see kv::ParseMachineIni); empty when the
// machine has no profile or the file cannot be read.
IniDocument LoadMachineIni(const ShellEnvironment& env);

// Runs the tool named name (as typed: any case, ".exe" allowed) with args:
// a built-in tool, else the profile's canned output tools/<name...>.out,
// else the profile's executable tools/<name>; else prints cmd's "not
// recognized" message on io.err and returns 1.
int RunShellTool(ShellEnvironment& env, const std::string& name,
                 const std::vector<std::string>& args, ToolStreams& io);

}  // namespace kv

#endif  // KVINTA_CONSOLE_TOOLS_SHELL_TOOL_H_
