// The results workspace: the temporary folder, the two slot folders under it
// (slot 1, the workspace, "\KV_Temp"; slot 2 "\KV_Temp2"), their deletion
// and preparation, the administrator check and the non-window steps of
// "Очистить результаты". Paths are built by plain concatenation from
// TempPath, which ends in a backslash, so they hold a doubled backslash.

#ifndef KVINTA_APP_WORKSPACE_H_
#define KVINTA_APP_WORKSPACE_H_

#include <functional>
#include <string>

#include "engine/collect_context.h"
#include "log/event_log.h"
#include "platform/platform.h"

namespace kv {

inline constexpr char kWorkspaceSlot[] = "\\KV_Temp";
inline constexpr char kSecondSlot[] = "\\KV_Temp2";

// The user's temporary folder with its trailing backslash (GetTempPath).
std::string TempPath(Files& files);

// TempPath + name as built (doubled backslash kept), for deleting a slot.
std::string SlotPath(Files& files, const std::string& name);

// The slot folder path as PrepareSlotDirectory uses and logs it: every
// doubled backslash of path replaced by one, left to right, unless path is
// a UNC path (starts with two backslashes), which is kept as it is.
std::string NormalizeSlotPath(const std::string& path);

// Creates TempPath + name (normalised) unless it exists, and logs which
// case happened: "\rвременный каталог уже существует: ", "\rсоздан
// временный каталог: " or "\r!!! не удалось создать временный каталог: ",
// followed by the path. name is kWorkspaceSlot or kSecondSlot.
void PrepareSlotDirectory(Platform& platform, EventLog& log, const std::string& name);

// Deletes the folder path with everything in it, silently and without the
// recycle bin. True when the deletion reports success; a missing folder
// reports false and is no error anybody sees.
bool DeleteDirectoryTree(Files& files, const std::string& path);

// True when the current user's token holds the Administrators group.
bool IsUserAdministrator(System& system);

// The slot steps of start-up: both slots deleted (whatever an earlier copy
// of the program left there), the request to close the vendor's programs
// logged, both slots prepared again.
void ResetSlotsAtStartUp(Platform& platform, EventLog& log);

// What the window does in the middle of "Очистить результаты".
struct ClearResultsView {
  // After the slots are prepared again: disable the result commands, hide
  // the comparison pane and the left pane's caption. May be empty.
  std::function<void()> reset;
  // After the three one-second pauses: show the catalogue again. May be
  // empty.
  std::function<void()> refresh_catalogue;
};

// "Очистить результаты": asks "Удалить результаты сканирования?" and, on
// OK, empties the event log and the copy buffer, deletes and prepares both
// slots, and records "Удалены результаты - [" time "]" in the log, the run
// summary (followed by a line holding one space) and the status text.
// Returns false when the user cancelled (nothing changed).
bool ClearResults(CollectContext& context, const ClearResultsView& view);

}  // namespace kv

#endif  // KVINTA_APP_WORKSPACE_H_
