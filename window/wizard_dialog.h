// The start wizard: renders the wizard model's texts and four choices and
// stores the chosen radio button into the settings.

#ifndef KVINTA_WINDOW_WIZARD_DIALOG_H_
#define KVINTA_WINDOW_WIZARD_DIALOG_H_

#include <windows.h>

#include "settings/settings.h"

namespace kv::win {

// Control ids, for the wiring tests.
enum WizardControl { kWizardFirstChoice = 200 };

// Shows the wizard modally over owner. Returns true when the user goes on
// ("Далее" or a double click on a choice); the choice is in settings.
bool RunStartWizard(HWND owner, Settings& settings);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_WIZARD_DIALOG_H_
