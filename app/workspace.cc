/*
 * Empties and prepares the two slots, silently at start-up and after a confirmation when the user
 * clears the results. In both cases deletion comes before preparation, as the other order would
 * remove what had just been prepared. ClearResults also resets the log and copy buffer and calls
 * back into the view at two points, so the front end can follow along.
 */
#include "app/workspace.h"

#include "platform/date_time.h"

namespace kv {

bool IsUserAdministrator(System& system) { return system.IsUserAdministrator(); }

void ResetSlotsAtStartUp(Platform& platform, EventLog& log, bool keep_slots) {
  if (!keep_slots) {
    DeleteDirectoryTree(platform.files, SlotPath(platform.files, kWorkspaceSlot));
    DeleteDirectoryTree(platform.files, SlotPath(platform.files, kSecondSlot));
  }
  log.LogLine("Пожалуйста закройте все программы ЗЕЛВАНТ до начала сканирования\r");
  PrepareSlotDirectory(platform, log, kWorkspaceSlot);
  PrepareSlotDirectory(platform, log, kSecondSlot);
}

bool ClearResults(CollectContext& context, ClearResultsView& view) {
  // Asked before anything is touched, so a refusal leaves log, buffer and slots as they were.
  if (!context.ui.Confirm("Удалить результаты сканирования?")) return false;
  Platform& platform = context.platform;
  // The log is emptied before the deletions, so the lines written from here on remain in it.
  context.log.Clear();
  context.copy_buffer.Clear();

  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kWorkspaceSlot));
  DeleteDirectoryTree(platform.files, SlotPath(platform.files, kSecondSlot));
  context.log.LogLine("Результаты сканирования удалены.");
  PrepareSlotDirectory(platform, context.log, kWorkspaceSlot);
  PrepareSlotDirectory(platform, context.log, kSecondSlot);
  view.ResetAfterClear();

  // Three one-second pauses before the catalogue looks at the slots again.
  for (int i = 0; i < 3; ++i) platform.processes.Sleep(context.waits.slot_pause);
  view.RefreshCatalogue();

  // The clock is read after the pauses, so the recorded time is that of the end of the clearing,
  // not of the confirmation.
  const std::string time = FormatTime(platform.system.Now(), platform.system.LongTimeFormat());
  const std::string line = "Удалены результаты - [" + time + "]";
  context.log.LogLine("\r" + line);
  context.summary.AddSummaryLine(line);
  context.summary.AddSummaryLine(" ");
  context.run.SetStatusText(line);
  return true;
}

}  // namespace kv
