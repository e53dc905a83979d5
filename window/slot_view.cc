#include "window/slot_view.h"

#include <richedit.h>

#include "window/text.h"

namespace kv::win {

void SlotView::Create(HWND parent, int id) {
  document_ = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                              WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                  ES_AUTOVSCROLL | ES_NOHIDESEL | WS_TABSTOP,
                              0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(document_, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  SendMessageW(document_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
}

void SlotView::Clear() { SetWindowTextW(document_, L""); }

void SlotView::ShowFile(Platform& platform, const std::string& path, bool oem) {
  Clear();
  std::string bytes;
  if (!platform.files.ReadFileBytes(path, &bytes).ok()) return;
  if (bytes.rfind("{\\rtf", 0) == 0) {
    SETTEXTEX set{ST_DEFAULT, CP_ACP};
    SendMessageW(document_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(bytes.c_str()));
    return;
  }
  CodePages& cp = platform.codepages;
  const std::string text = cp.ToUtf8(bytes, oem ? cp.OemCodePage() : cp.AnsiCodePage());
  SetWindowTextW(document_, Lines(text).c_str());
}

void SlotView::SetWordWrap(bool on) { SendMessageW(document_, EM_SETTARGETDEVICE, 0, on ? 0 : 1); }

}  // namespace kv::win
