// cacls FOLDER: prints the access list of a folder or file in cacls' layout,
// the path followed by the first entry, further entries aligned under it,
// and an empty line. The entries come from machine.ini:
//   [Acl]
//   C:\Program Files\Zelvant = BUILTIN\Администраторы:(OI)(CI)F|NT AUTHORITY\SYSTEM:F
// (entries separated by '|'); paths without an entry get the usual default
// set of a folder under Program Files. Only the display form is served:
// changing an access list is not something the program ever asks for.

#include <array>
#include <cctype>

#include "console_tools/shell_command_line.h"
#include "console_tools/shell_tool.h"
#include "platform/ascii.h"
#include "platform/posix/system_messages.h"
#include "platform/simulated/ini_document.h"

namespace kv {
namespace {

constexpr std::array<std::string_view, 3> kDefaultFolderEntries = {
    "BUILTIN\\Администраторы:(OI)(CI)F",
    "NT AUTHORITY\\SYSTEM:(OI)(CI)F",
    "BUILTIN\\Пользователи:(OI)(CI)R",
};
constexpr std::array<std::string_view, 3> kDefaultFileEntries = {
    "BUILTIN\\Администраторы:F",
    "NT AUTHORITY\\SYSTEM:F",
    "BUILTIN\\Пользователи:R",
};

// The path as GetFullPathName gives it: doubled backslashes collapsed (a
// UNC path keeps its two leading ones).
std::string CollapseBackslashes(std::string_view path) {
  std::string out;
  size_t start = path.substr(0, 2) == "\\\\" ? 2 : 0;
  out.append(path.substr(0, start));
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] == '\\' && !out.empty() && out.back() == '\\' && out.size() > start) continue;
    out += path[i];
  }
  return out;
}

// The path as a key of [Acl]: collapsed, without a trailing backslash.
std::string AclKey(std::string_view path) {
  std::string key = CollapseBackslashes(path);
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

std::vector<std::string> SplitEntries(std::string_view value) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= value.size()) {
    size_t bar = value.find('|', start);
    size_t end = bar == std::string_view::npos ? value.size() : bar;
    std::string_view entry = value.substr(start, end - start);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (!entry.empty()) entries.emplace_back(entry);
    start = end + 1;
  }
  return entries;
}

size_t CountCharacters(std::string_view utf8) {
  size_t count = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::vector<std::string> AccessEntries(ShellEnvironment& env, const std::string& path,
                                       bool is_folder) {
  if (!env.profile_dir.empty()) {
    IniDocument ini = LoadMachineIni(env);
    std::string wanted = AclKey(path);
    for (const auto& [key, value] : ini.Entries("Acl")) {
      if (env.platform.text.EqualNoCase(AclKey(key), wanted)) return SplitEntries(value);
    }
  }
  std::vector<std::string> entries;
  for (std::string_view entry : is_folder ? kDefaultFolderEntries : kDefaultFileEntries) {
    entries.emplace_back(entry);
  }
  return entries;
}

}  // namespace

int RunCaclsTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  std::vector<std::string> paths;
  bool bad_switch = false;
  for (const std::string& arg : args) {
    const std::string lower = AsciiLower(arg);
    if (lower == "/t" || lower == "/c") continue;  // display flags: nothing to change
    if (!arg.empty() && arg.front() == '/') {
      bad_switch = true;
    } else {
      paths.push_back(arg);
    }
  }
  if (bad_switch || paths.size() != 1 || paths[0].empty()) {
    WriteConsoleText(env, io.out,
                     "Отображает или изменяет списки управления доступом (ACL) к файлам.\r\n\r\n"
                     "CACLS имя_файла [/T] [/C]\r\n");
    return 1;
  }
  Files& files = env.platform.files;
  std::string path = CollapseBackslashes(ResolveAgainstFolder(env.cwd, paths[0]));
  bool is_folder = files.DirectoryExists(path);
  if (!is_folder && !files.FileExists(path)) {
    std::string trimmed = AclKey(path);
    size_t slash = trimmed.rfind('\\');
    bool parent_exists =
        slash != std::string::npos && files.DirectoryExists(trimmed.substr(0, slash + 1));
    int code = parent_exists ? win_error::kFileNotFound : win_error::kPathNotFound;
    WriteConsoleText(env, io.out, SystemMessage(code) + "\r\n");
    return 1;
  }
  std::string indent(CountCharacters(path) + 1, ' ');
  std::string text;
  std::vector<std::string> entries = AccessEntries(env, path, is_folder);
  for (size_t i = 0; i < entries.size(); ++i) {
    text += (i == 0 ? path + " " : indent) + entries[i] + "\r\n";
  }
  if (entries.empty()) text += path + " \r\n";
  text += "\r\n";
  WriteConsoleText(env, io.out, text);
  return 0;
}

}  // namespace kv
