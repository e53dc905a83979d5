// The keys of Kvinta.ini as one table: section, key, type, default, the
// value of the settings model each one holds, when it is read and whether it
// is written. Reading and writing the settings file loop over this table;
// its order is the order in which the keys are written.

#ifndef KVINTA_SETTINGS_SETTINGS_KEYS_H_
#define KVINTA_SETTINGS_SETTINGS_KEYS_H_

#include <optional>
#include <span>

#include "settings/settings.h"

namespace kv {

// The moments at which a key is read (bits of SettingKey::reads).
namespace setting_read {
inline constexpr unsigned kNever = 0;
inline constexpr unsigned kAtCreation = 1;    // window creation
inline constexpr unsigned kAtActivation = 2;  // first activation
inline constexpr unsigned kOnLoad = 4;        // "Загрузить настройки"
}  // namespace setting_read

enum class SettingType { kBoolean, kInteger };

struct SettingKey {
  const char* section;
  const char* key;
  SettingType type;
  // The option of a boolean key (unused for integers).
  Option option = Option::kCount;
  // The field of an integer key (null for booleans).
  int* (*field)(Settings&) = nullptr;
  // Default when the key is missing or not a valid integer.
  int default_value = 0;
  // Default used by "Загрузить настройки" when it differs.
  std::optional<int> load_default = std::nullopt;
  // The range an integer is held to (a track bar clamps what it is given).
  std::optional<int> min = std::nullopt;
  std::optional<int> max = std::nullopt;
  unsigned reads = setting_read::kNever;
  bool written = true;
  // Written only when the value differs from the default, so that the file
  // keeps its usual keys unless the user changed this one.
  bool written_when_changed = false;
};

// Every key, in the order they are written.
std::span<const SettingKey> SettingKeys();

// The table's default of a boolean option; the options without a key have
// their designed state (notification log ticked, "Vault" and "Выбрать все
// ПО" unticked).
bool DefaultOption(Option option);

}  // namespace kv

#endif  // KVINTA_SETTINGS_SETTINGS_KEYS_H_
