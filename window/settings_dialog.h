// The settings dialog "Параметры Kvinta!": renders the settings model's
// options in their groups, edits them through the model (so the interlocks
// run as the user clicks), and switches debug mode from its bottom bar.

#ifndef KVINTA_WINDOW_SETTINGS_DIALOG_H_
#define KVINTA_WINDOW_SETTINGS_DIALOG_H_

#include <windows.h>

#include "log/event_log.h"
#include "settings/settings.h"

namespace kv::win {

// Control ids, for the wiring tests: an option's check box is
// kSettingsOptionBase + the Option's value.
enum SettingsControlId {
  kSettingsOptionBase = 300,
  kSettingsZebraBar = 290,
  kSettingsZebraLabel,
  kSettingsDebugBox,
  kSettingsRevealPanel,
  kSettingsDebugPanel,
};

// Shows the dialog modally over owner. True when it was closed with OK
// (the caller then selects the variant by settings); the changes stand
// either way. The debug mode lives in log.
bool RunSettingsDialog(HWND owner, Settings& settings, EventLog& log);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_SETTINGS_DIALOG_H_
