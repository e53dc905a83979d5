// The input box and message box behind the viewer's questions: a small
// modal dialog with a label, one edit field, OK and Cancel, and the
// program's information message.

#ifndef KVINTA_WINDOW_INPUT_BOX_H_
#define KVINTA_WINDOW_INPUT_BOX_H_

#include <windows.h>

#include <string>

#include "viewer/viewer_model.h"

namespace kv::win {

// Control ids of the input box (the wiring tests fill it).
enum InputBoxControl { kInputBoxLabel = 300, kInputBoxEdit };

// Asks for a text with title and label, the field pre-filled with *value.
// OK: true and the answer in *value; Cancel: false, *value unchanged.
bool InputBox(HWND owner, const std::string& title, const std::string& label, std::string* value);

// The viewer's questions as dialogs owned by a window.
class WindowPrompts : public ViewerPrompts {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  bool AskText(const std::string& title, const std::string& label, std::string* value) override;
  void ShowMessage(const std::string& message) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_INPUT_BOX_H_
