// set: the machine's environment as cmd prints it, NAME=value lines sorted
// by name without regard to case; "set PREFIX" prints only the names that
// start with PREFIX. Changing variables is not served: the shell runs one
// command and ends, so a change would be lost at once.

#include <algorithm>
#include <array>
#include <cctype>

#include "console_tools/shell_tool.h"

namespace kv {
namespace {

// Variables every Windows session has, looked up through the files port;
// machine.ini's [Environment] may add more.
constexpr std::array<std::string_view, 30> kStandardNames = {
    "ALLUSERSPROFILE",
    "APPDATA",
    "CommonProgramFiles",
    "CommonProgramFiles(x86)",
    "CommonProgramW6432",
    "COMPUTERNAME",
    "ComSpec",
    "HOMEDRIVE",
    "HOMEPATH",
    "LOCALAPPDATA",
    "LOGONSERVER",
    "NUMBER_OF_PROCESSORS",
    "OS",
    "Path",
    "PATHEXT",
    "PROCESSOR_ARCHITECTURE",
    "PROCESSOR_ARCHITEW6432",
    "ProgramData",
    "ProgramFiles",
    "ProgramFiles(x86)",
    "ProgramW6432",
    "PUBLIC",
    "SystemDrive",
    "SystemRoot",
    "TEMP",
    "TMP",
    "USERDOMAIN",
    "USERNAME",
    "USERPROFILE",
    "windir",
};

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The names to print, first spelling of each, without regard to case.
std::vector<std::string> VariableNames(ShellEnvironment& env) {
  std::vector<std::string> names;
  auto add = [&names](std::string_view name) {
    if (name.empty()) return;
    for (const std::string& known : names) {
      if (AsciiUpper(known) == AsciiUpper(name)) return;
    }
    names.emplace_back(name);
  };
  for (std::string_view name : kStandardNames) add(name);
  for (const auto& entry : LoadMachineIni(env).Entries("Environment")) add(entry.first);
  return names;
}

}  // namespace

int RunSetTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  std::string prefix;
  for (const std::string& arg : args) prefix += (prefix.empty() ? "" : " ") + arg;
  if (prefix.find('=') != std::string::npos) return 0;  // an assignment dies with the shell
  std::vector<std::pair<std::string, std::string>> lines;
  for (const std::string& name : VariableNames(env)) {
    if (!AsciiUpper(name).starts_with(AsciiUpper(prefix))) continue;
    std::string value = env.platform.files.GetEnvironmentVariable(name);
    if (!value.empty()) lines.emplace_back(name, std::move(value));
  }
  if (lines.empty() && !prefix.empty()) {
    WriteConsoleText(env, io.err, "Переменная среды " + prefix + " не определена\r\n");
    return 1;
  }
  std::sort(lines.begin(), lines.end(),
            [](const auto& a, const auto& b) { return AsciiUpper(a.first) < AsciiUpper(b.first); });
  std::string text;
  for (const auto& [name, value] : lines) text += name + "=" + value + "\r\n";
  WriteConsoleText(env, io.out, text);
  return 0;
}

}  // namespace kv
