// Registry readers the collectors share: single string values in either
// registry view, multi-string values, the search for the subkey that holds a
// value, and whether the program runs on 64-bit Windows.

#ifndef KVINTA_FORMATS_REGISTRY_READ_H_
#define KVINTA_FORMATS_REGISTRY_READ_H_

#include <string>
#include <vector>

#include "log/event_log.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace kv {

// True on 64-bit Windows (IsWow64Process of this 32-bit program); decides
// whether the 64-bit forms of the exports do anything.
bool IsWow64(Platform& platform);

// The string value value_name ("" for the default value) of
// root\key_path\sub_key (of root\key_path when sub_key is empty), read
// through the 32-bit view. REG_EXPAND_SZ comes back unexpanded. Empty when
// the key, the subkey or the value does not exist. Never raises: any other
// failure (a value that is not a string, a key that denies access) leaves
// the result empty and logs
// "\r[RegSet32] [Получить информацию из реестра не удалось] [\"" key_path "\"
// sub_key "\" value_name "\"] - " kind " ошибка, с сообщением: " message.
std::string ReadRegistryString(Platform& platform, EventLog& log, RegRoot root,
                               const std::string& key_path, const std::string& sub_key,
                               const std::string& value_name);
// The same through the 64-bit view, logging "[RegSet64]" instead.
std::string ReadRegistryString64(Platform& platform, EventLog& log, RegRoot root,
                                 const std::string& key_path, const std::string& sub_key,
                                 const std::string& value_name);

// Clears *list and fills it with the items of the REG_MULTI_SZ value
// value_name of root\key_path (32-bit view), in order, up to the first empty
// item. A key that cannot be opened leaves the list empty without error.
// Raises kv::Error with "Cannot Read MULTI_SZ Value/Kann den MULTI_SZ Wert
// nicht lesen..." when the value cannot be queried and "Stringlist expected/
// String Liste erwartet..." when it is not REG_MULTI_SZ.
void ReadRegistryMultiString(Platform& platform, RegRoot root, const std::string& key_path,
                             const std::string& value_name, std::vector<std::string>* list);

// Looks through the subkeys of root\key_path (32-bit view) for one holding a
// REG_SZ value named exactly value_name and returns key_path "\" subkey, or
// an empty text. Sets the log colour to blue and logs every step.
std::string FindSubkeyWithValue(Platform& platform, EventLog& log, RegRoot root,
                                const std::string& key_path, const std::string& value_name);

}  // namespace kv

#endif  // KVINTA_FORMATS_REGISTRY_READ_H_
