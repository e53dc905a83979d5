/*
 * Resolves paths by looking at their characters alone; InWindowsFolder settles empty, "." and
 * rooted paths first, so JoinWindowsPath appends only relative ones.
 */
#include "platform/windows_path.h"

namespace kv {

std::string JoinWindowsPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // "C:\" and "a" give "C:\a", as the backslash is already there.
  if (!out.empty() && out.back() != '\\') out += '\\';
  out += name;
  return out;
}

bool IsRootedWindowsPath(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

std::string InWindowsFolder(std::string_view folder, std::string_view path) {
  if (path.empty() || path == ".") return std::string(folder);
  if (IsRootedWindowsPath(path)) return std::string(path);
  return JoinWindowsPath(folder, path);
}

}  // namespace kv
