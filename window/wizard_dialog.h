// The start wizard: renders the wizard model's texts and four choices and
// stores the chosen radio button into the settings.

#ifndef KVINTA_WINDOW_WIZARD_DIALOG_H_
#define KVINTA_WINDOW_WIZARD_DIALOG_H_

#include <windows.h>

#include "settings/settings.h"

namespace kv::win {

// Control ids, for the wiring tests.
enum WizardControl { kWizardFirstChoice = 200, kWizardRestartElevatedId = 210 };

// How the user left the wizard.
enum class WizardAnswer {
  kCancel,           // "Отмена" or the close box
  kGoOn,             // "Далее" or a double click on a choice
  kRestartElevated,  // "Перезапустить от имени администратора"
};

// Shows the wizard modally over owner; the choice is in settings.
// offer_elevation adds the button that restarts the program elevated.
WizardAnswer RunStartWizard(HWND owner, Settings& settings, bool offer_elevation);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_WIZARD_DIALOG_H_
