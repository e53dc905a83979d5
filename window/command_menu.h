// Context menus built from the viewer's menu tables: items with a caption, a
// shortcut ("" when none) and a command; an empty caption is a separator.

#ifndef KVINTA_WINDOW_COMMAND_MENU_H_
#define KVINTA_WINDOW_COMMAND_MENU_H_

#include <windows.h>

#include <span>
#include <string>

#include "window/text.h"

namespace kv::win {

// Shows items as a pop-up menu at screen point x, y. The chosen item reaches
// owner as WM_COMMAND with the id base + the item's command value.
template <typename Item>
void TrackCommandMenu(HWND owner, int x, int y, std::span<const Item> items, int base) {
  HMENU menu = CreatePopupMenu();
  for (const Item& item : items) {
    if (item.caption[0] == '\0') {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring text = W(item.caption);
    if (item.shortcut[0] != '\0') text += L"\t" + W(item.shortcut);
    AppendMenuW(menu, MF_STRING, base + static_cast<int>(item.command), text.c_str());
  }
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
  DestroyMenu(menu);
}

}  // namespace kv::win

#endif  // KVINTA_WINDOW_COMMAND_MENU_H_
