// The tool bar's pictures, drawn here in code: the Start button's three
// variants, Stop, and one picture per other button.

#ifndef KVINTA_WINDOW_TOOL_IMAGES_H_
#define KVINTA_WINDOW_TOOL_IMAGES_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include "app/window_commands.h"

namespace kv::win {

// An image list of size × size pictures, 32-bit with alpha.
HIMAGELIST MakeToolImages(int size);
// The picture of command's button (I_IMAGENONE when it has none).
int ToolImageOf(Command command);
// The Start button's picture for variant.
int StartImageOf(CollectionVariant variant);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_TOOL_IMAGES_H_
