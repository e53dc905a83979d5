// The pictures of the catalogue tree and of the viewer's tool buttons,
// drawn here in code from simple shapes on a 16 × 16 grid, so that every
// size is sharp and the whole set shares one look: white sheets with grey
// edges for results, yellow folders for groups, dark terminals for console
// outputs, and one coloured emblem per category or product.

#ifndef KVINTA_WINDOW_CATALOGUE_ICONS_H_
#define KVINTA_WINDOW_CATALOGUE_ICONS_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

namespace kv::win {

// An image list of size × size pictures (32-bit, alpha), one per icon
// number the catalogue uses.
HIMAGELIST MakeCatalogueImages(int size);
// The position in that list of the catalogue's icon number; icon numbers
// without a picture of their own get the single-result sheet.
int CatalogueImageOf(int icon);

// The pictures of the viewer's tool buttons.
enum class ViewerButtonImage { kCompare, kPaneLayout };
// Adds the button's picture to list (size × size); returns its position.
int AddViewerButtonImage(HIMAGELIST list, int size, ViewerButtonImage image);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_CATALOGUE_ICONS_H_
