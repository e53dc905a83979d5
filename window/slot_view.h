// The document pane of one result slot: its caption strip, a RichEdit for
// the text pane and, in its place while the slot shows a table, the table
// view. Render brings the controls in line with the slot's model; the text
// pane's content is rendered afresh only when it changed.

#ifndef KVINTA_WINDOW_SLOT_VIEW_H_
#define KVINTA_WINDOW_SLOT_VIEW_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "viewer/slot_pane.h"
#include "viewer/text_pane.h"

namespace kv::win {

// The most of one file a pane holds in the window, whatever the view limit
// in the settings: RichEdit keeps the text in UTF-16 beside the model's
// copy, and all of it lives in one 32-bit process. The load of a node is
// bounded by it, so the message thread is never held for longer than such
// a part takes; a bigger file shows its first part with the cut line.
inline constexpr uint64_t kMostPaneBytes = uint64_t{64} << 20;

// A plain text longer than this many UTF-16 units is handed to the control
// a part at a time, each part from a message of its own, so that the window
// goes on answering while a big pane fills.
inline constexpr size_t kFillPart = size_t{64} << 10;
// The message (posted to the slot's parent) that hands the control its next
// part: wparam the slot, lparam the fill it belongs to.
inline constexpr UINT kFillMessage = WM_APP + 20;

// The plain paragraphs as the control's text: UTF-16, paragraphs ended by
// "\r", built in one buffer.
std::wstring ControlText(const std::vector<Paragraph>& paragraphs);

// The paragraphs as an RTF document in the font face of size points: the
// runs' colours, highlights, bold, italic and underline; every character
// outside ASCII as \uN.
std::string ParagraphsRtf(const std::vector<Paragraph>& paragraphs, const std::wstring& face,
                          int points);

// Character positions between the text pane's count (code points, one per
// line break) and the control's (UTF-16 units, one per line break).
size_t ControlPosition(const std::string& text, size_t characters);
size_t ModelPosition(const std::string& text, size_t units);

class SlotView {
 public:
  // slot is 1 or 2; the caption strip of slot 2 is bold.
  SlotView(SlotPane& pane, int slot, CodePages& codepages)
      : pane_(pane), slot_(slot), codepages_(codepages) {}

  // Creates the caption strip and the RichEdit as children of parent.
  void Create(HWND parent, int caption_id, int text_id);
  HWND caption() const { return caption_; }
  HWND text() const { return text_; }
  SlotPane& pane() { return pane_; }
  int slot() const { return slot_; }

  // The table view that replaces the text pane while the slot's table is
  // visible, and what renders the table model into it.
  void SetTableView(HWND table, std::function<void()> refresh);
  HWND table() const { return table_; }

  void SetFonts(HFONT text, HFONT caption, HFONT bold_caption);
  // Height of the caption strip in pixels.
  int CaptionHeight() const;
  // Places the slot in the rectangle (parent client coordinates); hidden
  // with visible false.
  void Place(const RECT& area, bool visible);

  // Caption strip, visibility and content as the model says.
  void Render();
  // The control's selection into the model (before a search or a copy),
  // and what the user typed into the pane, so that the model holds what
  // the pane shows.
  void TakeFromControl();
  // "Копировать": the selection onto the clipboard as text and as RTF.
  void Copy();
  // The user changed the text (EN_CHANGE outside Render).
  void OnTextChanged();
  bool rendering() const { return rendering_; }
  // kFillMessage: the next part of the text being filled, when fill is
  // still the current one; the next message is posted while parts remain.
  void FillMore(LPARAM fill);
  // The rest of the text being filled, at once (before the control's text
  // is selected, searched or copied).
  void FinishFill();

 private:
  void RenderText();
  // Appends up to units of the pending text at the control's end, keeping
  // the selection and the scroll position; true while some remain.
  bool AppendPending(size_t units);

  SlotPane& pane_;
  int slot_;
  CodePages& codepages_;
  HWND caption_ = nullptr;
  HWND text_ = nullptr;
  HWND table_ = nullptr;
  std::function<void()> refresh_table_;
  HFONT text_font_ = nullptr;
  HFONT caption_font_ = nullptr;
  RECT area_{};
  bool visible_ = false;
  bool rendering_ = false;
  bool edited_ = false;
  // What the control shows, to render only what changed.
  std::vector<Paragraph> shown_;
  bool shown_valid_ = false;
  int shown_wrap_ = -1;
  size_t shown_start_ = 0, shown_length_ = 0;
  std::wstring shown_caption_;
  // The part of a long plain text not yet in the control, and which fill
  // it belongs to (a new text starts a new fill).
  std::wstring pending_;
  size_t pending_at_ = 0;
  LPARAM fill_ = 0;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_SLOT_VIEW_H_
