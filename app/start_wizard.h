// The start wizard as a model: its texts, its four choices (stored in
// section Start of Kvinta.ini) and what the window does when the user goes
// on. The window's dialog only renders this and reports the user's answer.

#ifndef KVINTA_APP_START_WIZARD_H_
#define KVINTA_APP_START_WIZARD_H_

#include <optional>
#include <span>

#include "engine/collection_run.h"
#include "settings/settings.h"

namespace kv {

inline constexpr char kWizardTitle[] = "Внимание!";
inline constexpr char kWizardGroup[] = " Варианты: ";
inline constexpr char kWizardNext[] = "Далее";
inline constexpr char kWizardCancel[] = "Отмена";
// Offered when the user is an administrator whose program runs without the
// rights: ends this copy and starts the program again elevated.
inline constexpr char kWizardRestartElevated[] = "Перезапустить от имени администратора";

// The three lines of text at the top of the wizard.
std::span<const char* const> WizardTextLines();

struct WizardChoice {
  Option option;  // the radio button's settings key
  const char* caption;
};
// The four radio buttons, top to bottom.
std::span<const WizardChoice> WizardChoices();

// The radio button the settings select (the first when none is ticked).
Option SelectedWizardChoice(const Settings& settings);
// Ticks choice and clears the other three.
void SelectWizardChoice(Settings& settings, Option choice);

// What the window does after the wizard.
struct WizardAction {
  enum Kind { kNothing, kStart, kSettingsThenStart, kOpenResult } kind = kNothing;
  CollectionVariant variant = CollectionVariant::kBySettings;
};
// go_on: "Далее" or a double click on a radio button; false after "Отмена"
// or the close box.
WizardAction WizardOutcome(const Settings& settings, bool go_on);

}  // namespace kv

#endif  // KVINTA_APP_START_WIZARD_H_
