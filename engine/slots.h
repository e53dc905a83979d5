// The two slot folders under the user's temporary folder (slot 1, the
// workspace, "\KV_Temp"; slot 2 "\KV_Temp2"): their paths, preparation and
// deletion. Paths are built by plain concatenation from TempPath, which ends
// in a backslash, so they hold a doubled backslash.

#ifndef KVINTA_ENGINE_SLOTS_H_
#define KVINTA_ENGINE_SLOTS_H_

#include <string>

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
// recycle bin. The temporary folder becomes the current folder first, so a
// slot that was the current folder goes as well. True when the deletion
// reports success; a missing folder
// reports false and is no error anybody sees.
bool DeleteDirectoryTree(Files& files, const std::string& path);

}  // namespace kv

#endif  // KVINTA_ENGINE_SLOTS_H_
