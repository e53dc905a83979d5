/*
 * Turns kvinta-shell's arguments into one run of a command line on an opened machine. ShellMain
 * parses the options, opens the machine and builds the ShellEnvironment that everything below it
 * shares. RunCommandLine then either starts one tool directly or, for a cmd line, expands
 * variables, parses the text and hands the commands to RunPipeline. Commands of a pipeline run one
 * after another, each to its end, with piped output held in memory in between.
 */
#include "console_tools/shell_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <memory>

#include "console_tools/shell_command_line.h"
#include "platform/ascii.h"
#include "platform/posix/system_messages.h"

namespace kv {
namespace {

constexpr std::string_view kUsage =
    "usage: kvinta-shell [--machine DIR] [--temp DIR] [--cwd WINPATH] -- "
    "\"COMMAND LINE\"\n";

// A redirection target: a host file opened for writing, closed with the sink.
class HostFileSink : public FdSink {
 public:
  explicit HostFileSink(int fd) : FdSink(fd) {}
  ~HostFileSink() override { ::close(fd()); }
};

class NullSink : public OutputSink {
 public:
  void Write(std::string_view) override {}
};

bool IsNulDevice(std::string_view target) {
  return EqualsAsciiNoCase(target, "nul") || EqualsAsciiNoCase(target, "nul:");
}

// Opens (creating it empty, or for appending) the file a redirection names,
// a Windows path relative to the current directory mapped to the host by
// the files port, which cannot leave the machine's mapped folders.
Status OpenRedirection(ShellEnvironment& env, const ShellRedirection& redirection,
                       std::unique_ptr<OutputSink>* sink) {
  // Tested before the path is resolved, otherwise the name would be taken for a file in the
  // current directory.
  if (IsNulDevice(redirection.target)) {
    *sink = std::make_unique<NullSink>();
    return Status::OK();
  }
  std::string path = ResolveAgainstFolder(env.cwd, redirection.target);
  std::string host = env.platform.files.WindowsToHost(path);
  if (host.empty()) return StatusFromSystemError(win_error::kPathNotFound);
  // O_TRUNC empties an existing file right here, before the tool starts, so its old content is
  // gone even if the tool then fails.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (redirection.append ? O_APPEND : O_TRUNC);
  int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return StatusFromErrno(errno);
  *sink = std::make_unique<HostFileSink>(fd);
  return Status::OK();
}

int RunPipeline(ShellEnvironment& env, const std::vector<ShellCommand>& pipeline, OutputSink& out,
                OutputSink& err) {
  std::string input;
  int exit_code = 0;
  for (size_t i = 0; i < pipeline.size(); ++i) {
    const ShellCommand& command = pipeline[i];
    // Stays empty when the command's output is redirected: in "a > f | b" the text goes to f and b
    // gets empty input.
    StringSink piped;  // feeds the next command of the pipe
    OutputSink* command_out = i + 1 < pipeline.size() ? &piped : &out;
    OutputSink* command_err = &err;
    // Owns the opened sinks while command_out and command_err point at them. With "> a > b" both
    // files are created but only b is written. All are closed at the end of this pass, before the
    // next command starts.
    std::vector<std::unique_ptr<OutputSink>> targets;
    Status status;
    // Redirections apply left to right, as cmd applies them ("> f 2>&1").
    for (const ShellRedirection& redirection : command.redirections) {
      if (redirection.to_standard_output) {
        // Copies where output goes at this moment, so order matters: "> f 2>&1" sends both streams
        // to f, while "2>&1 > f" leaves errors on the earlier output.
        command_err = command_out;
        continue;
      }
      std::unique_ptr<OutputSink> sink;
      status = OpenRedirection(env, redirection, &sink);
      if (!status.ok()) break;
      (redirection.fd == 2 ? command_err : command_out) = sink.get();
      targets.push_back(std::move(sink));
    }
    if (!status.ok()) {
      // The command is skipped and the message goes to the shell's own err, not to a redirected
      // one. A later command of the pipe still runs, with empty input, and its status replaces
      // this 1.
      WriteConsoleText(env, err, status.message() + "\r\n");
      exit_code = 1;
    } else if (command.words.empty()) {
      // A line such as "> f" has no program; creating the file was all its work.
      exit_code = 0;
    } else {
      std::vector<std::string> args(command.words.begin() + 1, command.words.end());
      ToolStreams io{input, *command_out, *command_err};
      exit_code = RunShellTool(env, command.words[0], args, io);
    }
    // Must wait until the tool has returned, because io.input is a view into this string.
    input = piped.data();
  }
  return exit_code;
}

}  // namespace

bool ParseShellOptions(const std::vector<std::string>& args, ShellOptions* options,
                       std::string* error) {
  size_t i = 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    std::string* value = arg == "--machine" ? &options->machine_dir
                         : arg == "--temp"  ? &options->temp_dir
                         : arg == "--cwd"   ? &options->cwd
                                            : nullptr;
    if (value != nullptr && i + 1 < args.size()) {
      *value = args[++i];
    } else {
      *error = value != nullptr ? arg + " needs a value" : "unknown option " + arg;
      return false;
    }
  }
  // Exactly one argument must follow "--". For --cwd X -- LINE, i stops at 2 and the size is 4.
  // Without "--", i equals the size and the test fails as well.
  if (i + 2 != args.size()) {
    *error = "expected -- followed by one command line";
    return false;
  }
  options->command_line = args[i + 1];
  return true;
}

int RunCommandLine(ShellEnvironment& env, std::string_view command_line, OutputSink& out,
                   OutputSink& err) {
  std::string cmd_text;
  if (!SplitCmdInvocation(command_line, &cmd_text)) {
    std::vector<std::string> words = SplitProgramWords(command_line);
    if (words.empty()) return 0;
    std::vector<std::string> args(words.begin() + 1, words.end());
    ToolStreams io{"", out, err};
    return RunShellTool(env, words[0], args, io);
  }
  std::vector<ShellCommand> pipeline;
  // Expansion comes before parsing, so a '|' or '>' inside a variable's value acts as an operator.
  Status status = ParseCmdLine(env.platform.files.ExpandEnvironmentStrings(cmd_text), &pipeline);
  if (!status.ok()) {
    WriteConsoleText(env, err, status.message() + "\r\n");
    return 1;
  }
  return RunPipeline(env, pipeline, out, err);
}

int ShellMain(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ShellOptions options;
  std::string error;
  FdSink err(2);
  if (!ParseShellOptions(args, &options, &error)) {
    // No machine is open yet, so this text is written as it is instead of through
    // WriteConsoleText.
    err.Write("kvinta-shell: " + error + "\n");
    err.Write(kUsage);
    return 2;
  }
  MachineOptions machine_options;
  machine_options.profile_dir = options.machine_dir;
  machine_options.temp_dir = options.temp_dir;
  std::unique_ptr<Machine> machine;
  Status status = OpenMachine(machine_options, &machine);
  if (!status.ok()) {
    err.Write("kvinta-shell: " + status.ToString() + "\n");
    return 1;
  }
  Platform& platform = machine->platform();
  std::string cwd = options.cwd.empty() ? platform.files.GetCurrentDirectory() : options.cwd;
  // Holds a reference to the platform reached through machine, so machine must outlive it. It is
  // built before the folder is changed because reporting a failure there already needs it.
  ShellEnvironment env{platform, options.machine_dir, cwd};
  if (!options.cwd.empty()) {
    status = platform.files.SetCurrentDirectory(cwd);
    if (!status.ok()) {
      // cmd cannot start in a folder that does not exist.
      WriteConsoleText(env, err, status.message() + "\r\n");
      return 1;
    }
  }
  FdSink out(1);
  return RunCommandLine(env, options.command_line, out, err);
}

}  // namespace kv
