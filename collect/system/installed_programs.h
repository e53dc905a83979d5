// The lists of installed programs, read from the uninstall entries of the
// registry: programs.csv from the 32-bit view and, on 64-bit Windows only,
// programs64.csv from the 64-bit view. Each is a tab-separated table in the
// ANSI code page, assembled in the copy buffer:
//   Имя	Издатель	Установлено	Версия	Источник	Расположение
// then one line per entry in the enumeration order of the uninstall keys.

#ifndef KVINTA_COLLECT_SYSTEM_INSTALLED_PROGRAMS_H_
#define KVINTA_COLLECT_SYSTEM_INSTALLED_PROGRAMS_H_

#include "engine/collect_context.h"

namespace kv {

// Writes programs.csv from the 32-bit view (read access). An entry whose key
// does not open, or that has neither DisplayName nor ParentDisplayName, is
// skipped; an entry with a value of a type other than a string is skipped
// after logging "Ошибка при извлечении данных о программе". When the
// uninstall key itself does not open the file holds only the header.
// Raises kv::Error when the file cannot be written.
void ListInstalledPrograms32(CollectContext& ctx);

// The same from the 64-bit view, into programs64.csv. The key is only read,
// so it is opened with read access and a user without administrator rights
// gets the list too.
// Does nothing at all on 32-bit Windows.
void ListInstalledPrograms64(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_INSTALLED_PROGRAMS_H_
