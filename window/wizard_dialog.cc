/*
 * Builds a modal dialog in memory and fills it with controls when it is initialised.
 * RunStartWizard passes a WizardData pointer through the dialog's creation parameter, and
 * WizardProc keeps it in DWLP_USER for later commands. Each closing command first copies the
 * checked radio button into the settings, then ends the dialog with an id that RunStartWizard maps
 * to a WizardAnswer.
 */
#include "window/wizard_dialog.h"

#include <commctrl.h>

#include "app/start_wizard.h"
#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

struct WizardData {
  Settings* settings;
  bool offer_elevation;
};

// Matches buttons to choices by position, so the order of WizardChoices() must be the one used
// when the buttons were created. With none checked, the settings stay as they were.
void StoreChoice(HWND dialog, Settings& settings) {
  int index = 0;
  for (const WizardChoice& choice : WizardChoices()) {
    if (IsDlgButtonChecked(dialog, kWizardFirstChoice + index) == BST_CHECKED) {
      SelectWizardChoice(settings, choice.option);
    }
    ++index;
  }
}

INT_PTR CALLBACK WizardProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* data = reinterpret_cast<WizardData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before any control is created, so that a notification sent during setup already
      // finds the data.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      data = reinterpret_cast<WizardData*>(lparam);
      int y = 8;
      for (const char* line : WizardTextLines()) {
        AddControl(dialog, L"STATIC", W(line), SS_LEFT, -1, 8, y, 424, 18);
        y += 19;
      }
      y += 4;
      AddControl(dialog, L"BUTTON", W(kWizardGroup), BS_GROUPBOX, -1, 8, y, 424, 92);
      const Option selected = SelectedWizardChoice(*data->settings);
      int index = 0;
      for (const WizardChoice& choice : WizardChoices()) {
        // Only the first button starts a group, which makes the radio buttons exclude one another
        // up to the next WS_GROUP, on the Next button. Index 2, for example, gets id 202 and sits
        // at y + 51.
        HWND radio = AddControl(dialog, L"BUTTON", W(choice.caption),
                                BS_AUTORADIOBUTTON | BS_NOTIFY | BS_MULTILINE | WS_TABSTOP |
                                    (index == 0 ? WS_GROUP : 0),
                                kWizardFirstChoice + index, 16, y + 13 + index * 19, 410, 18);
        if (choice.option == selected) SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
        ++index;
      }
      y += 100;
      AddControl(dialog, L"BUTTON", W(kWizardNext), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK,
                 296, y, 64, 16);
      AddControl(dialog, L"BUTTON", W(kWizardCancel), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 368, y,
                 64, 16);
      if (data->offer_elevation) {
        HWND restart =
            AddControl(dialog, L"BUTTON", W(kWizardRestartElevated), BS_PUSHBUTTON | WS_TABSTOP,
                       kWizardRestartElevatedId, 8, y, 200, 16);
        // The shield the system shows on buttons that ask for elevation.
        SendMessageW(restart, BCM_SETSHIELD, 0, TRUE);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // Double clicks arrive only because the buttons have BS_NOTIFY. The range covers ids 200 to
      // 203 and must grow with the list of choices.
      if (id == IDOK || (id >= kWizardFirstChoice && id < kWizardFirstChoice + 4 &&
                         HIWORD(wparam) == BN_DOUBLECLICKED)) {
        if (id != IDOK) CheckRadioButton(dialog, kWizardFirstChoice, kWizardFirstChoice + 3, id);
        StoreChoice(dialog, *data->settings);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == kWizardRestartElevatedId) {
        StoreChoice(dialog, *data->settings);
        EndDialog(dialog, kWizardRestartElevatedId);
        return TRUE;
      }
      if (id == IDCANCEL) {
        // Cancelling keeps the choice too, so the caller's settings can change on this path.
        StoreChoice(dialog, *data->settings);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

WizardAnswer RunStartWizard(HWND owner, Settings& settings, bool offer_elevation) {
  // Can live on the stack because the modal call below returns only after the dialog has ended.
  WizardData data{&settings, offer_elevation};
  const std::vector<WORD> frame = DialogFrame(W(kWizardTitle), 440, 186);
  const INT_PTR answer = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner, WizardProc,
      reinterpret_cast<LPARAM>(&data));
  // Any other result, including the -1 of a dialog that could not be created, counts as cancel.
  if (answer == IDOK) return WizardAnswer::kGoOn;
  if (answer == kWizardRestartElevatedId) return WizardAnswer::kRestartElevated;
  return WizardAnswer::kCancel;
}

}  // namespace kv::win
