/*
 * Packs a dialog frame into the WORD array that the dialog manager reads as a template, and
 * creates child windows at places given in dialog units. Callers add the controls once the dialog
 * exists, from WM_INITDIALOG on.
 */
#include "window/dialog_builder.h"

namespace kv::win {

std::vector<WORD> DialogFrame(const std::wstring& caption, int width, int height, DWORD style) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    // Low word first, as a DWORD lies in memory: 0x00010002 is stored as 2, 1.
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto text = [&](const std::wstring& s) {
    t.insert(t.end(), s.begin(), s.end());
    t.push_back(0);
  };
  // DLGTEMPLATEEX
  t.push_back(1);       // dlgVer
  t.push_back(0xFFFF);  // signature
  dword(0);             // helpID
  dword(0);             // exStyle
  dword(style);
  t.push_back(0);  // no controls in the template
  t.push_back(0);  // x
  t.push_back(0);  // y
  t.push_back(static_cast<WORD>(width));
  t.push_back(static_cast<WORD>(height));
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard dialog class
  text(caption);
  t.push_back(9);       // point size
  t.push_back(400);     // weight
  t.push_back(0x0100);  // not italic, DEFAULT_CHARSET
  text(L"MS Shell Dlg");
  return t;
}

HWND AddControl(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                int x, int y, int width, int height, DWORD ex_style) {
  RECT r{x, y, x + width, y + height};
  // The size of a dialog unit follows the dialog's font, so the dialog itself must convert the
  // rectangle.
  MapDialogRect(dialog, &r);
  HWND control = CreateWindowExW(ex_style, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  // A new control starts with the system font; it takes the dialog's, which the units were
  // measured by.
  SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), TRUE);
  return control;
}

}  // namespace kv::win
