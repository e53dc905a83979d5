/*
 * Puts up message boxes for the core through one path: the public calls pick buttons and icon, and
 * Ask converts the strings and gets HandleUiRequest to run either by direct call or by way of the
 * window's message queue thread.
 */
#include "window/window_ui.h"

#include "engine/version.h"
#include "window/text.h"

namespace kv::win {
namespace {

struct UiRequest {
  std::wstring text;
  std::wstring caption;
  UINT type;
};

}  // namespace

int WindowUi::Ask(const std::string& text, const std::string& caption, UINT type) {
  UiRequest request{Lines(text), W(caption), type};
  // With no window set, the box opens on the calling thread without an owner.
  if (window_ != nullptr && GetWindowThreadProcessId(window_, nullptr) != GetCurrentThreadId()) {
    // The request lives on this stack, so the call must block until answered; a posted message
    // would leave a dangling pointer.
    return static_cast<int>(
        SendMessageW(window_, kUiRequestMessage, 0, reinterpret_cast<LPARAM>(&request)));
  }
  return HandleUiRequest(window_, reinterpret_cast<LPARAM>(&request));
}

LRESULT WindowUi::HandleUiRequest(HWND window, LPARAM request) {
  const auto* r = reinterpret_cast<const UiRequest*>(request);
  return MessageBoxW(window, r->text.c_str(), r->caption.c_str(), r->type);
}

void WindowUi::ShowError(const std::string& message, const std::string& caption) {
  Ask(message, caption, MB_OK | MB_ICONERROR);
}

void WindowUi::ShowMessage(const std::string& message) {
  Ask(message, kApplicationTitle, MB_OK | MB_ICONINFORMATION);
}

bool WindowUi::Confirm(const std::string& question) {
  return Ask(question, kApplicationTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void WindowUi::ProcessMessages() {
  if (window_ == nullptr || GetWindowThreadProcessId(window_, nullptr) != GetCurrentThreadId()) {
    return;
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageW has already removed the quit message, so it is posted again for the outer
      // loop to end with the same exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace kv::win
