#include "window/save_result_dialog.h"

// After windows.h, which it needs.
#include <commdlg.h>

#include <cstring>
#include <vector>

#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

// The hook of the dialog's own part: makes the box and reads it on save.
UINT_PTR CALLBACK SaveHook(HWND part, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lparam);
    auto* hide = reinterpret_cast<bool*>(ofn->lCustData);
    SetWindowLongPtrW(part, DWLP_USER, reinterpret_cast<LONG_PTR>(hide));
    AddControl(part, L"BUTTON", L"Скрыть личные данные", BS_AUTOCHECKBOX | WS_TABSTOP,
               kHidePersonalDataBox, 6, 2, 200, 12);
    CheckDlgButton(part, kHidePersonalDataBox, *hide ? BST_CHECKED : BST_UNCHECKED);
    return 0;
  }
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == CDN_FILEOK) {
    auto* hide = reinterpret_cast<bool*>(GetWindowLongPtrW(part, DWLP_USER));
    if (hide != nullptr) *hide = IsDlgButtonChecked(part, kHidePersonalDataBox) == BST_CHECKED;
  }
  return 0;
}

}  // namespace

std::string AskResultPath(HWND owner, const std::string& default_name, bool* hide_personal_data) {
  wchar_t path[MAX_PATH] = {};
  const std::wstring name = W(default_name);
  wcsncpy(path, name.c_str(), MAX_PATH - 1);
  // The part below the system's controls: an empty child template; the
  // hook adds the box. The dialog wants the template in global memory.
  const std::vector<WORD> part =
      DialogFrame(L"", 210, 16, WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SHELLFONT);
  const size_t bytes = part.size() * sizeof(WORD);
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED, bytes);
  if (memory == nullptr) return "";
  std::memcpy(memory, part.data(), bytes);
  bool hide = *hide_personal_data;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.hInstance = static_cast<HINSTANCE>(memory);
  ofn.lpstrFilter = L"Kvinta!\0*.kv\0Rich Text Files (*.RTF)\0*.rtf\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"kv";
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK |
              OFN_ENABLETEMPLATEHANDLE;
  ofn.lpfnHook = SaveHook;
  ofn.lCustData = reinterpret_cast<LPARAM>(&hide);
  const bool chosen = GetSaveFileNameW(&ofn) != 0;
  GlobalFree(memory);
  if (!chosen) return "";
  *hide_personal_data = hide;
  return U8(path);
}

}  // namespace kv::win
