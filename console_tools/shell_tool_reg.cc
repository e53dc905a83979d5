// reg: the "reg export KEY FILE [/y] [/reg:32|/reg:64]" form, with the
// messages and exit codes of a Russian Windows' reg.exe. Other reg
// operations are reported as invalid syntax.

#include <array>
#include <cctype>
#include <optional>

#include "console_tools/reg_export_text.h"
#include "console_tools/shell_command_line.h"
#include "console_tools/shell_tool.h"
#include "platform/ascii.h"

namespace kv {
namespace {

// The first argument selects the operation, and RunExport does the work for export. It separates
// switches from operands, splits the key into root and path, and builds the whole export text in
// memory before it looks at the destination. A missing key or denied access therefore leaves an
// existing file untouched. Errors go to io.err, while the overwrite question, its cancellation and
// the success message go to io.out.
constexpr std::string_view kHelpHint =
    "Введите \"REG EXPORT /?\" для получения справки по использованию.\r\n";

// Both spellings must be lower case, because ParseRoot lowers its input before comparing.
struct RootName {
  std::string_view short_name;
  std::string_view long_name;
  RegRoot root;
};

// The roots reg accepts, by short and full name.
constexpr std::array kRootNames = {
    RootName{"hklm", "hkey_local_machine", RegRoot::kLocalMachine},
    RootName{"hkcu", "hkey_current_user", RegRoot::kCurrentUser},
    RootName{"hkcr", "hkey_classes_root", RegRoot::kClassesRoot},
    RootName{"hku", "hkey_users", RegRoot::kUsers},
    RootName{"hkcc", "hkey_current_config", RegRoot::kCurrentConfig},
};

// Only a whole name matches: "HKLM" and "HKEY_Local_Machine" give the same root, while an empty or
// unknown name gives nullopt.
std::optional<RegRoot> ParseRoot(std::string_view name) {
  std::string lower = AsciiLower(name);
  for (const RootName& entry : kRootNames) {
    if (lower == entry.short_name || lower == entry.long_name) return entry.root;
  }
  return std::nullopt;
}

// Adds the final line break itself, so a message ending in kHelpHint, which has its own, is
// followed by an empty line.
int Fail(ShellEnvironment& env, ToolStreams& io, std::string_view message) {
  WriteConsoleText(env, io.err, std::string("ОШИБКА: ") + std::string(message) + "\r\n");
  return 1;
}

// The first line of the answer to the overwrite question, read from
// standard input as reg.exe reads it: "y" or "yes" confirms.
bool AnswerIsYes(std::string_view input) {
  // With no line break in the input, substr takes all of it. "Yes \r\nno" is cut to "yes " and
  // confirms once trimmed; empty input counts as no.
  std::string answer = AsciiLower(input.substr(0, input.find_first_of("\r\n")));
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  return answer == "y" || answer == "yes";
}

int RunExport(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  std::vector<std::string> positional;
  bool overwrite = false;
  RegView view = RegView::kDefault;  // the 32-bit reg.exe of a 32-bit program
  // Starts at 1 because args[0] is the word "export" that RunRegTool matched.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string lower = AsciiLower(args[i]);
    if (lower == "/y") {
      overwrite = true;
    } else if (lower == "/reg:32") {
      view = RegView::kDefault;
    } else if (lower == "/reg:64") {
      view = RegView::k64;
    } else if (!lower.empty() && lower.front() == '/') {
      // This also catches a destination that starts with '/', since operands are told apart by
      // that character alone.
      return Fail(env, io, "Недопустимый синтаксис.\r\n" + std::string(kHelpHint));
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) {
    return Fail(env, io, "Недопустимый синтаксис.\r\n" + std::string(kHelpHint));
  }
  const std::string& key = positional[0];
  // For "HKCU\Software\X" slash is 4, the root is "HKCU" and the path "Software\X". Without a
  // backslash, substr takes the whole key as the root and the path stays empty.
  size_t slash = key.find('\\');
  std::optional<RegRoot> root = ParseRoot(key.substr(0, slash));
  if (!root) return Fail(env, io, "Недопустимый раздел.\r\n" + std::string(kHelpHint));
  std::string path = slash == std::string::npos ? "" : key.substr(slash + 1);

  std::string bytes;
  Status status = ExportRegText(env.platform.registry, *root, path, view, &bytes);
  if (status.IsNotFound()) {
    return Fail(env, io, "Не удается найти указанный раздел или параметр реестра.");
  }
  if (status.IsAccessDenied()) return Fail(env, io, "Отказано в доступе.");
  if (!status.ok()) return Fail(env, io, status.message());

  std::string file = ResolveAgainstFolder(env.cwd, positional[1]);
  Files& files = env.platform.files;
  // With /y the question is skipped and the input is not consulted.
  if (!overwrite && files.FileExists(file)) {
    WriteConsoleText(env, io.out, "Файл уже существует. Перезаписать (Yes/No)?");
    if (!AnswerIsYes(io.input)) {
      WriteConsoleText(env, io.out, "\r\nОперация отменена пользователем.\r\n");
      return 1;
    }
    WriteConsoleText(env, io.out, "\r\n");
  }
  status = files.WriteFileBytes(file, bytes);
  if (!status.ok()) return Fail(env, io, status.message());
  WriteConsoleText(env, io.out, "Операция успешно завершена.\r\n");
  return 0;
}

}  // namespace

int RunRegTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  if (!args.empty() && AsciiLower(args[0]) == "export") return RunExport(env, args, io);
  WriteConsoleText(env, io.err,
                   "ОШИБКА: Недопустимый синтаксис.\r\n"
                   "Введите \"REG /?\" для получения справки по использованию.\r\n");
  return 1;
}

}  // namespace kv
