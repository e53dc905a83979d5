// Modal dialogs whose controls are created in code: an in-memory dialog
// template with only the frame (caption, font, size in dialog units), and
// a small helper that adds controls in WM_INITDIALOG. The dialog manager
// then gives keyboard navigation, Enter/Esc and the modal loop.

#ifndef KVINTA_WINDOW_DIALOG_BUILDER_H_
#define KVINTA_WINDOW_DIALOG_BUILDER_H_

#include <windows.h>

#include <string>
#include <vector>

namespace kv::win {

// The style of a modal dialog's frame.
inline constexpr DWORD kModalDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_SHELLFONT;

// A dialog frame: caption and client size in dialog units.
std::vector<WORD> DialogFrame(const std::wstring& caption, int width, int height,
                              DWORD style = kModalDialogStyle);

// Adds a child control to dialog at a rectangle in dialog units.
HWND AddControl(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                int x, int y, int width, int height, DWORD ex_style = 0);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_DIALOG_BUILDER_H_
