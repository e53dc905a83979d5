// Paths.txt: the current user's shell folders, one "    name = folder" line
// per value of the key "Shell Folders" under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer, in enumeration
// order.

#ifndef KVINTA_COLLECT_SYSTEM_PATHS_REPORT_H_
#define KVINTA_COLLECT_SYSTEM_PATHS_REPORT_H_

#include "engine/collect_context.h"

namespace kv {

// Writes Paths.txt into the workspace and ends the system report's trace
// ("Каталоги", "КОНЕЦ. Информация о системе"). A key that cannot be opened,
// a value that is not a string or a file that cannot be written is logged as
// "[Каталоги][Получить информацию из реестра не удалось] - " kind
// " ошибка, с сообщением: " message, and Paths.txt is then not written.
// Never raises.
void WritePathsReport(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_PATHS_REPORT_H_
