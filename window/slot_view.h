// The document pane of one result slot: a read-only RichEdit showing a result
// file as RTF or as plain text.

#ifndef KVINTA_WINDOW_SLOT_VIEW_H_
#define KVINTA_WINDOW_SLOT_VIEW_H_

#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace kv::win {

class SlotView {
 public:
  // Creates the pane as a hidden child of parent.
  void Create(HWND parent, int id);
  HWND document() const { return document_; }

  void Clear();
  // Shows the file at path: RTF content formatted, anything else as text in
  // the ANSI code page, or the OEM code page with oem. An unreadable file
  // leaves the pane empty.
  void ShowFile(Platform& platform, const std::string& path, bool oem);
  void SetWordWrap(bool on);

 private:
  HWND document_ = nullptr;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_SLOT_VIEW_H_
