// The settings dialog as data: its title, groups and controls in their
// order, with captions and hints. The dialog loops over this table, edits
// the settings model through Settings::Set (which runs the interlocks) and
// renders every control from the model after each change.

#ifndef KVINTA_APP_SETTINGS_FORM_H_
#define KVINTA_APP_SETTINGS_FORM_H_

#include <span>
#include <string>

#include "settings/settings.h"

namespace kv {

inline constexpr char kSettingsTitle[] = "Параметры Kvinta!";
inline constexpr char kDebugCaption[] = "Отладочная информация";
inline constexpr char kZebraCaption[] = "Яркость зебры";

enum class SettingsGroup {
  kCollection,  // " Настройки сбора информации "
  kTable,       // "Таблица" inside " Дополнительные настройки "
  kComparison,  // "Сравнение" inside "Таблица"
  kSystemInformation,  // "System information"
  kExtra,              // the options below the groups on the right
};

// The group's caption as the dialog shows it.
const char* SettingsGroupCaption(SettingsGroup group);
// The caption of the right-hand group that holds the other groups.
inline constexpr char kExtraGroupCaption[] = " Дополнительные настройки ";

struct SettingsControl {
  Option option;
  SettingsGroup group;
  const char* caption;
  const char* hint;  // nullptr when the control has none
  bool radio;        // one of the comparison's three radio buttons
  bool rule_before;  // a rule above the control
};

// Every visible option control, top to bottom within its group.
std::span<const SettingsControl> SettingsControls();

// The label beside the zebra track bar: position + " %".
std::string ZebraLabel(int position);

}  // namespace kv

#endif  // KVINTA_APP_SETTINGS_FORM_H_
