// findstr: prints the lines of its input (or of the files named) that hold
// any of the space-separated search words, or the one literal string of
// /C:; case-sensitive unless /I. Words are matched literally (/R is
// accepted but not given regular-expression meaning: no command of the
// program uses one).

#include <cctype>

#include "console_tools/shell_command_line.h"
#include "console_tools/shell_tool.h"

namespace kv {
namespace {

struct FindstrOptions {
  bool ignore_case = false;
  std::vector<std::string> strings;  // UTF-8
  std::vector<std::string> files;
};

// Reads the switches and arguments; false (with *bad the offending switch,
// or empty for a missing search string) when the command is not valid.
bool ParseFindstrArgs(const std::vector<std::string>& args, FindstrOptions* options,
                      std::string* bad) {
  bool have_literal = false;
  bool have_strings = false;
  for (const std::string& arg : args) {
    if (arg.size() >= 2 && arg.front() == '/') {
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
      if (arg.size() == 2 && letter == 'I') {
        options->ignore_case = true;
      } else if (arg.size() == 2 && (letter == 'L' || letter == 'R')) {
        // literal matching either way
      } else if (letter == 'C' && arg.size() > 2 && arg[2] == ':') {
        options->strings.push_back(arg.substr(3));
        have_literal = true;
      } else {
        *bad = arg;
        return false;
      }
    } else if (!have_literal && !have_strings) {
      have_strings = true;
      size_t start = 0;
      while (start < arg.size()) {
        size_t space = arg.find(' ', start);
        size_t end = space == std::string::npos ? arg.size() : space;
        if (end > start) options->strings.push_back(arg.substr(start, end - start));
        start = end + 1;
      }
    } else {
      options->files.push_back(arg);
    }
  }
  bad->clear();
  for (const std::string& s : options->strings) {
    if (!s.empty()) return true;
  }
  return false;
}

// Writes the matching lines of bytes (OEM text) to out, each with prefix;
// true when at least one line matched.
bool FilterLines(ShellEnvironment& env, const FindstrOptions& options, std::string_view bytes,
                 const std::string& prefix, OutputSink& out) {
  CodePages& cp = env.platform.codepages;
  Text& text = env.platform.text;
  std::vector<std::string> needles;
  for (const std::string& s : options.strings) {
    if (s.empty()) continue;
    needles.push_back(options.ignore_case ? text.ToLower(s) : cp.FromUtf8(s, cp.OemCodePage()));
  }
  bool matched = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t newline = bytes.find('\n', start);
    size_t end = newline == std::string_view::npos ? bytes.size() : newline + 1;
    std::string_view line = bytes.substr(start, end - start);
    start = end;
    std::string_view content = line;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
      content.remove_suffix(1);
    }
    std::string haystack = options.ignore_case ? text.ToLower(cp.ToUtf8(content, cp.OemCodePage()))
                                               : std::string(content);
    bool hit = false;
    for (const std::string& needle : needles) {
      if (haystack.find(needle) != std::string::npos) {
        hit = true;
        break;
      }
    }
    if (!hit) continue;
    matched = true;
    out.Write(cp.FromUtf8(prefix, cp.OemCodePage()));
    out.Write(line);
    if (line.empty() || line.back() != '\n') out.Write("\r\n");  // findstr ends the last line
  }
  return matched;
}

}  // namespace

int RunFindstrTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  FindstrOptions options;
  std::string bad;
  if (!ParseFindstrArgs(args, &options, &bad)) {
    WriteConsoleText(env, io.err,
                     bad.empty() ? std::string("FINDSTR: Неверная командная строка\r\n")
                                 : "FINDSTR: Неверный ключ " + bad + "\r\n");
    return 2;
  }
  bool matched = false;
  if (options.files.empty()) {
    matched = FilterLines(env, options, io.input, "", io.out);
  } else {
    for (const std::string& name : options.files) {
      std::string bytes;
      Status status = env.platform.files.ReadFileBytes(ResolveAgainstFolder(env.cwd, name), &bytes);
      if (!status.ok()) {
        WriteConsoleText(env, io.err, "FINDSTR: Не удается открыть " + name + "\r\n");
        continue;
      }
      std::string prefix = options.files.size() > 1 ? name + ":" : "";
      matched = FilterLines(env, options, bytes, prefix, io.out) || matched;
    }
  }
  return matched ? 0 : 1;
}

}  // namespace kv
