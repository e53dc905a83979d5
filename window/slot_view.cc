/*
 * Shows a slot's caption and its text or table, and carries edits and the selection back to the
 * model. Render compares the model with the shown_ members, which remember what the controls
 * already hold, and sends the differences. Styled text goes in at once as RTF; plain text goes in
 * by parts, which FillMore appends on posted messages. OnTextChanged merely marks an edit, and
 * TakeFromControl later reads the control back. Work that needs the whole text in the control
 * calls FinishFill first.
 */
#include "window/slot_view.h"

#include <richedit.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/utf.h"
#include "viewer/rtf_reader.h"
#include "window/place_control.h"
#include "window/text.h"

namespace kv::win {
namespace {

// An up-down scroll bar only: with word wrap off, long lines scroll
// sideways with the caret.
constexpr DWORD kEditStyle = WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL | ES_NOHIDESEL | ES_SAVESEL | WS_TABSTOP;

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == u'\t') {
      out += "\\tab ";
    } else if (unit >= 0x20 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit >= 0x80) {
      // \uN takes a signed 16-bit number; "?" is the fallback readers
      // without Unicode show.
      out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
    }
  }
}

// The rich edit control calls this once for each piece of the stream, with the target string's
// address as the cookie. Returning 0 with the full size written asks it to go on.
DWORD CALLBACK CollectStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer),
                                                 static_cast<size_t>(size));
  *written = size;
  return 0;
}

// Where a part of text that starts at from and takes up to units ends; a
// surrogate pair stays in one part.
size_t PartEnd(const std::wstring& text, size_t from, size_t units) {
  // Limiting units to what is left keeps the sum from overflowing, even when units is the size of
  // the whole text.
  size_t end = from + std::min(text.size() - from, units);
  // A part ending on a high surrogate takes the low one too: from 0 with 4 units and a pair at 3
  // and 4, the end moves from 4 to 5.
  if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] < 0xDC00) ++end;
  return end;
}

// Chooses the path in RenderText: one run that differs from the default style sends the whole text
// in as RTF.
bool Styled(const std::vector<Paragraph>& paragraphs) {
  for (const Paragraph& p : paragraphs) {
    for (const TextRun& run : p.runs) {
      if (run.style != TextStyle{}) return true;
    }
  }
  return false;
}

// Turns the font's pixel height back into points: a height of -12 at 96 dpi gives 12 * 72 / 96 =
// 9. The sign only tells how the height is measured, so it is dropped.
std::wstring FaceOf(HFONT font, int* points) {
  LOGFONTW face{};
  GetObjectW(font, sizeof(face), &face);
  HDC dc = GetDC(nullptr);
  *points = std::max(1, MulDiv(std::abs(face.lfHeight), 72, GetDeviceCaps(dc, LOGPIXELSY)));
  ReleaseDC(nullptr, dc);
  return face.lfFaceName;
}

}  // namespace

// The body is built before the header, because the colour table grows as the runs are met but has
// to stand ahead of them. Braces around a run end its emphasis with it. RTF counts font sizes in
// half points, so 9 points become \fs18.
std::string ParagraphsRtf(const std::vector<Paragraph>& paragraphs, const std::wstring& face,
                          int points) {
  // The colour table: entry 0 is the default colour, the others in order
  // of first use.
  std::map<uint32_t, int> colours;
  std::string table = "{\\colortbl ;";
  auto colour_index = [&](const Rgb& c) {
    const uint32_t key = (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
    // Numbers start at 1, after the default entry. For a colour met before, emplace adds nothing
    // and the old number is used again.
    auto [it, added] = colours.emplace(key, static_cast<int>(colours.size()) + 1);
    if (added) {
      table += "\\red" + std::to_string(c.red) + "\\green" + std::to_string(c.green) + "\\blue" +
               std::to_string(c.blue) + ";";
    }
    return it->second;
  };
  std::string body;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // Breaks go between paragraphs, not after the last, which would show as an additional empty
    // line.
    if (i > 0) body += "\\par\n";
    for (const TextRun& run : paragraphs[i].runs) {
      const TextStyle& s = run.style;
      body += "{";
      if (s.color) body += "\\cf" + std::to_string(colour_index(*s.color));
      if (s.highlight) body += "\\highlight" + std::to_string(colour_index(*s.highlight));
      if (s.bold) body += "\\b";
      if (s.italic) body += "\\i";
      if (s.underline) body += "\\ul";
      body += ' ';
      AppendEscaped(body, run.text);
      body += "}";
    }
  }
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil ";
  AppendEscaped(rtf, U8(face));
  rtf += ";}}" + table + "}\\f0\\fs" + std::to_string(points * 2) + " " + body + "}";
  return rtf;
}

// A paragraph break is one carriage return, as rich edit stores it, so it takes one position in
// the control. A line feed inside a run becomes one too.
std::wstring ControlText(const std::vector<Paragraph>& paragraphs) {
  size_t bytes = 0;
  for (const Paragraph& p : paragraphs) {
    for (const TextRun& run : p.runs) bytes += run.text.size();
    ++bytes;
  }
  std::wstring text;
  text.reserve(bytes);  // no more UTF-16 units than UTF-8 bytes
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) text += L'\r';
    for (const TextRun& run : paragraphs[i].runs) {
      for (char16_t unit : Utf8ToUtf16(run.text)) text += unit == u'\n' ? L'\r' : wchar_t(unit);
    }
  }
  return text;
}

// Turns a count of characters in UTF-8 text into UTF-16 units by looking at lead bytes only. If
// the text is a letter, a character beyond the BMP and a letter, 2 characters give 1 + 2 = 3
// units.
size_t ControlPosition(const std::string& text, size_t characters) {
  size_t units = 0;
  size_t seen = 0;
  for (size_t i = 0; i < text.size() && seen < characters; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    ++seen;
    units += byte >= 0xF0 ? 2 : 1;  // beyond the BMP: a surrogate pair
  }
  // Characters asked for past the end count one unit each: 5 in a text of two letters gives 2 + 3
  // = 5.
  return units + (characters - seen);
}

// The way back from ControlPosition. A position inside a surrogate pair counts the whole
// character: with a letter before the pair, 2 units give 2 characters. Past the end it stops at
// the text's own length.
size_t ModelPosition(const std::string& text, size_t units) {
  size_t counted = 0;
  size_t characters = 0;
  for (size_t i = 0; i < text.size() && counted < units; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    ++characters;
    counted += byte >= 0xF0 ? 2 : 1;
  }
  return characters;
}

// Makes both controls hidden and without size; Place puts them where they belong. The rich edit
// library must be loaded beforehand, or its window class is unknown and the text control is not
// created.
void SlotView::Create(HWND parent, int caption_id, int text_id) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  caption_ =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(caption_id)), instance, nullptr);
  text_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"", kEditStyle, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(text_id)), instance, nullptr);
  // Rich edit by default stops typing and pasting at 32,767 characters.
  SendMessageW(text_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  // Changes and keys reach the parent: typing is told from rendering, and
  // the pane's shortcuts run there.
  SendMessageW(text_, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_KEYEVENTS);
}

void SlotView::SetTableView(HWND table, std::function<void()> refresh) {
  table_ = table;
  refresh_table_ = std::move(refresh);
  // Uses the area of the last Place, so the table takes its position at once without a new layout
  // by the owner.
  Place(area_, visible_);
}

void SlotView::SetFonts(HFONT text, HFONT caption, HFONT bold_caption) {
  text_font_ = text;
  caption_font_ = slot_ == 2 ? bold_caption : caption;
  SendMessageW(caption_, WM_SETFONT, reinterpret_cast<WPARAM>(caption_font_), TRUE);
  SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(text_font_), TRUE);
  // WM_SETFONT reformats the control, and styled text carries the face and size in its RTF, so the
  // text must be laid in anew. It comes from the model: edits that TakeFromControl has not fetched
  // yet are replaced.
  shown_valid_ = false;
  Render();
}

int SlotView::CaptionHeight() const {
  TEXTMETRICW metrics{};
  HDC dc = GetDC(caption_);
  // A fresh device context has the system font selected, so the caption's font goes in before
  // measuring.
  HGDIOBJ old =
      SelectObject(dc, caption_font_ != nullptr ? caption_font_ : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(caption_, dc);
  return metrics.tmHeight + 6;
}

// Keeps area and visible so that Render and SetTableView can repeat the layout. The caption takes
// a strip at the top: in an area 200 high with a strip of 22, the content starts 22 lower and is
// 178 high. A hidden caption leaves the whole area to the content.
void SlotView::Place(const RECT& area, bool visible) {
  area_ = area;
  visible_ = visible;
  const bool caption = visible && pane_.caption_visible();
  const int strip = caption ? CaptionHeight() : 0;
  const int width = std::max(0, static_cast<int>(area.right - area.left));
  const int height = std::max(0, static_cast<int>(area.bottom - area.top) - strip);
  auto place = [](HWND control, int x, int y, int w, int h, bool show) {
    PlaceControl(control, RECT{x, y, x + w, y + h}, show);
  };
  place(caption_, area.left, area.top, width, strip, caption);
  // Text and table share one rectangle, and at most one of them is shown. Until a table window is
  // set the text stays in sight, even if the pane asks for the table; PlaceControl ignores the
  // null handle.
  const bool table = table_ != nullptr && pane_.table_visible();
  // Coming into sight, the pane is painted whole, the frame too: the
  // scroll bar was set while it was hidden.
  place(text_, area.left, area.top + strip, width, height, visible && !table);
  place(table_, area.left, area.top + strip, width, height, visible && table);
}

void SlotView::Render() {
  // Putting text into the control raises change notifications, which OnTextChanged would otherwise
  // take for typing.
  rendering_ = true;
  // A cut table says so in its caption strip, as a cut document does in
  // its last line.
  const bool cut = pane_.table_visible() && !pane_.table_cut_note().empty();
  const std::wstring caption =
      W(cut ? pane_.caption() + "  " + pane_.table_cut_note() : pane_.caption());
  if (caption != shown_caption_) {
    SetWindowTextW(caption_, caption.c_str());
    shown_caption_ = caption;
  }
  // The model may have switched its caption or table on or off since the last call, so the layout
  // is done again.
  Place(area_, visible_);
  RenderText();
  if (pane_.table_visible() && refresh_table_) refresh_table_();
  rendering_ = false;
}

void SlotView::RenderText() {
  const TextPane& pane = pane_.text_pane();
  if (!shown_valid_ || shown_ != pane.paragraphs()) {
    SendMessageW(text_, WM_SETREDRAW, FALSE, 0);
    // The rest of an unfinished fill belongs to the old text and must not be appended to the new
    // one.
    pending_.clear();
    pending_at_ = 0;
    if (Styled(pane.paragraphs())) {
      int points = 9;
      const std::wstring face = FaceOf(text_font_, &points);
      const std::string rtf = ParagraphsRtf(pane.paragraphs(), face, points);
      // The control recognises RTF by its opening characters. ParagraphsRtf escapes what is not
      // ASCII, so the code page does not affect the text.
      SETTEXTEX set{ST_DEFAULT, CP_ACP};
      SendMessageW(text_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                   reinterpret_cast<LPARAM>(rtf.c_str()));
    } else {
      // Plain text, in the pane's font without any colour or emphasis; a
      // long one goes in a part at a time.
      pending_ = ControlText(pane.paragraphs());
      // Fill messages of the previous text may still be queued; they carry the old number, and
      // FillMore passes over them.
      ++fill_;
      pending_at_ = PartEnd(pending_, 0, kFillPart);
      const std::wstring head = pending_.substr(0, pending_at_);
      // 1200 is the code page number of UTF-16.
      SETTEXTEX set{ST_DEFAULT, 1200};
      SendMessageW(text_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                   reinterpret_cast<LPARAM>(head.c_str()));
      CHARFORMAT2W format{};
      format.cbSize = sizeof(format);
      // Effects named in the mask but not in dwEffects are switched off, so bold or colour left by
      // an earlier styled text does not carry over.
      format.dwMask = CFM_COLOR | CFM_BACKCOLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
      format.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
      SendMessageW(text_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    }
    SendMessageW(text_, EM_SETSEL, 0, 0);
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
    SendMessageW(text_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(text_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
    shown_ = pane.paragraphs();
    shown_valid_ = true;
    // Matches the EM_SETSEL above; if the model's selection lies elsewhere, the comparison further
    // down finds the difference and applies it.
    shown_start_ = 0;
    shown_length_ = 0;
    edited_ = false;
    if (pending_at_ < pending_.size()) {
      PostMessageW(GetParent(text_), kFillMessage, static_cast<WPARAM>(slot_), fill_);
    } else {
      pending_.clear();
    }
  }
  if (shown_wrap_ != static_cast<int>(pane.word_wrap())) {
    // A null target device wraps at the window's edge; a line width of 1
    // turns wrapping off.
    SendMessageW(text_, EM_SETTARGETDEVICE, 0, pane.word_wrap() ? 0 : 1);
    shown_wrap_ = pane.word_wrap();
  }
  if (pane.selection_start() != shown_start_ || pane.selection_length() != shown_length_) {
    FinishFill();  // the selection may lie in a part not yet filled
    const std::string text = pane.Text();
    CHARRANGE range;
    // The model counts characters and the control UTF-16 units, so both ends are converted.
    range.cpMin = static_cast<LONG>(ControlPosition(text, pane.selection_start()));
    range.cpMax =
        static_cast<LONG>(ControlPosition(text, pane.selection_start() + pane.selection_length()));
    SendMessageW(text_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
    shown_start_ = pane.selection_start();
    shown_length_ = pane.selection_length();
  }
}

// Appends the next part at the end of the control and tells whether more is left. Selection and
// scroll position are saved and put back around it, so that a reader can go on while the text
// grows.
bool SlotView::AppendPending(size_t units) {
  if (pending_at_ >= pending_.size()) {
    pending_.clear();
    pending_at_ = 0;
    return false;
  }
  const size_t end = PartEnd(pending_, pending_at_, units);
  const std::wstring part = pending_.substr(pending_at_, end - pending_at_);
  pending_at_ = end;
  // FinishFill may call this from within Render, where the flag must stay true, so the earlier
  // value is restored instead of false.
  const bool was_rendering = rendering_;
  rendering_ = true;
  CHARRANGE selection{};
  SendMessageW(text_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  POINT scrolled{};
  SendMessageW(text_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  SendMessageW(text_, WM_SETREDRAW, FALSE, 0);
  GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
  const auto at = static_cast<LONG>(
      SendMessageW(text_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  CHARRANGE tail{at, at};
  SendMessageW(text_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&tail));
  // FALSE keeps the appended part out of the undo history, where it would look like typing.
  SendMessageW(text_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
  SendMessageW(text_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  SendMessageW(text_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  SendMessageW(text_, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(text_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  rendering_ = was_rendering;
  if (pending_at_ < pending_.size()) return true;
  pending_.clear();
  pending_at_ = 0;
  return false;
}

void SlotView::FillMore(LPARAM fill) {
  // Ends the chain when the text has been replaced since the message was posted, or FinishFill has
  // already put in the rest.
  if (fill != fill_ || pending_.empty()) return;
  // The window paints what waits to be painted first: a posted message
  // comes before painting, so a fill that posted its parts one after the
  // other would leave the window unpainted until its last part.
  RedrawWindow(GetAncestor(text_, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (AppendPending(kFillPart)) {
    PostMessageW(GetParent(text_), kFillMessage, static_cast<WPARAM>(slot_), fill_);
  }
}

void SlotView::FinishFill() {
  // PartEnd limits the request to what is left, so asking for the full size finishes the fill in
  // one call.
  if (!pending_.empty()) AppendPending(pending_.size());
}

void SlotView::Copy() {
  FinishFill();
  CHARRANGE range{};
  SendMessageW(text_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // With nothing selected, the clipboard keeps what it holds.
  if (range.cpMax <= range.cpMin) return;
  // Two units for each selected position and room for the terminator: a selection of 10 gets 22.
  // The resize below cuts the string at its actual end.
  std::wstring plain(static_cast<size_t>(range.cpMax - range.cpMin) * 2 + 2, L'\0');
  SendMessageW(text_, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(plain.data()));
  plain.resize(wcslen(plain.c_str()));
  // The clipboard's text ends lines with CR LF.
  std::wstring text;
  for (wchar_t c : plain) {
    // Line feeds are dropped and one is put after each carriage return, so a break ends as a
    // single CR LF whether or not it had its line feed.
    if (c == L'\n') continue;
    text += c;
    if (c == L'\r') text += L'\n';
  }
  std::string rtf;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, CollectStream};
  SendMessageW(text_, EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
  if (!OpenClipboard(text_)) return;
  EmptyClipboard();
  auto put = [](UINT format, const void* data, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return;
    memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory; only after a failure is it still
    // ours to free.
    if (SetClipboardData(format, memory) == nullptr) GlobalFree(memory);
  };
  put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  const LCID locale = kClipboardLocale;
  // Tells the system which locale to use when it converts between the clipboard's Unicode and ANSI
  // text.
  put(CF_LOCALE, &locale, sizeof(locale));
  put(RegisterClipboardFormatW(L"Rich Text Format"), rtf.c_str(), rtf.size() + 1);
  CloseClipboard();
}

void SlotView::OnTextChanged() {
  if (!rendering_) edited_ = true;
}

void SlotView::TakeFromControl() {
  // Streaming out a half-filled control would store a cut text in the model and lose the rest.
  FinishFill();
  TextPane& pane = pane_.text_pane();
  if (edited_) {
    std::string rtf;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, CollectStream};
    SendMessageW(text_, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    pane.SetParagraphs(ReadRtf(rtf, codepages_));
    // The control already shows this text; recording it keeps the next Render from laying it in
    // again and moving the caret to the start.
    shown_ = pane.paragraphs();
    shown_start_ = shown_length_ = 0;
    edited_ = false;
  }
  CHARRANGE range{};
  SendMessageW(text_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // Read after SetParagraphs, so that the positions are converted against the text the model holds
  // now.
  const std::string text = pane.Text();
  const size_t start = ModelPosition(text, static_cast<size_t>(std::max<LONG>(range.cpMin, 0)));
  const size_t end = ModelPosition(text, static_cast<size_t>(std::max<LONG>(range.cpMax, 0)));
  pane.Select(start, end > start ? end - start : 0);
  // Taken from the pane rather than from the values passed to Select, so that RenderText later
  // compares with what the model really kept.
  shown_start_ = pane.selection_start();
  shown_length_ = pane.selection_length();
}

}  // namespace kv::win
