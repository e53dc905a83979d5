// The screen capture of the hot key Alt+Shift+F9: the main window hidden,
// the whole primary screen copied and saved as a JPEG of quality 90 (the
// system's WIC encoder) into the workspace, recorded in the screenshot
// list and the event log, the window shown again.

#ifndef KVINTA_WINDOW_SCREEN_CAPTURE_H_
#define KVINTA_WINDOW_SCREEN_CAPTURE_H_

#include <windows.h>

#include <string>

#include "engine/collect_context.h"

namespace kv::win {

// Saves the screen's pixels as a JPEG of quality 90 at path. False when
// the image could not be encoded or written.
bool SaveScreenAsJpeg(const std::wstring& path);

// The whole capture. window is shown again in any case.
void CaptureScreen(HWND window, CollectContext& ctx);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_SCREEN_CAPTURE_H_
