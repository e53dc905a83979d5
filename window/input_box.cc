/*
 * Asks for one line of text in a modal dialog and shows information messages. InputBox keeps the
 * label and value in a structure on its stack and passes its address to the dialog procedure,
 * which builds the controls from it and writes the answer back on OK. The modal call outlasts each
 * use of that address.
 */
#include "window/input_box.h"

#include <vector>

#include "engine/version.h"
#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

struct InputData {
  std::wstring label;
  std::wstring value;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer, so earlier messages must not use data.
  auto* data = reinterpret_cast<InputData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      data = reinterpret_cast<InputData*>(lparam);
      AddControl(dialog, L"STATIC", data->label, SS_LEFT, kInputBoxLabel, 8, 8, 204, 10);
      HWND edit = AddControl(dialog, L"EDIT", data->value, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                             kInputBoxEdit, 8, 20, 204, 13, WS_EX_CLIENTEDGE);
      // Controls are created in tab order: edit field, OK, Cancel.
      AddControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 96, 42,
                 56, 15);
      AddControl(dialog, L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 156, 42, 56,
                 15);
      // The whole pre-filled text selected, so typing replaces it.
      SetFocus(edit);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        HWND edit = GetDlgItem(dialog, kInputBoxEdit);
        // One more than the length for the closing zero: "abc" needs 4.
        std::vector<wchar_t> buffer(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1);
        GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
        data->value = buffer.data();
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool InputBox(HWND owner, const std::string& title, const std::string& label, std::string* value) {
  InputData data{W(label), W(*value)};
  const std::vector<WORD> frame = DialogFrame(W(title), 220, 64);
  // The call returns when the dialog has ended, so frame and data stay alive throughout. Cancel
  // and a dialog that could not be created both give something other than IDOK and leave *value
  // alone.
  if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                              reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner, InputProc,
                              reinterpret_cast<LPARAM>(&data)) != IDOK) {
    return false;
  }
  *value = U8(data.value);
  return true;
}

bool WindowPrompts::AskText(const std::string& title, const std::string& label,
                            std::string* value) {
  return InputBox(owner_, title, label, value);
}

void WindowPrompts::ShowMessage(const std::string& message) {
  MessageBoxW(owner_, Lines(message).c_str(), W(kApplicationTitle).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace kv::win
