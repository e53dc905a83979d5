/*
 * Places a child window and has it repainted whole when its place, size or visibility changes. The
 * old state is read before SetWindowPos, because afterwards nothing would be left to compare with.
 */
#include "window/place_control.h"

#include <algorithm>

namespace kv::win {

void PlaceControl(HWND control, const RECT& r, bool visible) {
  if (control == nullptr) return;
  const int width = std::max(0, static_cast<int>(r.right - r.left));
  const int height = std::max(0, static_cast<int>(r.bottom - r.top));
  RECT was{};
  GetWindowRect(control, &was);
  // GetWindowRect answers in screen coordinates, while r is in the parent's client coordinates, so
  // both corners are mapped first.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&was), 2);
  const bool shown = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  const bool changed = was.left != r.left || was.top != r.top || was.right - was.left != width ||
                       was.bottom - was.top != height || shown != visible;
  SetWindowPos(
      control, nullptr, r.left, r.top, width, height,
      SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (changed && visible) {
    RedrawWindow(control, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

}  // namespace kv::win
