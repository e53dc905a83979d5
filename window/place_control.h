// Placing a child control in its parent, painted anew where it lies.

#ifndef KVINTA_WINDOW_PLACE_CONTROL_H_
#define KVINTA_WINDOW_PLACE_CONTROL_H_

#include <windows.h>

namespace kv::win {

// Moves and sizes control to r (parent client coordinates; an empty or
// inverted rectangle gives it no size) and shows or hides it. A control
// that moves, changes size or comes into sight is painted anew whole, its
// frame and children too: its old pixels are not carried along, since a
// centred caption, a pane cut at its old edge or a view filled while hidden
// would otherwise stay on the screen as they were.
void PlaceControl(HWND control, const RECT& r, bool visible);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_PLACE_CONTROL_H_
