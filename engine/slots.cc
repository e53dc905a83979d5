#include "engine/slots.h"

namespace kv {

std::string TempPath(Files& files) { return files.TempPath(); }

std::string SlotPath(Files& files, const std::string& name) { return files.TempPath() + name; }

std::string NormalizeSlotPath(const std::string& path) {
  if (path.starts_with("\\\\")) return path;
  std::string result;
  result.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    result += path[i];
    // A pair becomes one; the scan goes on after the pair, so three
    // backslashes become two.
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  return result;
}

void PrepareSlotDirectory(Platform& platform, EventLog& log, const std::string& name) {
  const std::string path = NormalizeSlotPath(SlotPath(platform.files, name));
  if (platform.files.DirectoryExists(path)) {
    log.LogLine("\rвременный каталог уже существует: " + path);
  } else if (platform.files.CreateDirectory(path).ok()) {
    log.LogLine("\rсоздан временный каталог: " + path);
  } else {
    log.LogLine("\r!!! не удалось создать временный каталог: " + path);
  }
}

bool DeleteDirectoryTree(Files& files, const std::string& path) {
  // Packing and some collectors make the workspace the current folder, and
  // Windows does not remove a folder that is a process's current folder:
  // the slot would stay behind, empty. The temporary folder holds both.
  (void)files.SetCurrentDirectory(files.TempPath());
  return files.DeleteTree(path);
}

}  // namespace kv
