// The save dialog of "Сохранить информацию...": the system's save dialog
// with the check box "Скрыть личные данные" below its own controls.

#ifndef KVINTA_WINDOW_SAVE_RESULT_DIALOG_H_
#define KVINTA_WINDOW_SAVE_RESULT_DIALOG_H_

#include <windows.h>

#include <string>

namespace kv::win {

// The check box's control id, in the dialog's own part.
inline constexpr int kHidePersonalDataBox = 0x5A0;

// Asks where to save a result, proposing default_name. *hide_personal_data
// sets the box at the start and receives its state when the user saves.
// Empty when cancelled (the flag is then left as it was).
std::string AskResultPath(HWND owner, const std::string& default_name, bool* hide_personal_data);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_SAVE_RESULT_DIALOG_H_
