// The window's answer to the core's questions and messages: message boxes
// on the window's own thread, whichever thread asks (a run's worker waits
// for the answer through SendMessage).

#ifndef KVINTA_WINDOW_WINDOW_UI_H_
#define KVINTA_WINDOW_WINDOW_UI_H_

#include <windows.h>

#include <string>

#include "engine/user_interface.h"

namespace kv::win {

// The message the window answers with HandleUiRequest.
inline constexpr UINT kUiRequestMessage = WM_APP + 10;

class WindowUi : public UserInterface {
 public:
  void SetWindow(HWND window) { window_ = window; }

  void ShowError(const std::string& message, const std::string& caption) override;
  void ShowMessage(const std::string& message) override;
  bool Confirm(const std::string& question) override;
  // On the window's thread: lets waiting messages through. Elsewhere (the
  // run's worker) nothing: the window's thread pumps its own queue.
  void ProcessMessages() override;

  // The window procedure's handling of kUiRequestMessage.
  static LRESULT HandleUiRequest(HWND window, LPARAM request);

 private:
  int Ask(const std::string& text, const std::string& caption, UINT type);

  HWND window_ = nullptr;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_WINDOW_UI_H_
