#include "app/workspace.h"

#include "platform/date_time.h"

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

bool DeleteDirectoryTree(Files& files, const std::string& path) { return files.DeleteTree(path); }

bool IsUserAdministrator(System& system) { return system.IsUserAdministrator(); }

void ResetSlotsAtStartUp(Platform& platform, EventLog& log) {
  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kWorkspaceSlot));
  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kSecondSlot));
  log.LogLine("Пожалуйста закройте все программы ЗЕЛВАНТ до начала сканирования\r");
  PrepareSlotDirectory(platform, log, kWorkspaceSlot);
  PrepareSlotDirectory(platform, log, kSecondSlot);
}

bool ClearResults(CollectContext& context, const ClearResultsView& view) {
  if (!context.ui.Confirm("Удалить результаты сканирования?")) return false;
  Platform& platform = context.platform;
  context.log.Clear();
  context.copy_buffer.Clear();

  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kWorkspaceSlot));
  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kSecondSlot));
  context.log.LogLine("Результаты сканирования удалены.");
  PrepareSlotDirectory(platform, context.log, kWorkspaceSlot);
  PrepareSlotDirectory(platform, context.log, kSecondSlot);
  if (view.reset) view.reset();

  // Three one-second pauses before the catalogue looks at the slots again.
  for (int i = 0; i < 3; ++i) platform.processes.Sleep(1000);
  if (view.refresh_catalogue) view.refresh_catalogue();

  const std::string time = FormatTime(platform.system.Now(), platform.system.LongTimeFormat());
  const std::string line = "Удалены результаты - [" + time + "]";
  context.log.LogLine("\r" + line);
  context.summary.AddSummaryLine(line);
  context.summary.AddSummaryLine(" ");
  context.run.SetStatusText(line);
  return true;
}

}  // namespace kv
