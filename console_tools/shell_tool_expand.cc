// expand: extracts the members of a cabinet into a folder
// ("expand FILE -f:* DIR"), printing its listing. Member names come from
// outside and never lead out of the target folder.

#include <cstdio>

#include "console_tools/shell_tool.h"
#include "platform/cabinet_names.h"
#include "platform/posix/cabinet_reader.h"
#include "platform/wildcard.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

// '*' and '?' wildcard match without regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return MatchWildcards<char>(pattern, name, '*', '?',
                              [&lower](char a, char b) { return lower(a) == lower(b); });
}

int Complain(ShellEnvironment& env, ToolStreams& io, const std::string& message) {
  // The listing is what the caller keeps; the complaint goes there too.
  WriteConsoleText(env, io.out, "ERROR: " + message + "\r\n");
  WriteConsoleText(env, io.err, "ERROR: " + message + "\r\n");
  return 1;
}

// The first of path " (2)", " (3)", ... (before the extension) that does not
// exist yet.
std::string FreeName(Files& files, const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  const size_t dot = path.find_last_of('.');
  const size_t cut =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  for (int n = 2;; ++n) {
    std::string candidate = path.substr(0, cut) + " (" + std::to_string(n) + ")" + path.substr(cut);
    if (!files.FileExists(candidate) && !files.DirectoryExists(candidate)) return candidate;
  }
}

// Creates the folders of a member's relative path below dest.
Status MakeFolders(Files& files, const std::string& dest, const std::string& relative) {
  size_t pos = 0;
  while ((pos = relative.find('\\', pos)) != std::string::npos) {
    const std::string folder = JoinWindowsPath(dest, relative.substr(0, pos));
    if (!files.DirectoryExists(folder)) {
      if (Status s = files.CreateDirectory(folder); !s.ok() && !files.DirectoryExists(folder)) {
        return s;
      }
    }
    ++pos;
  }
  return Status::OK();
}

}  // namespace

int RunExpandTool(ShellEnvironment& env, const std::vector<std::string>& args, ToolStreams& io) {
  Files& files = env.platform.files;
  std::string pattern;
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    const std::string lower = env.platform.text.ToLower(arg);
    if (lower.rfind("-f:", 0) == 0 || lower.rfind("/f:", 0) == 0) {
      pattern = arg.substr(3);
    } else if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      // -r, -i, -d: renaming and listing options this stand-in does not need.
    } else {
      paths.push_back(arg);
    }
  }
  WriteConsoleText(env, io.out, "Kvinta shell cabinet expander\r\n\r\n");
  if (paths.size() != 2) {
    return Complain(env, io, "usage: expand FILE -f:FILES DESTINATION");
  }
  if (pattern.empty()) pattern = "*";
  const std::string& source = paths[0];
  const std::string dest = paths[1];
  const std::string source_host = files.WindowsToHost(source);
  if (!files.FileExists(source) || source_host.empty()) {
    return Complain(env, io, "cannot open " + source + ": file not found");
  }
  if (!files.DirectoryExists(dest)) {
    return Complain(env, io, "destination folder not found: " + dest);
  }

  std::unique_ptr<CabinetReader> reader;
  if (Status s = CabinetReader::Open(source_host, env.platform.codepages, &reader); !s.ok()) {
    return Complain(env, io, source + " is not a readable cabinet: " + s.message());
  }
  int extracted = 0, failed = 0;
  for (size_t i = 0; i < reader->members().size(); ++i) {
    const CabinetMember& member = reader->members()[i];
    std::string safe, note;
    if (!SafeMemberPath(member.name, &safe, &note)) {
      WriteConsoleText(env, io.out, "Skipped " + member.name + ": the name is not usable\r\n");
      ++failed;
      continue;
    }
    const size_t slash = safe.find_last_of('\\');
    if (!WildcardMatch(pattern, slash == std::string::npos ? safe : safe.substr(slash + 1))) {
      continue;
    }
    if (!note.empty()) {
      WriteConsoleText(env, io.out,
                       "Renamed " + member.name + " to " + safe + " (" + note + ")\r\n");
    }
    std::string target = JoinWindowsPath(dest, safe);
    Status s = MakeFolders(files, dest, safe);
    std::string target_host = s.ok() ? files.WindowsToHost(target) : std::string();
    // A member named like the file this listing is being written into would
    // overwrite the listing while it grows; it keeps its contents under the
    // next free name instead.
    if (!target_host.empty() && io.out.WritesTo(target_host)) {
      const std::string renamed = FreeName(files, target);
      WriteConsoleText(env, io.out,
                       "Renamed " + member.name + " to " +
                           renamed.substr(renamed.find_last_of('\\') + 1) +
                           " (the listing is written to " + safe + ")\r\n");
      target = renamed;
      target_host = files.WindowsToHost(target);
    }
    WriteConsoleText(env, io.out, "Adding " + target + " to Extraction Queue\r\n");
    if (s.ok() && target_host.empty()) s = Status::InvalidArgument("cannot map " + target);
    if (s.ok()) s = reader->Extract(i, target_host);
    if (!s.ok()) {
      WriteConsoleText(env, io.out, "ERROR: " + member.name + ": " + s.message() + "\r\n");
      ++failed;
      continue;
    }
    ++extracted;
  }
  WriteConsoleText(
      env, io.out,
      "\r\nExpanding Files Complete ...\r\n" + std::to_string(extracted) + " files total.\r\n");
  if (failed > 0) {
    WriteConsoleText(env, io.err, std::to_string(failed) + " files could not be expanded.\r\n");
    return 1;
  }
  return 0;
}

}  // namespace kv
