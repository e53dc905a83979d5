// Wiring test of kvinta.exe's windows on the real Windows API (run under
// Wine): creates the main window as the program does, drives it with
// messages from a second thread as a user would (wizard, Start, Stop, the
// settings dialog, the events switch, saving, opening a result) and checks
// what the controls show. With --screenshots DIR it also saves a picture of
// each state as DIR/NN-name.bmp.
//
// Exit status 0 when every check passed.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/archive_browser.h"
#include "app/settings_form.h"
#include "app/window_commands.h"
#include "log/event_log.h"
#include "log/rtf_writer.h"
#include "platform/platform.h"
#include "platform/win32/fdi_expand.h"
#include "tests/support/cabinet_bytes.h"
#include "viewer/catalogue.h"
#include "viewer/comparison.h"
#include "viewer/viewer_model.h"
#include "window/archive_dialog.h"
#include "window/findings_pane.h"
#include "window/input_box.h"
#include "window/main_window.h"
#include "window/redaction_preview_dialog.h"
#include "window/save_result_dialog.h"
#include "window/settings_dialog.h"
#include "window/table_view.h"
#include "window/text.h"
#include "window/viewer_panes.h"
#include "window/wizard_dialog.h"

namespace kv::win {
namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// Waits until done() holds, at most seconds; true when it did.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::wstring TextOf(HWND window) {
  wchar_t buffer[4096] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000,
                      nullptr);
  return buffer;
}

std::wstring StatusText(HWND status, int part) {
  wchar_t buffer[512] = {};
  SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

bool ButtonShown(HWND toolbar, Command command) {
  return SendMessageW(toolbar, TB_ISBUTTONHIDDEN, CommandId(command), 0) == 0;
}

bool ButtonEnabled(HWND toolbar, Command command) {
  return SendMessageW(toolbar, TB_ISBUTTONENABLED, CommandId(command), 0) != 0;
}

bool MenuEnabled(HWND window, Command command) {
  return (GetMenuState(GetMenu(window), CommandId(command), MF_BYCOMMAND) & MF_GRAYED) == 0;
}

struct DialogSearch {
  std::wstring caption;
  HWND found = nullptr;
};

// EnumWindows' callback: a named stdcall function, which the 32-bit build
// needs (a lambda converts only to the default calling convention).
BOOL CALLBACK FindDialogStep(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<DialogSearch*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring(cls) != L"#32770") return TRUE;
  if (s->caption.empty() || TextOf(hwnd) == s->caption) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A top-level window of this process with the given caption (a dialog).
HWND FindDialog(const std::wstring& caption) {
  DialogSearch search{caption};
  EnumWindows(FindDialogStep, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(const std::wstring& caption, double seconds) {
  HWND dialog = nullptr;
  WaitFor([&] { return (dialog = FindDialog(caption)) != nullptr; }, seconds);
  return dialog;
}

void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Ticks or unticks a check box as a click does.
void ClickCheckBox(HWND dialog, int id) {
  HWND box = GetDlgItem(dialog, id);
  SendMessageW(box, BM_CLICK, 0, 0);
}

bool Checked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class Screenshots {
 public:
  explicit Screenshots(std::wstring folder) : folder_(std::move(folder)) {}

  // Saves what the screen shows inside the rectangle of window (and of a
  // dialog over it) as a 24-bit BMP.
  void Take(const char* name, HWND window, HWND dialog = nullptr) {
    if (folder_.empty()) return;
    // What the window has yet to paint is painted now; nothing else is
    // redrawn, so a stale part of the screen stays in the picture.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (dialog != nullptr) RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    RECT r;
    GetWindowRect(window, &r);
    if (dialog != nullptr) {
      RECT d;
      GetWindowRect(dialog, &d);
      UnionRect(&r, &r, &d);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file holds it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(height);
    wchar_t path[MAX_PATH];
    swprintf(path, MAX_PATH, L"%ls\\%02d-%hs.bmp", folder_.c_str(), ++count_, name);
    if (FILE* f = _wfopen(path, L"wb")) {
      fwrite(&file, sizeof(file), 1, f);
      fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f);
      fwrite(bits, 1, stride * static_cast<DWORD>(height), f);
      fclose(f);
    }
    DeleteObject(bitmap);
  }

 private:
  std::wstring folder_;
  int count_ = 0;
};

std::wstring TempPath() {
  wchar_t buffer[MAX_PATH];
  GetTempPathW(MAX_PATH, buffer);
  return buffer;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A value of Kvinta.ini as the file holds it (read directly: the profile
// functions of this process may hold an older copy of a file rewritten
// within the same second).
std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, got);
    fclose(f);
  }
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

std::wstring IniValue(const wchar_t* section, const wchar_t* key) {
  const std::string bytes = ReadBytes(TempPath() + L"Kvinta.ini");
  const std::string wanted_section = "[" + U8(section) + "]";
  const std::string wanted_key = U8(key) + "=";
  bool in_section = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      in_section = _stricmp(line.c_str(), wanted_section.c_str()) == 0;
    } else if (in_section && _strnicmp(line.c_str(), wanted_key.c_str(), wanted_key.size()) == 0) {
      return W(line.substr(wanted_key.size()));
    }
    start = end + 1;
  }
  return L"?";
}

// A control of the result region.
HWND Viewer(HWND main, int id) { return GetDlgItem(GetDlgItem(main, kViewerId), id); }

// Selects the catalogue node captioned caption, as a click does.
bool SelectNode(HWND tree, const std::wstring& caption) {
  std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
      wchar_t text[256] = {};
      TVITEMW tv{};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = text;
      tv.cchTextMax = 256;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      if (caption == text) return item;
      if (HTREEITEM found = find(TreeView_GetChild(tree, item))) return found;
    }
    return nullptr;
  };
  HTREEITEM item = find(TreeView_GetRoot(tree));
  if (item == nullptr) return false;
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return true;
}

// A picture of a part of the screen or of text drawn off-screen: colours
// as 0x00RRGGBB, row by row from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Copies width x height pixels at (x, y) of dc into a picture.
Picture PictureOf(HDC dc, int x, int y, int width, int height) {
  Picture picture;
  if (width <= 0 || height <= 0) return picture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
  GdiFlush();
  picture.width = width;
  picture.height = height;
  const auto* p = static_cast<const uint32_t*>(bits);
  picture.pixels.assign(p, p + static_cast<size_t>(width) * height);
  for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return picture;
}

// What the screen shows inside r (client coordinates of control), as the
// user sees it: nothing is painted or invalidated for the test, so a part
// the window left stale, or has yet to paint, shows so.
Picture ScreenPicture(HWND control, RECT r) {
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  HDC screen = GetDC(nullptr);
  Picture picture = PictureOf(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  return picture;
}

// text drawn off-screen with font and DrawText's format into a picture of
// width x height, dark on light.
Picture DrawnText(const std::wstring& text, HFONT font, int width, int height, UINT format) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  HGDIOBJ old_font = SelectObject(memory, font);
  RECT r{0, 0, width, height};
  FillRect(memory, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, RGB(0, 0, 0));
  DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
  Picture picture = PictureOf(memory, 0, 0, width, height);
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

// The ink of a picture: the box of the pixels that differ from its most
// common colour (the paper), and which pixels of that box they are.
struct Ink {
  uint32_t paper = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<bool> mask;
  size_t count = 0;
};

Ink InkOf(const Picture& picture) {
  Ink ink;
  std::vector<std::pair<uint32_t, size_t>> counts;
  for (uint32_t pixel : picture.pixels) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == pixel; });
    if (it == counts.end()) {
      counts.emplace_back(pixel, 1);
    } else {
      ++it->second;
    }
  }
  if (counts.empty()) return ink;
  ink.paper = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                return a.second < b.second;
              })->first;
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == ink.paper) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return ink;
  ink.left = left;
  ink.top = top;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const bool on = picture.pixels[static_cast<size_t>(y) * picture.width + x] != ink.paper;
      ink.mask.push_back(on);
      ink.count += on;
    }
  }
  return ink;
}

std::string BoxText(const Ink& ink) {
  return std::to_string(ink.width) + "x" + std::to_string(ink.height) + " at " +
         std::to_string(ink.left) + "," + std::to_string(ink.top);
}

// Empty when shown carries the same ink as drawn, placed the same (within
// slack pixels); otherwise what differs.
std::string SameInk(const Picture& shown_picture, const Picture& drawn_picture, int slack) {
  const Ink shown = InkOf(shown_picture);
  const Ink drawn = InkOf(drawn_picture);
  if (drawn.count == 0) return "nothing to draw";
  if (shown.count == 0) return "blank (expected ink " + BoxText(drawn) + ")";
  // A pixel more or less at an edge is the renderer's rounding.
  if (std::abs(shown.width - drawn.width) > 1 || std::abs(shown.height - drawn.height) > 1 ||
      std::abs(shown.left - drawn.left) > slack || std::abs(shown.top - drawn.top) > slack) {
    return "ink " + BoxText(shown) + ", expected " + BoxText(drawn);
  }
  // The masks laid over each other at their top left corners.
  size_t differing = 0;
  for (int y = 0; y < std::max(shown.height, drawn.height); ++y) {
    for (int x = 0; x < std::max(shown.width, drawn.width); ++x) {
      auto at = [&](const Ink& ink) {
        return x < ink.width && y < ink.height && ink.mask[static_cast<size_t>(y) * ink.width + x];
      };
      differing += at(shown) != at(drawn);
    }
  }
  if (differing * 20 > drawn.count) {
    return std::to_string(differing) + " of " + std::to_string(drawn.count) + " ink pixels differ";
  }
  return "";
}

uint32_t Rgb(COLORREF color) {
  return (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

// Empty when the caption strip shows its whole text as the control draws it
// (centred, in its font) on the caption colour; otherwise what is wrong.
std::string StripPainted(HWND strip) {
  if (!IsWindowVisible(strip)) return "hidden";
  RECT r;
  GetClientRect(strip, &r);
  const Picture shown = ScreenPicture(strip, r);
  if (InkOf(shown).paper != Rgb(GetSysColor(COLOR_ACTIVECAPTION))) {
    return "its paper is not the caption colour";
  }
  auto font = reinterpret_cast<HFONT>(SendMessageW(strip, WM_GETFONT, 0, 0));
  const Picture drawn =
      DrawnText(TextOf(strip), font, r.right, r.bottom, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  return SameInk(shown, drawn, 1);
}

// Empty when the text pane shows the first words of its first visible line
// at its top left, as its font draws them: nothing of them scrolled away or
// cut off, nothing else in their place.
std::string PaneStartPainted(HWND edit) {
  if (!IsWindowVisible(edit)) return "hidden";
  wchar_t buffer[2048] = {};
  buffer[0] = 2047;
  const auto first = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  const auto got = SendMessageW(edit, EM_GETLINE, first, reinterpret_cast<LPARAM>(buffer));
  std::wstring line(buffer, static_cast<size_t>(std::max<LRESULT>(got, 0)));
  line = line.substr(0, line.find_first_of(L"\r\n\t"));
  CHARFORMAT2W format{};
  format.cbSize = sizeof(format);
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  HDC screen = GetDC(nullptr);
  LOGFONTW face{};
  face.lfHeight = -MulDiv(format.yHeight, GetDeviceCaps(screen, LOGPIXELSY), 1440);
  face.lfWeight = (format.dwEffects & CFE_BOLD) != 0 ? FW_BOLD : FW_NORMAL;
  face.lfCharSet = format.bCharSet;
  wcsncpy(face.lfFaceName, format.szFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&face);
  RECT area{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  // The longest run of whole words from the line's start that fits.
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  std::wstring words;
  SIZE extent{};
  for (size_t end = 0; end != std::wstring::npos && end < line.size();) {
    end = line.find(L' ', end + 1);
    const std::wstring part = line.substr(0, end);
    SIZE size{};
    GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
    if (size.cx > area.right - area.left - 8) break;
    words = part;
    extent = size;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  std::string wrong;
  if (words.find_first_not_of(L' ') == std::wstring::npos) {
    wrong = "no words at the start of its first line";
  } else {
    const int width = extent.cx + 2, height = metrics.tmHeight;
    const Picture shown =
        ScreenPicture(edit, {area.left, area.top, area.left + width, area.top + height});
    const Picture drawn = DrawnText(words, font, width, height, DT_LEFT | DT_TOP | DT_SINGLELINE);
    wrong = SameInk(shown, drawn, 1);
    if (!wrong.empty()) wrong = "\"" + U8(words) + "\": " + wrong;
  }
  DeleteObject(font);
  return wrong;
}

// Empty when the tree's first rows show their captions as its font draws
// them.
std::string TreeRowsPainted(HWND tree, int rows) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(tree, WM_GETFONT, 0, 0));
  HTREEITEM item = TreeView_GetFirstVisible(tree);
  for (int i = 0; i < rows && item != nullptr; ++i, item = TreeView_GetNextVisible(tree, item)) {
    wchar_t text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    RECT r{};
    TreeView_GetItemRect(tree, item, &r, TRUE);
    // Inside the label's box, clear of a focus frame on its edge, and as
    // far as the tree shows it.
    InflateRect(&r, -1, -1);
    RECT client{};
    GetClientRect(tree, &client);
    const int visible = std::min(r.right, client.right - 1) - r.left;
    Picture drawn = DrawnText(text, font, r.right - r.left, r.bottom - r.top,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (visible <= 0) break;
    if (visible < drawn.width) {
      Picture cut{visible, drawn.height, {}};
      for (int y = 0; y < drawn.height; ++y) {
        const auto row = drawn.pixels.begin() + static_cast<ptrdiff_t>(y) * drawn.width;
        cut.pixels.insert(cut.pixels.end(), row, row + visible);
      }
      drawn = cut;
    }
    r.right = r.left + visible;
    const Picture shown = ScreenPicture(tree, r);
    const std::string wrong = SameInk(shown, drawn, 2);
    if (!wrong.empty()) return "row " + std::to_string(i + 1) + " \"" + U8(text) + "\": " + wrong;
  }
  return "";
}

// Empty when the result region shows what its controls hold: the tree's
// first rows, and for each slot in view its caption strip and the start of
// its text pane.
std::string ResultRegionPainted(HWND main) {
  std::string wrong;
  auto add = [&](const std::string& what, const std::string& found) {
    if (!found.empty()) wrong += (wrong.empty() ? "" : "; ") + what + ": " + found;
  };
  add("tree", TreeRowsPainted(Viewer(main, kCatalogueTreeId), 3));
  for (const auto& [caption, text] :
       {std::pair{kSlot1CaptionId, kSlot1TextId}, std::pair{kSlot2CaptionId, kSlot2TextId}}) {
    const std::string slot = caption == kSlot1CaptionId ? "slot 1" : "slot 2";
    if (IsWindowVisible(Viewer(main, caption))) {
      add(slot + " strip", StripPainted(Viewer(main, caption)));
    }
    if (IsWindowVisible(Viewer(main, text))) {
      add(slot + " pane", PaneStartPainted(Viewer(main, text)));
    }
  }
  return wrong;
}

// Checks that the result region is painted as its controls say, within
// the few seconds a window takes to paint once its work is done.
void CheckResultRegionPainted(HWND main, const std::string& what) {
  std::string wrong;
  WaitFor([&] { return (wrong = ResultRegionPainted(main)).empty(); }, 3);
  Check(wrong.empty(), what + (wrong.empty() ? "" : " (" + wrong + ")"));
}
// Presses keys together on the keyboard, in order, and lets them go in
// the reverse order, through the system's input.
void PressKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    input.push_back(down);
  }
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// The items of the popup menu that shows now, closed again through owner.
std::vector<std::wstring> TakePopupMenu(HWND owner) {
  HWND popup = nullptr;
  WaitFor(
      [&] {
        popup = FindWindowW(L"#32768", nullptr);
        return popup != nullptr && IsWindowVisible(popup);
      },
      10);
  std::vector<std::wstring> items;
  if (popup == nullptr) return items;
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t item[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), item, 128, MF_BYPOSITION);
    items.push_back(item);
  }
  PostMessageW(owner, WM_CANCELMODE, 0, 0);
  WaitFor([&] { return !IsWindowVisible(popup); }, 10);
  return items;
}

// Answers the common file dialog that command opens with path.
void AnswerFileDialog(HWND main, Command command, const std::wstring& path) {
  PostMessageW(main, WM_COMMAND, CommandId(command), 0);
  HWND dialog = WaitForDialog(L"", 60);
  Check(dialog != nullptr, "the command asks for a file name");
  if (dialog == nullptr) return;
  // The file name field of the common dialog (edt1, or its combo box).
  HWND name = GetDlgItem(dialog, 0x480);
  if (name == nullptr) name = GetDlgItem(dialog, 0x47C);
  SetWindowTextW(name, path.c_str());
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// "Сохранить информацию..." into path, answering the save dialog.
void SaveResultAs(HWND main, const std::wstring& path) {
  AnswerFileDialog(main, Command::kSaveResult, path);
  // Done once the cabinet, copied to path, has left the workspace.
  Check(
      WaitFor([&] { return FileExists(path) && !FileExists(TempPath() + L"KV_Temp\\Kvinta.CAB"); },
              120),
      "the .kv file is written");
  // The command has returned (the window answers again, its files tidied
  // away) before anything looks at the workspace.
  WaitFor([&] { return ButtonEnabled(GetDlgItem(main, kToolBarId), Command::kSaveResult); }, 60);
}

// Runs window's message loop on this thread while driver runs on another.
void RunWindow(MainWindow& window, const std::function<void(HWND)>& driver) {
  std::thread thread([&] { driver(window.hwnd()); });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window.TranslateAccelerator(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  thread.join();
}

// First start without arguments: the wizard, a run stopped by Stop, the
// settings dialog and its interlocks, the events switch, saving.
void FirstSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file) {
  MainWindow window(platform, {});
  Check(window.Create(SW_SHOWNORMAL), "the main window is created");
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    HWND status = GetDlgItem(main, kStatusBarId);

    // The wizard, with the first choice selected.
    HWND wizard = WaitForDialog(L"Внимание!", 30);
    Check(wizard != nullptr, "the start wizard opens at the first activation");
    if (wizard == nullptr) {
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    Check(Checked(wizard, kWizardFirstChoice), "the wizard's first choice is selected");
    Check(TextOf(GetDlgItem(wizard, kWizardFirstChoice)) ==
              L"Сбор информации о системе и установленном ПО ЗЕЛВАНТ",
          "the wizard's first choice reads as written");
    Check(TextOf(GetDlgItem(wizard, IDOK)) == L"Далее", "the wizard's button \"Далее\"");
    Check(!ButtonEnabled(toolbar, Command::kSaveResult) && !MenuEnabled(main, Command::kSaveResult),
          "\"Сохранить информацию...\" is disabled before a result exists");
    shots.Take("wizard", main, wizard);

    // "Далее": a run of the variant "system and products" starts.
    Click(wizard, IDOK);
    Check(WaitFor([&] { return ButtonShown(toolbar, Command::kStop); }, 30),
          "Stop is shown while the run is active");
    Check(!ButtonShown(toolbar, Command::kStart), "Start is hidden while the run is active");
    Check(!ButtonEnabled(toolbar, Command::kSettings) && !MenuEnabled(main, Command::kSettings),
          "the settings command is disabled during a run");
    Check(IsWindowVisible(GetDlgItem(main, kProgressBarId)) &&
              !IsWindowVisible(Viewer(main, kCatalogueTreeId)),
          "the progress region replaces the result region during a run");
    Check(StatusText(status, 0).find(L"События <") != std::wstring::npos,
          "the run opens the events pane");
    Check(WaitFor([&] { return TextOf(GetDlgItem(main, kPercentId)) == L"4%"; }, 60),
          "the progress shows 4% once the start stage is done");
    Check(WaitFor(
              [&] {
                return TextOf(GetDlgItem(main, kSummaryId)).find(L"Тип: \"Основной") !=
                       std::wstring::npos;
              },
              30),
          "the run summary names the variant \"Основной\"");
    {
      std::string wrong;
      WaitFor([&] { return (wrong = PaneStartPainted(GetDlgItem(main, kSummaryId))).empty(); }, 3);
      Check(wrong.empty(), "the run summary is painted from its first line" +
                               (wrong.empty() ? "" : " (" + wrong + ")"));
    }
    shots.Take("running", main);

    // A double click on the progress bar itself: debug mode, the event log
    // with the copy buffer below it instead of the run summary.
    for (int i = 0; i < 2; ++i) {
      PostMessageW(GetDlgItem(main, kProgressBarId), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
      PostMessageW(GetDlgItem(main, kProgressBarId), WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    }
    HWND copy_buffer = GetDlgItem(main, kCopyBufferId);
    Check(WaitFor(
              [&] {
                return IsWindowVisible(GetDlgItem(main, kEventLogId)) &&
                       IsWindowVisible(copy_buffer) &&
                       !IsWindowVisible(GetDlgItem(main, kSummaryId));
              },
              10),
          "a double click on the progress bar shows the event log and the copy buffer");
    Check(ButtonShown(toolbar, Command::kShowLog) && ButtonShown(toolbar, Command::kSaveLog),
          "debug mode shows \"Показать лог\" and \"Сохранить лог\"");
    shots.Take("debug", main);

    // Stop: the run ends at its next check point.
    SendMessageW(main, WM_COMMAND, CommandId(Command::kStop), 0);
    // Start comes back at once, greyed until the interrupted collector has
    // returned and the run has ended.
    Check(WaitFor(
              [&] {
                return ButtonShown(toolbar, Command::kStart) &&
                       ButtonEnabled(toolbar, Command::kStart);
              },
              600),
          "after Stop the run ends and Start is shown again");
    Check(!ButtonShown(toolbar, Command::kStop), "Stop is hidden after the run");
    Check(TextOf(GetDlgItem(main, kSummaryId)).find(L"СТОП") != std::wstring::npos,
          "the run summary holds the СТОП line");
    Check(ButtonEnabled(toolbar, Command::kSaveResult) && MenuEnabled(main, Command::kSaveResult),
          "\"Сохранить информацию...\" is enabled after the run");
    Check(IsWindowVisible(Viewer(main, kCatalogueTreeId)) &&
              !IsWindowVisible(GetDlgItem(main, kProgressBarId)),
          "the result region is back after the run");
    {
      // The pane shows its text from the top-left: nothing of the first
      // line or of the lines' left edge is scrolled away.
      HWND pane = Viewer(main, kSlot1TextId);
      POINT scrolled{-1, -1};
      SendMessageW(pane, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
      POINTL first{-1, -1};
      SendMessageW(pane, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
      const auto line = SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0);
      Check(line == 0 && scrolled.x == 0 && scrolled.y == 0 && first.x >= 0 && first.y >= 0,
            "after the run the result pane shows its first line and left edge (first line " +
                std::to_string(line) + ", scrolled " + std::to_string(scrolled.x) + "," +
                std::to_string(scrolled.y) + ", first character at " + std::to_string(first.x) +
                "," + std::to_string(first.y) + ")");
    }
    CheckResultRegionPainted(main, "after the run the screen shows the tree and the pane's start");
    Check(FileExists(TempPath() + L"KV_Temp\\Kvinta!.txt"), "Stop saved Kvinta!.txt");
    Check(StatusText(status, 2).rfind(L"СТОП ", 0) == 0,
          "status bar panel 2 tells of the stop, not of the interrupted collector");
    Check(!TextOf(copy_buffer).empty(),
          "the copy buffer's pane showed what the collectors assembled");
    Check(IsWindowVisible(GetDlgItem(main, kSummaryId)) && !IsWindowVisible(copy_buffer) &&
              !ButtonShown(toolbar, Command::kShowLog),
          "the end of the run leaves debug mode: the run summary is in view");

    // The events switch on the status bar.
    NMHDR click{status, static_cast<UINT_PTR>(kStatusBarId), static_cast<UINT>(NM_CLICK)};
    SendMessageW(main, WM_NOTIFY, kStatusBarId, reinterpret_cast<LPARAM>(&click));
    Check(StatusText(status, 0) == L" События >" && !IsWindowVisible(GetDlgItem(main, kSummaryId)),
          "a click on the status bar hides the events pane");
    SendMessageW(main, WM_COMMAND, CommandId(Command::kToggleEvents), 0);
    Check(StatusText(status, 0).find(L" События <") != std::wstring::npos &&
              IsWindowVisible(GetDlgItem(main, kSummaryId)),
          "the tool bar's events button shows it again");
    // Minimized and restored: the events pane, sized to nothing meanwhile,
    // is painted again.
    ShowWindow(main, SW_MINIMIZE);
    ShowWindow(main, SW_RESTORE);
    {
      std::string wrong;
      WaitFor([&] { return (wrong = PaneStartPainted(GetDlgItem(main, kSummaryId))).empty(); }, 3);
      Check(wrong.empty(), "the events pane is painted again after the window was minimized" +
                               (wrong.empty() ? "" : " (" + wrong + ")"));
    }
    Check(SelectNode(Viewer(main, kCatalogueTreeId), L"События") &&
              TextOf(Viewer(main, kSlot1TextId)).find(L"СТОП") != std::wstring::npos,
          "the catalogue node \"События\" shows the run summary");
    CheckResultRegionPainted(main,
                             "the result region is painted as the picture \"result\" shows it");
    shots.Take("result", main);

    // The settings dialog: interlocks and the written file.
    PostMessageW(main, WM_COMMAND, CommandId(Command::kSettings), 0);
    HWND settings = WaitForDialog(L"Параметры Kvinta!", 20);
    Check(settings != nullptr, "\"Параметры\" opens the settings dialog");
    if (settings != nullptr) {
      auto box = [](Option o) { return kSettingsOptionBase + static_cast<int>(o); };
      Check(Checked(settings, box(Option::kPelgrin)),
            "the variant ticked every product before the run");
      ClickCheckBox(settings, box(Option::kLibs));
      Check(Checked(settings, box(Option::kVelmar)) && Checked(settings, box(Option::kLibs)),
            "ticking the CAD libraries ticks the CAD product");
      ClickCheckBox(settings, box(Option::kVelmar));
      Check(!Checked(settings, box(Option::kVelmar)) && !Checked(settings, box(Option::kLibs)),
            "unticking the CAD product unticks the libraries");
      ClickCheckBox(settings, box(Option::kAll));
      Check(Checked(settings, box(Option::kVelmar)) && Checked(settings, box(Option::kLibs)) &&
                Checked(settings, box(Option::kMd5)),
            "\"Выбрать все ПО\" ticks every product");
      ClickCheckBox(settings, box(Option::kAll));
      Check(!Checked(settings, box(Option::kOstrand)), "unticking it unticks them");
      ClickCheckBox(settings, box(Option::kOstrand));
      ClickCheckBox(settings, box(Option::kMd5_3));
      Check(Checked(settings, box(Option::kMd5_3)) && !Checked(settings, box(Option::kMd5_2)),
            "one comparison radio button at a time");
      Check(!IsWindowVisible(GetDlgItem(settings, kSettingsDebugBox)),
            "the debug check box is hidden");
      shots.Take("settings", main, settings);
      Click(settings, IDOK);
      Check(WaitFor([&] { return FindDialog(L"Параметры Kvinta!") == nullptr; }, 10),
            "OK closes the settings dialog");
      Check(WaitFor(
                [&] {
                  return IniValue(L"Zelvant", L"VELMAR") == L"0" &&
                         IniValue(L"Zelvant", L"Ostrand") == L"1" &&
                         IniValue(L"Comparison", L"md5_3") == L"1" &&
                         IniValue(L"Comparison", L"md5_2") == L"0";
                },
                10),
            "closing the dialog writes Kvinta.ini as the dialog shows");
    }

    // "Сохранить информацию...": the save dialog gets a file name.
    SaveResultAs(main, kv_file);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  Check(!FileExists(TempPath() + L"KV_Temp"), "closing the program deletes the workspace");
}

// Rewrites the workspace file name (ANSI text) through edit.
void RewriteWorkspaceText(const std::wstring& name,
                          const std::function<void(std::wstring&)>& edit) {
  const std::wstring path = TempPath() + L"KV_Temp\\" + name;
  std::string bytes = ReadBytes(path);
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                                      static_cast<int>(bytes.size()), text.data(),
                                                      static_cast<int>(text.size()))));
  edit(text);
  bytes.assign(text.size() * 2, '\0');
  bytes.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr)));
  WriteBytes(path, bytes);
}

// Second start with the saved file as argument: no wizard, the result is
// opened into slot 1. The result of "another computer" is then made from
// it: the software report names another computer and has a line more.
void SecondSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file,
                   const std::wstring& second_file) {
  MainWindowOptions options;
  options.files.push_back(U8(kv_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created again");
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60),
          "opening the file enables \"Сохранить информацию...\"");
    Check(FindDialog(L"Внимание!") == nullptr, "no wizard with a file argument");
    Check(WaitFor([&] { return FileExists(TempPath() + L"KV_Temp\\Kvinta!.txt"); }, 30),
          "the result's files are back in the workspace");
    CheckResultRegionPainted(main,
                             "an opened result shows its tree, caption strip and pane's start");
    shots.Take("opened", main);
    // The hot key's screen capture, pressed on the keyboard (the system
    // gives the program's registered hot key): a JPEG in the workspace and
    // its line in the list.
    PressKeys({VK_MENU, VK_SHIFT, VK_F9});
    bool jpeg = false;
    WaitFor(
        [&] {
          WIN32_FIND_DATAW found{};
          HANDLE search = FindFirstFileW((TempPath() + L"KV_Temp\\Screen_*.jpg").c_str(), &found);
          if (search == INVALID_HANDLE_VALUE) return false;
          FindClose(search);
          jpeg = found.nFileSizeLow > 1000;
          return jpeg && FileExists(TempPath() + L"KV_Temp\\Kvinta_Screenshots.csv");
        },
        20);
    Check(jpeg, "Alt+Shift+F9 saves a JPEG of the screen into the workspace");
    Check(FileExists(TempPath() + L"KV_Temp\\Kvinta_Screenshots.csv"),
          "the screenshot is listed in Kvinta_Screenshots.csv");
    Check(IsWindowVisible(main) != 0, "the window is shown again after the capture");
    RewriteWorkspaceText(L"software.txt", [](std::wstring& text) {
      const size_t at = text.find(L"Имя компьютера: VM");
      if (at != std::wstring::npos) text.insert(at + 18, L"-SECOND");
      text += L"\r\nДобавлено на втором компьютере\r\n";
    });
    SaveResultAs(main, second_file);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
}

// The text the list control shows in a cell (asked through the control, so
// owner-data rows come from the model as the screen gets them).
std::wstring ItemText(HWND list, int item, int column) {
  wchar_t buffer[512] = {};
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = buffer;
  lv.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
  return buffer;
}

std::wstring HeaderText(HWND list, int column) {
  wchar_t buffer[256] = {};
  LVCOLUMNW lv{};
  lv.mask = LVCF_TEXT;
  lv.pszText = buffer;
  lv.cchTextMax = 256;
  SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&lv));
  return buffer;
}

// The first cells of the list's rows, top to bottom.
std::vector<std::wstring> FirstCells(HWND list) {
  std::vector<std::wstring> cells;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) cells.push_back(ItemText(list, i, 0));
  return cells;
}

int FocusedItem(HWND list) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void SelectItems(HWND list, int first, int last) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (int i = first; i <= last; ++i) {
    state.state = LVIS_SELECTED | (i == first ? LVIS_FOCUSED : 0);
    SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
  }
}

// A click of the left button on the header cell of column.
void ClickHeader(HWND list, int column) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  RECT r{};
  SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(header, WM_LBUTTONUP, 0, at);
}

// Answers the input box titled title with answer (OK).
bool AnswerInputBox(const std::wstring& title, const std::wstring& answer) {
  HWND box = WaitForDialog(title, 10);
  if (box == nullptr) return false;
  SetWindowTextW(GetDlgItem(box, kInputBoxEdit), answer.c_str());
  Click(box, IDOK);
  return WaitFor([&] { return FindDialog(title) == nullptr; }, 10);
}

// The text of the message box captioned caption, closed with OK.
std::wstring TakeMessage(const std::wstring& caption) {
  HWND box = WaitForDialog(caption, 10);
  if (box == nullptr) return L"";
  std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));  // the message's static control
  Click(box, IDOK);
  WaitFor([&] { return FindDialog(caption) == nullptr; }, 10);
  return text;
}

std::wstring ClipboardText(LCID* locale) {
  std::wstring text;
  *locale = 0;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  if (HANDLE data = GetClipboardData(CF_LOCALE)) {
    *locale = *static_cast<const LCID*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// Whether the screen shows a pixel of exactly color inside r (client
// coordinates of window).
bool ScreenHasColor(HWND window, RECT r, COLORREF color) {
  HDC dc = GetDC(window);
  bool found = false;
  for (int y = r.top; y < r.bottom && !found; ++y) {
    for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == color;
  }
  ReleaseDC(window, dc);
  return found;
}

RECT CellRect(HWND list, int item, int column) {
  RECT r{};
  r.top = column;
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  return r;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The table view on its own, in a plain window: rows from the model,
// the automatic order, header clicks, the colours, search, copy.
void TableSession(Platform& platform, Screenshots& shots) {
  TableModel model;
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\n";
  const char* names[] = {"Setup.EXE", "readme",    "Lib.Dll",    "kvinta.ini", "viewer.ocx",
                         "zeta.dll",  "alpha.exe", "Журнал.txt", "beta.INI",   "gamma.dat"};
  int size = 10;
  for (const char* name : names) {
    text += std::string(name) + "\t" + std::to_string(size) +
            "\t01.02.2024 10:00\t\t00\tC:\\Program Files\\Zelvant\\Bin\\\n";
    size = size * 7 % 1000 + 3;
  }
  model.LoadText(text);
  bool header_sorts = false;
  std::string search_text;
  WindowPrompts prompts;
  TableViewSetup setup;
  setup.slot = 1;
  setup.options = [&] {
    TableOptions options;
    options.not_sort = !header_sorts;
    return options;
  };
  setup.search_text = &search_text;
  TableView view(platform, model, prompts, setup);
  model.FitAllColumns(view);  // before the view exists: measured in the default font
  model.SortByFirstColumn(platform.text);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"KvintaTableHost";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Kvinta! — таблица", WS_OVERLAPPEDWINDOW, 40,
                              40, 760, 330, nullptr, nullptr, wc.hInstance, nullptr);
  prompts.SetOwner(host);
  Check(view.Create(host, 50), "the table view is created");
  RECT client;
  GetClientRect(host, &client);
  SetWindowPos(view.hwnd(), nullptr, 0, 0, client.right, client.bottom,
               SWP_NOZORDER | SWP_SHOWWINDOW);
  model.FitAllColumns(view);
  view.Refresh();
  ShowWindow(host, SW_SHOWNORMAL);
  SetFocus(view.list());

  const DWORD ui_thread = GetCurrentThreadId();
  std::thread driver([&] {
    HWND list = view.list();
    Check(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 10 &&
              HeaderText(list, 0) == L"Имя файла:" && HeaderText(list, 5) == L"Путь:",
          "the header row heads the columns and every data row is listed");
    const std::vector<std::wstring> sorted = {
        L"alpha.exe", L"beta.INI",  L"gamma.dat",  L"kvinta.ini", L"Lib.Dll",
        L"readme",    L"Setup.EXE", L"viewer.ocx", L"zeta.dll",   L"Журнал.txt"};
    Check(FirstCells(list) == sorted, "the rows show in the first column's order, case ignored");
    Check(ItemText(list, 0, 3) == L" ", "an empty field shows as a cell of one blank");

    // The header click: nothing while the setting forbids it, then the sizes
    // as numbers.
    ClickHeader(list, 1);
    Check(FirstCells(list) == sorted, "a header click changes nothing while sorting is off");
    header_sorts = true;
    ClickHeader(list, 1);
    bool ascending = true;
    for (int i = 0; i + 1 < 10; ++i) {
      ascending =
          ascending && std::stoi(ItemText(list, i, 1)) <= std::stoi(ItemText(list, i + 1, 1));
    }
    Check(ascending && FirstCells(list) != sorted, "a header click sorts the sizes as numbers");
    PostMessageW(view.hwnd(), WM_COMMAND,
                 kTableCommandBase + static_cast<int>(TableCommand::kSortFirstColumn), 0);
    Check(WaitFor([&] { return FirstCells(list) == sorted; }, 10),
          "\"Сортировать первый столбец\" restores the first column's order");

    // The colours: the zebra tint on even rows of the model (odd items, the
    // header being row 0), the extensions' colours on cells.
    SelectItems(list, 9, 9);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT odd = CellRect(list, 1, 2), even = CellRect(list, 2, 2);
    Check(WaitFor(
              [&] {
                return ScreenHasColor(list, odd, RGB(239, 239, 239)) &&
                       !ScreenHasColor(list, even, RGB(239, 239, 239));
              },
              10),
          "every second row is tinted (239, 239, 239)");
    Check(ScreenHasColor(list, CellRect(list, 6, 0), RGB(255, 0, 0)) &&
              ScreenHasColor(list, CellRect(list, 4, 0), RGB(0, 128, 0)) &&
              ScreenHasColor(list, CellRect(list, 3, 0), RGB(0, 0, 255)) &&
              ScreenHasColor(list, CellRect(list, 7, 0), RGB(128, 0, 0)),
          "file names are drawn in their extension's colour");
    Check(!ScreenHasColor(list, CellRect(list, 5, 0), RGB(255, 0, 0)) &&
              !ScreenHasColor(list, CellRect(list, 5, 0), RGB(0, 128, 0)),
          "a name without a coloured extension keeps the standard colour");
    Check(ScreenHasColor(list, CellRect(list, 9, 1), GetSysColor(COLOR_HIGHLIGHT)),
          "the selected row shows the selection's colour");
    shots.Take("table-view", host);

    // "Поиск": the input box, the match becomes the current row.
    SelectItems(list, 0, 0);
    PostMessageW(view.hwnd(), WM_COMMAND, kTableCommandBase + static_cast<int>(TableCommand::kFind),
                 0);
    Check(AnswerInputBox(L"Поиск в таблице", L"DLL"), "\"Поиск\" asks in \"Поиск в таблице\"");
    Check(WaitFor([&] { return FocusedItem(list) == 4; }, 10) && search_text == "DLL",
          "the first match (Lib.Dll) becomes the current row");
    // F3 on the list: "Продолжить поиск" without asking.
    PostMessageW(list, WM_KEYDOWN, VK_F3, 0);
    Check(WaitFor([&] { return FocusedItem(list) == 8; }, 10), "F3 goes on to zeta.dll");
    PostMessageW(list, WM_KEYDOWN, VK_F3, 0);
    Check(TakeMessage(L"Kvinta!") == L"\"DLL\" не найдено" && FocusedItem(list) == 8,
          "past the last match: the not-found message, the current row stays");

    // "Копировать строку": two rows, tab-separated, each ended by CR LF.
    SelectItems(list, 3, 4);
    PostMessageW(view.hwnd(), WM_COMMAND,
                 kTableCommandBase + static_cast<int>(TableCommand::kCopyRow), 0);
    const std::wstring expected =
        L"kvinta.ini\t" + ItemText(list, 3, 1) +
        L"\t01.02.2024 10:00\t \t00\tC:\\Program Files\\Zelvant\\Bin\\\r\n" + L"Lib.Dll\t" +
        ItemText(list, 4, 1) + L"\t01.02.2024 10:00\t \t00\tC:\\Program Files\\Zelvant\\Bin\\\r\n";
    LCID locale = 0;
    Check(WaitFor([&] { return ClipboardText(&locale) == expected; }, 10) && locale == 1049,
          "\"Копировать строку\" puts the selected rows on the clipboard with the Russian locale");

    // A column dragged to the front: the table's columns follow the order
    // the list shows, so copying and searching go by it.
    int order[kTableColumns] = {5, 0, 1, 2, 3, 4};
    SendMessageW(list, LVM_SETCOLUMNORDERARRAY, kTableColumns, reinterpret_cast<LPARAM>(order));
    NMHDR drop{reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), 0,
               static_cast<UINT>(HDN_ENDDRAG)};
    SendMessageW(view.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drop));
    Check(WaitFor([&] { return HeaderText(list, 0) == L"Путь:"; }, 10) &&
              HeaderText(list, 1) == L"Имя файла:" &&
              ItemText(list, 3, 0) == L"C:\\Program Files\\Zelvant\\Bin\\" &&
              ItemText(list, 3, 1) == L"kvinta.ini",
          "a column dragged to the front moves the table's column there");

    // The context menu: the table's commands in order, with their keys.
    PostMessageW(view.hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(200, 250));
    const std::vector<std::wstring> items = TakePopupMenu(view.hwnd());
    const std::vector<std::wstring> menu_items = {L"Копировать строку\tCtrl+C",
                                                  L"",
                                                  L"Сортировать первый столбец",
                                                  L"",
                                                  L"Автоподбор, первый столбец",
                                                  L"Автоподбор, таблица",
                                                  L"",
                                                  L"Поиск\tCtrl+F",
                                                  L"Продолжить поиск\tF3"};
    Check(items == menu_items, "the context menu lists the table's commands");

    PostThreadMessageW(ui_thread, WM_QUIT, 0, 0);
  });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  driver.join();

  // A 100 000-row table: the owner-data control holds only the count and
  // asks for the rows it shows.
  std::string big = "Имя файла:\tБайт:\n";
  for (int i = 0; i < 100000; ++i) {
    big += "file" + std::to_string(i) + ".dll\t" + std::to_string(i) + "\n";
  }
  model.LoadText(big);
  view.Refresh();
  Check(SendMessageW(view.list(), LVM_GETITEMCOUNT, 0, 0) == 100000 &&
            ItemText(view.list(), 99999, 0) == L"file99999.dll",
        "a 100 000-row table is listed whole");
  DestroyWindow(host);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A CAD program folder's file inventory as the collection writes it: ANSI,
// CR LF, six tab-separated fields, the version field blank where a file has
// none. Listed out of order, so the automatic sort shows. Variant 0 has no
// digests ("00"); variant 1 has them; variant 2 is variant 1 as a second
// computer has it: two files missing, one added, two changed in size and
// digest, one only in its digest, one only in its version, one only in
// date, one in another folder.
std::string CadInventory(int variant = 0) {
  struct Row {
    const char* name;
    const char* size;
    const char* version;
  };
  const Row rows[] = {
      {"VELMAR.Exe", "18874368", "21.0.3.1187"},
      {"v3dKernel.dll", "42205184", "21.0.3.1187"},
      {"VELMAR.ini", "2214", ""},
      {"vRender.dll", "9437184", "21.0.3.1187"},
      {"Справка.chm", "6291456", ""},
      {"vSketch.ocx", "1146880", "21.0.1.402"},
      {"VELMAR.log", "88412", ""},
      {"vImport.dll", "3407872", "21.0.3.1187"},
      {"vTools.ini", "934", ""},
      {"Update.EXE", "1572864", "3.4.0.77"},
      {"vGeometry.dll", "12058624", "21.0.3.1187"},
      {"Шаблоны.dat", "524288", ""},
      {"vPrint.dll", "786432", "21.0.2.905"},
      {"readme.txt", "5120", ""},
      {"vLicense.ocx", "655360", "5.1.0.12"},
      {"vDraw.dll", "7340032", "21.0.3.1187"},
      {"Setup.exe", "2359296", "3.4.0.77"},
      {"vReport.dll", "1310720", "21.0.3.1187"},
      {"vMaterials.ini", "18022", ""},
      {"vPdm.dll", "2883584", "21.0.3.1187"},
      {"unins000.exe", "1250304", "51.52.0.0"},
      {"vStd.dll", "4194304", "21.0.3.1187"},
  };
  // A digest of its own for every name (and another for a changed file).
  auto digest = [](const std::string& name, bool changed) {
    uint32_t h = changed ? 2166136261u ^ 0x5A5Au : 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[33];
    std::snprintf(hex, sizeof(hex), "%08X%08X%08X%08X", h, h * 3u, h * 5u, h * 7u);
    return std::string(hex);
  };
  const std::string bin = "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\";
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
  for (const Row& row : rows) {
    const std::string name = row.name;
    std::string size = row.size, date = "14.03.2024 9:12:40", version = row.version;
    std::string path = bin;
    bool changed = false;
    if (variant == 2) {
      if (name == "Update.EXE" || name == "unins000.exe") continue;
      // New sizes that do not contain the old ones (the comparison's
      // tests are containment).
      if (name == "vRender.dll") size = "9502720";
      if (name == "VELMAR.Exe") size = "18878464";
      // vTools.ini changes in its digest only, vPrint.dll in its version
      // only: the comparison modes part on them.
      if (name == "vPrint.dll") version = "21.0.2.906";
      changed = name == "vRender.dll" || name == "VELMAR.Exe" || name == "vTools.ini";
      if (name == "VELMAR.log") date = "15.03.2024 8:00:05";
      if (name == "Справка.chm") path = "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Sys\\";
    }
    const std::string md5 = variant == 0 ? "00" : digest(name, changed);
    text += name + "\t" + size + "\t" + date + "\t" + version + "\t" + md5 + "\t" + path + "\r\n";
  }
  if (variant == 2) {
    text += "vNew.dll\t1048576\t15.03.2024 8:00:05\t21.0.4.1201\t" + digest("vNew.dll", false) +
            "\t" + bin + "\r\n";
  }
  const std::wstring wide = W(text);
  std::string ansi(wide.size() * 2, '\0');
  const int n = WideCharToMultiByte(1251, 0, wide.c_str(), static_cast<int>(wide.size()),
                                    ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
  ansi.resize(static_cast<size_t>(std::max(n, 0)));
  return ansi;
}

// A result opened again; a table node of it selected in the catalogue:
// the table view takes the text pane's place with the rows sorted and the
// columns fitted; search shares its text with the tree; copy.
void TableNodeSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file) {
  MainWindowOptions options;
  options.files.push_back(U8(kv_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created for the table node");
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60),
          "the result is open");
    const std::string inventory = CadInventory();
    if (FILE* f = _wfopen((TempPath() + L"KV_Temp\\(VELMAR_Bin)Files.csv").c_str(), L"wb")) {
      fwrite(inventory.data(), 1, inventory.size(), f);
      fclose(f);
    }
    HWND frame = Viewer(main, kSlot1TableId);
    HWND list = GetDlgItem(frame, kTableListId);
    Check(SelectNode(Viewer(main, kCatalogueTreeId), L"Список файлов [VELMAR-3D Vxx\\Bin]") &&
              WaitFor([&] { return IsWindowVisible(frame) != 0; }, 10) &&
              !IsWindowVisible(Viewer(main, kSlot1TextId)),
          "a table node shows the table view in the text pane's place");
    Check(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 22 &&
              HeaderText(list, 0) == L"Имя файла:" && HeaderText(list, 5) == L"Путь:",
          "the inventory's header heads the columns, its 22 files are the rows");
    Check(ItemText(list, 0, 0) == L"readme.txt" && ItemText(list, 1, 0) == L"Setup.exe" &&
              ItemText(list, 21, 0) == L"Шаблоны.dat" && ItemText(list, 0, 3) == L" ",
          "the rows are sorted by the first column, case ignored; a blank version is one blank");
    // Fitted: the path column is as wide as its text plus the cell margins.
    const std::wstring path = ItemText(list, 0, 5);
    const int path_width = static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(path.c_str())));
    const int column_width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 5, 0));
    Check(column_width >= path_width + 12 && column_width <= path_width + 16,
          "the columns are fitted to their widest text");
    SelectItems(list, 4, 4);

    // Ctrl+F's command: the table's input box; the tree search then offers
    // the same text.
    PostMessageW(frame, WM_COMMAND, kTableCommandBase + static_cast<int>(TableCommand::kFind), 0);
    Check(AnswerInputBox(L"Поиск в таблице", L"ocx"), "\"Поиск\" asks in \"Поиск в таблице\"");
    Check(WaitFor([&] { return FocusedItem(list) == 11; }, 10) &&
              ItemText(list, 11, 0) == L"vLicense.ocx",
          "the search finds the next .ocx below the current row");
    CheckResultRegionPainted(main, "the table node's strip and tree are painted");
    shots.Take("table-node", main);
    PostMessageW(GetDlgItem(main, kViewerId), WM_COMMAND,
                 kTreeMenuBase + static_cast<int>(ViewerCommand::kFind), 0);
    HWND tree_box = WaitForDialog(L"Поиск в дереве", 10);
    Check(tree_box != nullptr && TextOf(GetDlgItem(tree_box, kInputBoxEdit)) == L"ocx",
          "the tree search offers the text the table searched for");
    if (tree_box != nullptr) {
      Click(tree_box, IDCANCEL);
      WaitFor([&] { return FindDialog(L"Поиск в дереве") == nullptr; }, 10);
    }

    // "Копировать строку" of the current row.
    PostMessageW(frame, WM_COMMAND, kTableCommandBase + static_cast<int>(TableCommand::kCopyRow),
                 0);
    LCID locale = 0;
    const std::wstring row =
        L"vLicense.ocx\t655360\t14.03.2024 9:12:40\t5.1.0.12\t00\tC:\\Program Files "
        L"(x86)\\Zelvant\\VELMAR-3D\\Bin\\\r\n";
    Check(WaitFor([&] { return ClipboardText(&locale) == row; }, 10) && locale == 1049,
          "\"Копировать строку\" copies the current row");

    // Another node: the text pane is back.
    Check(SelectNode(Viewer(main, kCatalogueTreeId), L"События") &&
              WaitFor([&] { return IsWindowVisible(Viewer(main, kSlot1TextId)) != 0; }, 10) &&
              !IsWindowVisible(frame),
          "a document node hides the table view again");

    // "Загрузить настройки" of a file that holds another place, size and
    // tree width: the window and the tree take them, and they are what
    // Kvinta.ini keeps.
    const std::wstring loaded = TempPath() + L"wiring-settings.ini";
    WriteBytes(loaded, ReadBytes(TempPath() + L"Kvinta.ini"));
    const std::pair<const wchar_t*, const wchar_t*> position[] = {{L"left", L"40"},
                                                                  {L"top", L"30"},
                                                                  {L"width", L"1000"},
                                                                  {L"height", L"700"},
                                                                  {L"Tree_width", L"300"}};
    for (const auto& [key, value] : position) {
      WritePrivateProfileStringW(L"position", key, value, loaded.c_str());
    }
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, loaded.c_str());
    AnswerFileDialog(main, Command::kLoadSettings, loaded);
    auto placed = [&] {
      RECT r{}, tree{};
      GetWindowRect(main, &r);
      GetWindowRect(Viewer(main, kCatalogueTreeId), &tree);
      return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
             std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ", tree " +
             std::to_string(tree.right - tree.left);
    };
    const bool applied = WaitFor([&] { return placed() == "40,30 1000x700, tree 300"; }, 10);
    Check(applied,
          "\"Загрузить настройки\" places the window and sizes the tree as the file says (" +
              placed() + ")");
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  Check(IniValue(L"position", L"left") == L"40" && IniValue(L"position", L"width") == L"1000" &&
            IniValue(L"position", L"Tree_width") == L"300",
        "Kvinta.ini keeps the loaded place where the window stood");
}

// The whole text of a RichEdit, its line breaks as "\r".
std::wstring PaneText(HWND edit) {
  const auto length = static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  std::wstring lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && i > 0 && text[i - 1] == L'\r') continue;
    lines += text[i] == L'\n' ? L'\r' : text[i];
  }
  return lines;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

// EM_STREAMOUT's callback: appends what the control writes to a string.
DWORD CALLBACK AppendRtf(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer),
                                                 static_cast<size_t>(size));
  *written = size;
  return 0;
}

// The pane's content as RTF, as the control writes it.
std::string PaneRtf(HWND edit) {
  std::string rtf;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, AppendRtf};
  SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  return rtf;
}

// The selected text, line breaks as "\r" (the control counts one each).
std::wstring SelectedText(HWND edit) {
  CHARRANGE range{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  const std::wstring text = PaneText(edit);
  const auto start = std::min(static_cast<size_t>(std::max(0L, range.cpMin)), text.size());
  const auto end = std::min(static_cast<size_t>(std::max(0L, range.cpMax)), text.size());
  return text.substr(start, end > start ? end - start : 0);
}

LONG SelectionStart(HWND edit) {
  CHARRANGE range{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return range.cpMin;
}

std::wstring SelectedCaption(HWND tree) {
  HTREEITEM item = TreeView_GetSelection(tree);
  wchar_t text[256] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = 256;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

// How many items the tree shows (those whose ancestors are all expanded).
int VisibleItems(HWND tree) {
  int count = 0;
  for (HTREEITEM item = TreeView_GetRoot(tree); item != nullptr;
       item = TreeView_GetNextVisible(tree, item)) {
    ++count;
  }
  return count;
}

// The image of every item, in tree order.
std::vector<int> ItemImages(HWND tree) {
  std::vector<int> images;
  std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
    for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
      TVITEMW tv{};
      tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      tv.hItem = item;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      images.push_back(tv.iImage == tv.iSelectedImage ? tv.iImage : -1);
      walk(TreeView_GetChild(tree, item));
    }
  };
  walk(TreeView_GetRoot(tree));
  return images;
}

class NoPrompts : public ViewerPrompts {
 public:
  bool AskText(const std::string&, const std::string&, std::string*) override { return false; }
  void ShowMessage(const std::string&) override {}
};

class NoMeasure : public TextMeasure {
 public:
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()); }
};

// What the comparison leaves of node caption in both slots, computed on the
// slot folders by the viewer model alone (as the command line's diff does).
std::pair<std::wstring, std::wstring> ModelComparison(Platform& platform,
                                                      const std::string& caption,
                                                      const ComparisonOptions& options = {}) {
  NoPrompts prompts;
  NoMeasure measure;
  ViewerModel model(platform, prompts, measure);
  model.catalogue().Select(FindCatalogueNode(caption).value_or(0));
  CompareSlots(model.slot(1), model.slot(2), platform.text, options);
  auto joined = [](const std::vector<std::string>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? L"\r" : L"") + W(lines[i]);
    return text;
  };
  return {joined(model.slot(1).ShownLines()), joined(model.slot(2).ShownLines())};
}

bool ButtonHidden(HWND toolbar, int id) {
  return SendMessageW(toolbar, TB_ISBUTTONHIDDEN, id, 0) != 0;
}

// Third start with both results as arguments (`kvinta.exe A.kv B.kv`): the
// catalogue, the document panes of both slots, their switches, searches and
// the comparison.
void ViewerSession(Platform& platform, Screenshots& shots, const std::wstring& first,
                   const std::wstring& second) {
  MainWindowOptions options;
  options.files = {U8(first), U8(second)};
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created with two results");
  RunWindow(window, [&](HWND main) {
    SetWindowPos(main, nullptr, 0, 0, 1240, 780, SWP_NOZORDER);
    HWND toolbar = GetDlgItem(main, kToolBarId);
    HWND frame = GetDlgItem(main, kViewerId);
    HWND tree = Viewer(main, kCatalogueTreeId);
    HWND text1 = Viewer(main, kSlot1TextId);
    HWND text2 = Viewer(main, kSlot2TextId);
    auto command = [&](int id) { SendMessageW(main, WM_COMMAND, id, 0); };
    auto menu = [&](int base, ViewerCommand c) {
      PostMessageW(frame, WM_COMMAND, base + static_cast<int>(c), 0);
    };

    // Both slots, their captions and the two comparison buttons.
    Check(WaitFor([&] { return Contains(PaneText(text2), L"Имя компьютера: VM-SECOND"); }, 60),
          "slot 2 shows the second result's software report");
    Check(Contains(PaneText(text1), L"Имя компьютера: VM\r") && IsWindowVisible(text1) &&
              IsWindowVisible(text2),
          "slot 1 shows the first result's beside it");
    Check(TextOf(Viewer(main, kSlot1CaptionId)) == L"(1) wiring-result.kv" &&
              TextOf(Viewer(main, kSlot2CaptionId)) == L"(2) wiring-second.kv" &&
              IsWindowVisible(Viewer(main, kSlot1CaptionId)),
          "the caption strips name the files");
    Check(!ButtonHidden(toolbar, kCompareCommandId) && !ButtonHidden(toolbar, kPaneLayoutCommandId),
          "\"Построчное сравнение\" and \"Размещение панелей\" are shown");
    Check(SelectedCaption(tree) == L"Параметры программного обеспечения",
          "opening shows the first node again");

    // The catalogue: every node, each with its kind's picture.
    Check(SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 292, "the tree holds the 292 nodes");
    const std::vector<int> images = ItemImages(tree);
    const auto nodes = CatalogueNodes();
    bool pictures = images.size() == nodes.size();
    for (size_t i = 0; pictures && i < nodes.size(); ++i) {
      for (size_t j = 0; j < i && pictures; ++j) {
        pictures = (nodes[i].icon == nodes[j].icon) == (images[i] == images[j]);
      }
    }
    Check(pictures && images[0] >= 0, "equal icon numbers share a picture, others differ");
    menu(kTreeMenuBase, ViewerCommand::kExpandAll);
    Check(WaitFor([&] { return VisibleItems(tree) == 292; }, 10), "\"Развернуть\" expands all");
    menu(kTreeMenuBase, ViewerCommand::kCollapseAll);
    Check(WaitFor([&] { return VisibleItems(tree) == 14; }, 10),
          "\"Свернуть\" leaves the 14 top-level nodes");
    TreeView_Expand(tree, TreeView_GetRoot(tree), TVE_EXPAND);
    CheckResultRegionPainted(main,
                             "both results are painted as the picture \"document\" shows them");
    shots.Take("document", main);
    // The comparison of the document leaves what the model leaves.
    const auto expected = ModelComparison(platform, "Параметры программного обеспечения");
    command(kCompareCommandId);
    Check(PaneText(text1) == expected.first && PaneText(text2) == expected.second,
          "\"Построчное сравнение\" leaves exactly the model's lines");
    Check(Contains(PaneText(text1), L"Имя компьютера: VM") &&
              !Contains(PaneText(text1), L"WinVer") &&
              Contains(PaneText(text2), L"Имя компьютера: VM-SECOND") &&
              Contains(PaneText(text2), L"Добавлено на втором компьютере"),
          "the panes keep what differs, what is equal is gone");
    CheckResultRegionPainted(main, "what the comparison left is painted");
    shots.Take("comparison", main);
    SelectNode(tree, L"Kvinta!");
    SelectNode(tree, L"Параметры программного обеспечения");
    Check(Contains(PaneText(text1), L"WinVer") && Contains(PaneText(text2), L"WinVer"),
          "showing the node again restores both panes");

    // Typing into a pane changes what it shows: the comparison takes the
    // typed line as it is, and showing the node again brings the file back.
    SendMessageW(text1, EM_SETSEL, 0, 0);
    SendMessageW(text1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Набрано вручную\r"));
    command(kCompareCommandId);
    Check(PaneText(text1) == L"Набрано вручную\r" + expected.first,
          "a typed line takes part in the comparison");
    SelectNode(tree, L"Kvinta!");
    SelectNode(tree, L"Параметры программного обеспечения");
    Check(!Contains(PaneText(text1), L"Набрано") && Contains(PaneText(text1), L"WinVer"),
          "showing the node again brings back the file's text");

    // RTF: an event log with its colours and bold, as the program writes it.
    RtfWriter log(platform.codepages, LogColorTable());
    const auto blue = static_cast<size_t>(LogColor::kBlue);
    const auto green = static_cast<size_t>(LogColor::kGreen);
    log.AddParagraph("Пожалуйста закройте все программы ЗЕЛВАНТ до начала сканирования", 0, false);
    log.AddParagraph(" ", 0, false);
    log.AddParagraph("Сбор информации о системе", blue, true);
    log.AddParagraph("[X] Параметры программного обеспечения ---> \"software.txt\"", 0, true);
    log.AddParagraph("[X] IPconfig /all ---> \"(cmd)ipconfig_all.txt\"", 0, true);
    log.AddParagraph(" ", 0, true);
    log.AddParagraph("Сбор информации о ПО ЗЕЛВАНТ", blue, false);
    log.AddParagraph("[X] ВЕЛМАР-3D: продукт не установлен", 0, false);
    log.AddParagraph("[X] - данные собраны, [-] - данные не собраны", green, false);
    const std::string log_rtf = log.Finish();
    if (FILE* f = _wfopen((TempPath() + L"KV_Temp\\Kvinta!.rtf").c_str(), L"wb")) {
      fwrite(log_rtf.data(), 1, log_rtf.size(), f);
      fclose(f);
    }
    SelectNode(tree, L"Kvinta!");
    const std::string rtf = PaneRtf(text1);
    Check(rtf.find("\\red0\\green0\\blue255") != std::string::npos &&
              rtf.find("\\red0\\green128\\blue0") != std::string::npos &&
              rtf.find("\\b") != std::string::npos &&
              Contains(PaneText(text1), L"Сбор информации о системе\r[X] Параметры"),
          "an RTF document shows with its colours and bold");
    CheckResultRegionPainted(main, "the RTF document is painted from its first line");
    shots.Take("rtf", main);

    // Groups and missing files.
    SelectNode(tree, L"Журналы");
    Check(
        PaneText(text1) == L"Выберите подкатегорию" && PaneText(text2) == L"Выберите подкатегорию",
        "a group shows \"Выберите подкатегорию\" in both panes");
    SelectNode(tree, L"Pelgrin.ini");
    Check(PaneText(text1) == L"Файл: (Pelgrin) не найден" &&
              PaneText(text2) == L"Файл: (Pelgrin) не найден",
          "a file the results lack: \"Файл: (Pelgrin) не найден\" in both panes");

    // A console output in code page 866 and the OEM switch.
    const std::wstring ipconfig = L"Настройка протокола IP для Windows";
    std::string oem(ipconfig.size() * 2, '\0');
    oem.resize(
        static_cast<size_t>(WideCharToMultiByte(866, 0, ipconfig.c_str(), -1, oem.data(),
                                                static_cast<int>(oem.size()), nullptr, nullptr)) -
        1);
    if (FILE* f = _wfopen((TempPath() + L"KV_Temp\\(cmd)ipconfig_all.txt").c_str(), L"wb")) {
      fwrite(oem.data(), 1, oem.size(), f);
      fclose(f);
    }
    SelectNode(tree, L"IPconfig /all - полная конфигурация TCP/IP для всех адаптеров");
    Check(PaneText(text1) == ipconfig &&
              SendMessageW(toolbar, TB_ISBUTTONCHECKED, CommandId(Command::kDosToWin), 0) != 0,
          "a console output reads right with \"Кодировка Dos -> Win\" down");
    command(CommandId(Command::kDosToWin));
    Check(!Contains(PaneText(text1), L"Настройка") && !PaneText(text1).empty(),
          "with the button up the same node shows at once in the ANSI code page");
    command(CommandId(Command::kDosToWin));
    Check(PaneText(text1) == ipconfig, "down again: converted again");

    // Word wrap: the long lines of the software report.
    SelectNode(tree, L"Параметры программного обеспечения");
    const auto wrapped = SendMessageW(text1, EM_GETLINECOUNT, 0, 0);
    command(CommandId(Command::kWordWrap));
    const auto unwrapped = SendMessageW(text1, EM_GETLINECOUNT, 0, 0);
    command(CommandId(Command::kWordWrap));
    Check(unwrapped < wrapped && SendMessageW(text1, EM_GETLINECOUNT, 0, 0) == wrapped,
          "\"Перенос по словам\" wraps the panes' long lines, and stops");

    // Search, copy and select all in a pane.
    SendMessageW(text1, EM_SETSEL, 0, 0);
    menu(kPane1MenuBase, ViewerCommand::kFind);
    Check(AnswerInputBox(L"Поиск", L"имя"), "\"Поиск\" asks in \"Поиск\"");
    Check(WaitFor([&] { return SelectedText(text1) == L"Имя"; }, 10),
          "the first match is selected, letter case ignored");
    const LONG found = SelectionStart(text1);
    menu(kPane1MenuBase, ViewerCommand::kFindNext);
    Check(
        WaitFor([&] { return SelectionStart(text1) > found && SelectedText(text1) == L"Имя"; }, 10),
        "\"Продолжить поиск\" selects the next match");
    const LONG second = SelectionStart(text1);
    PostMessageW(text1, WM_KEYDOWN, VK_F3, 0);
    Check(WaitFor([&] { return SelectionStart(text1) > second && SelectedText(text1) == L"Имя"; },
                  10),
          "F3 in the pane goes on as well");
    menu(kPane1MenuBase, ViewerCommand::kCopy);
    LCID locale = 0;
    Check(
        WaitFor([&] { return ClipboardText(&locale) == L"Имя"; }, 10) && locale == 1049,
        "\"Копировать\" puts the selection on the clipboard with the Russian locale (it holds \"" +
            U8(ClipboardText(&locale)) + "\", the pane's selection \"" + U8(SelectedText(text1)) +
            "\")");
    menu(kPane1MenuBase, ViewerCommand::kFind);
    AnswerInputBox(L"Поиск", L"нет такого текста");
    Check(TakeMessage(L"Kvinta!") == L"\"нет такого текста\" не найдено",
          "a search without a match says so");
    menu(kPane1MenuBase, ViewerCommand::kSelectAll);
    Check(WaitFor([&] { return SelectedText(text1).size() + 4 > PaneText(text1).size(); }, 10),
          "\"Выделить все\" selects the whole text");

    // The tree search.
    SelectNode(tree, L"Параметры программного обеспечения");
    menu(kTreeMenuBase, ViewerCommand::kFind);
    Check(AnswerInputBox(L"Поиск в дереве", L"net"), "\"Поиск по дереву\" asks");
    Check(
        WaitFor([&] { return SelectedCaption(tree) == L"Net Accounts - политики учетных записей"; },
                10),
        "the search selects the first caption holding \"net\"");
    menu(kTreeMenuBase, ViewerCommand::kFindNext);
    Check(
        WaitFor([&] { return SelectedCaption(tree) == L"Net LocalGroup - локальные группы"; }, 10),
        "\"Продолжить поиск по дереву\" goes on to the next one");
    PostMessageW(tree, WM_KEYDOWN, VK_F3, 0);
    Check(WaitFor(
              [&] { return SelectedCaption(tree) == L"Net LocalGroup /domain - доменные группы"; },
              10),
          "F3 in the tree goes on as well");

    // "Размещение панелей": slot 2 below slot 1, then beside it again.
    command(kPaneLayoutCommandId);
    RECT one, two;
    GetWindowRect(text1, &one);
    GetWindowRect(text2, &two);
    Check(two.top > one.bottom && two.left == one.left, "button up: slot 2 lies below slot 1");
    command(kPaneLayoutCommandId);
    GetWindowRect(text1, &one);
    GetWindowRect(text2, &two);
    Check(two.left > one.right && two.top == one.top, "button down: slot 2 stands beside slot 1");
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
}

// A start with a small window in Kvinta.ini and a transparency value: the
// window is raised to its minimum size, which is what Kvinta.ini then
// saves; the opacity is 305 minus the value; the help menu's items.
void SizeSession(Platform& platform, const std::wstring& kv_file) {
  const std::wstring ini = TempPath() + L"Kvinta.ini";
  WritePrivateProfileStringW(L"position", L"width", L"500", ini.c_str());
  WritePrivateProfileStringW(L"position", L"height", L"300", ini.c_str());
  WritePrivateProfileStringW(L"Tools", L"BlendValue", L"105", ini.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush the cache
  MainWindowOptions options;
  options.files.push_back(U8(kv_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created a third time");
  RunWindow(window, [&](HWND main) {
    Check(WaitFor([&] { return window.snapshot().opacity == 200; }, 30),
          "the opacity is 305 minus the transparency value");
    BYTE alpha = 0;
    DWORD flags = 0;
    const bool layered = GetLayeredWindowAttributes(main, nullptr, &alpha, &flags) != 0;
    Check(layered && (flags & LWA_ALPHA) != 0 && alpha == 200,
          "the window is alpha-blended at 200 (" + std::to_string(alpha) + ")");
    RECT r;
    GetWindowRect(main, &r);
    Check(r.right - r.left == 590 && r.bottom - r.top == 383,
          "the window is raised to 590 x 383 (" + std::to_string(r.right - r.left) + " x " +
              std::to_string(r.bottom - r.top) + ")");
    HMENU help = GetSubMenu(GetMenu(main), 1);
    std::wstring items;
    for (int i = 0; i < GetMenuItemCount(help); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(help, i, text, 128, MF_BYPOSITION);
      items += std::wstring(text) + L"|";
    }
    Check(items == L"&Сайт технической поддержки ЗЕЛВАНТ|&База знаний ЗЕЛВАНТ||&О программе|",
          "the help menu: the support links and the About box, each with its access key (" +
              U8(items) + ")");
    std::wstring bar;
    for (int i = 0; i < GetMenuItemCount(GetMenu(main)); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(GetMenu(main), i, text, 128, MF_BYPOSITION);
      bar += std::wstring(text) + L"|";
    }
    Check(bar == L"&Файл|&Справка|", "the menu bar's access keys (" + U8(bar) + ")");
    // A right click on "Пуск": the variants list, as its drop-down shows it.
    HWND toolbar = GetDlgItem(main, kToolBarId);
    RECT start{};
    SendMessageW(toolbar, TB_GETRECT, CommandId(Command::kStart), reinterpret_cast<LPARAM>(&start));
    const LPARAM at = MAKELPARAM(start.left + 8, (start.top + start.bottom) / 2);
    PostMessageW(toolbar, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(toolbar, WM_RBUTTONUP, 0, at);
    std::vector<std::wstring> variants;
    for (const VariantInfo& v : StartVariants()) variants.push_back(W(v.text));
    const std::vector<std::wstring> shown = TakePopupMenu(main);
    Check(!variants.empty() && shown == variants,
          "a right click on \"Пуск\" shows the variants list (" + std::to_string(shown.size()) +
              " items)");
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  Check(IniValue(L"position", L"width") == L"590" && IniValue(L"position", L"height") == L"383",
        "Kvinta.ini saves the raised size (" + U8(IniValue(L"position", L"width")) + ")");
}

// The lines a table view shows (the header, then every row: cells joined by
// tabs, trailing blank cells left out), joined by CR as the comparison's
// expectation is.
std::wstring ListLines(HWND list) {
  auto line = [](std::vector<std::wstring> cells) {
    while (!cells.empty() && cells.back().find_first_not_of(L' ') == std::wstring::npos) {
      cells.pop_back();
    }
    std::wstring joined;
    for (size_t i = 0; i < cells.size(); ++i) joined += (i > 0 ? L"\t" : L"") + cells[i];
    return joined;
  };
  std::vector<std::wstring> header;
  for (int c = 0; c < kTableColumns; ++c) header.push_back(HeaderText(list, c));
  std::wstring text = line(header);
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < kTableColumns; ++c) cells.push_back(ItemText(list, i, c));
    text += L"\r" + line(cells);
  }
  return text;
}

// Both results again; the same inventory node in both slots, as two
// computers have it: "Построчное сравнение" leaves in both tables exactly
// the rows the viewer model leaves, and showing the node again restores them.
void TableComparisonSession(Platform& platform, Screenshots& shots, const std::wstring& first,
                            const std::wstring& second) {
  MainWindowOptions options;
  options.files = {U8(first)};
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created for comparing tables");
  RunWindow(window, [&](HWND main) {
    SetWindowPos(main, nullptr, 0, 0, 1240, 780, SWP_NOZORDER);
    HWND toolbar = GetDlgItem(main, kToolBarId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60),
          "the first result is open");
    // The second from the menu: the slot-1 strip and pane narrow to make
    // room for slot 2, and are painted anew where they now are.
    AnswerFileDialog(main, Command::kOpenComparison, second);
    Check(WaitFor([&] { return !ButtonHidden(toolbar, kCompareCommandId); }, 60),
          "both results are open");
    CheckResultRegionPainted(main, "after opening slot 2 from the menu both slots are painted");
    // "Размещение панелей" up and down: the strips and panes move.
    for (int i = 0; i < 2; ++i) {
      SendMessageW(main, WM_COMMAND, kPaneLayoutCommandId, 0);
      CheckResultRegionPainted(main, i == 0 ? "slot 2 below slot 1 is painted where it lies"
                                            : "slot 2 beside slot 1 again is painted");
    }
    SetWindowPos(main, nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOMOVE);
    CheckResultRegionPainted(main, "a smaller window is painted anew");
    SetWindowPos(main, nullptr, 0, 0, 1240, 780, SWP_NOZORDER | SWP_NOMOVE);
    const std::pair<const wchar_t*, int> files[] = {{L"KV_Temp", 1}, {L"KV_Temp2", 2}};
    for (const auto& [slot, variant] : files) {
      const std::string inventory = CadInventory(variant);
      const std::wstring path = TempPath() + slot + L"\\(VELMAR_Bin)Files.csv";
      if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        fwrite(inventory.data(), 1, inventory.size(), f);
        fclose(f);
      }
    }
    const std::wstring node = L"Список файлов [VELMAR-3D Vxx\\Bin]";
    HWND tree = Viewer(main, kCatalogueTreeId);
    HWND list1 = GetDlgItem(Viewer(main, kSlot1TableId), kTableListId);
    HWND list2 = GetDlgItem(Viewer(main, kSlot2TableId), kTableListId);
    Check(SelectNode(tree, node) &&
              WaitFor([&] { return IsWindowVisible(list1) && IsWindowVisible(list2); }, 10) &&
              SendMessageW(list1, LVM_GETITEMCOUNT, 0, 0) == 22 &&
              SendMessageW(list2, LVM_GETITEMCOUNT, 0, 0) == 21,
          "both slots show their inventory as a table");
    auto names = [](HWND list) {
      std::vector<std::wstring> shown = FirstCells(list);
      std::sort(shown.begin(), shown.end());
      return shown;
    };
    // Each comparison setting, chosen in the settings dialog, on rows the
    // settings pair differently: what differs remains, by that setting.
    using Names = std::vector<std::wstring>;
    struct Mode {
      const char* name;
      Option radio;
      bool ignore_date;
      DigestMode digests;
      Names remain1, remain2;
    };
    const Mode modes[] = {
        {"\"Только по md5\"",
         Option::kMd5_2,
         true,
         DigestMode::kDigestOnly,
         {L"Update.EXE", L"VELMAR.Exe", L"unins000.exe", L"vRender.dll", L"vTools.ini",
          L"Справка.chm"},
         {L"VELMAR.Exe", L"vNew.dll", L"vRender.dll", L"vTools.ini", L"Справка.chm"}},
        {"\"Не учитывать md5\"",
         Option::kMd5_3,
         true,
         DigestMode::kNoDigest,
         {L"Update.EXE", L"VELMAR.Exe", L"unins000.exe", L"vPrint.dll", L"vRender.dll",
          L"Справка.chm"},
         {L"VELMAR.Exe", L"vNew.dll", L"vPrint.dll", L"vRender.dll", L"Справка.chm"}},
        {"\"Учитывать md5\" with the date",
         Option::kMd5_1,
         false,
         DigestMode::kAll,
         {L"Update.EXE", L"VELMAR.Exe", L"VELMAR.log", L"unins000.exe", L"vPrint.dll",
          L"vRender.dll", L"vTools.ini", L"Справка.chm"},
         {L"VELMAR.Exe", L"VELMAR.log", L"vNew.dll", L"vPrint.dll", L"vRender.dll", L"vTools.ini",
          L"Справка.chm"}},
    };
    for (const Mode& mode : modes) {
      PostMessageW(main, WM_COMMAND, CommandId(Command::kSettings), 0);
      HWND settings = WaitForDialog(L"Параметры Kvinta!", 20);
      Check(settings != nullptr, std::string("the settings dialog opens to choose ") + mode.name);
      if (settings == nullptr) break;
      auto box = [](Option o) { return kSettingsOptionBase + static_cast<int>(o); };
      ClickCheckBox(settings, box(mode.radio));
      if (Checked(settings, box(Option::kDate)) != mode.ignore_date) {
        ClickCheckBox(settings, box(Option::kDate));
      }
      Click(settings, IDOK);
      WaitFor([&] { return FindDialog(L"Параметры Kvinta!") == nullptr; }, 10);
      const auto expected = ModelComparison(platform, U8(node), {mode.ignore_date, mode.digests});
      SendMessageW(main, WM_COMMAND, kCompareCommandId, 0);
      Check(WaitFor([&] { return ListLines(list1) == expected.first; }, 10) &&
                ListLines(list2) == expected.second,
            std::string("\"Построчное сравнение\" by ") + mode.name +
                " leaves in both tables exactly the model's rows");
      Check(names(list1) == mode.remain1 && names(list2) == mode.remain2,
            std::string("by ") + mode.name +
                ", what differs remains: missing, added, changed and moved files");
      if (mode.radio == Option::kMd5_2) shots.Take("table-comparison", main);
      SelectNode(tree, L"Kvinta!");
      SelectNode(tree, node);
      Check(WaitFor([&] { return SendMessageW(list1, LVM_GETITEMCOUNT, 0, 0) == 22; }, 10) &&
                SendMessageW(list2, LVM_GETITEMCOUNT, 0, 0) == 21,
            "showing the node again restores both tables");
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
}

// The names and sizes of the files directly in folder (a path ending in a
// backslash).
std::vector<std::pair<std::wstring, uint64_t>> FolderFiles(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, uint64_t>> files;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    files.emplace_back(found.cFileName, (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

// Results made to exhaust the reader, opened with "Загрузить информацию (1)"
// under limits lowered in Kvinta.ini (a member may declare 8 MiB, a pane
// holds 1 MiB): one whose member declares several GB is refused with the
// message and nothing changes in the slot or beside it; one with a real
// member bigger than a pane holds shows its first part and the cut line.
void BombSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file) {
  const std::wstring ini = TempPath() + L"Kvinta.ini";
  WritePrivateProfileStringW(L"Viewer", L"MaxMemberMB", L"8", ini.c_str());
  WritePrivateProfileStringW(L"Viewer", L"ViewLimitMB", L"1", ini.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush the cache
  std::string bomb = ReadBytes(kv_file);
  kvtest::DeclareSizes(bomb, {3'500'000'000u});
  const std::wstring bomb_file = TempPath() + L"wiring-bomb.kv";
  WriteBytes(bomb_file, bomb);
  const std::wstring big_file = TempPath() + L"wiring-big.kv";
  DeleteFileW(big_file.c_str());

  MainWindowOptions options;
  options.files.push_back(U8(kv_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created for the bombs");
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60),
          "the result is opened before the bombs");
    // A real member of 1.5 MiB in lines of a hundred characters, packed by
    // "Сохранить информацию...".
    RewriteWorkspaceText(L"software.txt", [](std::wstring& text) {
      for (int i = 0; i < 15000; ++i) text += std::wstring(98, L'x') + L"\r\n";
    });
    SaveResultAs(main, big_file);

    const std::wstring workspace = TempPath() + L"KV_Temp\\";
    const auto slot_before = FolderFiles(workspace);
    std::vector<std::wstring> beside_before;
    for (const auto& [name, size] : FolderFiles(TempPath())) beside_before.push_back(name);
    AnswerFileDialog(main, Command::kOpenResult, bomb_file);
    const std::wstring refused = TakeMessage(L"Ошибка");
    Check(Contains(refused, L"Файл \"wiring-bomb.kv\" не открыт: файл \"") &&
              Contains(refused,
                       L"объявляет размер 3,3 ГБ (3500000000 байт), больше допустимых "
                       L"8,0 МБ ([Viewer] MaxMemberMB в Kvinta.ini)"),
          "a member declaring several GB is refused with the message (" + U8(refused) + ")");
    const auto slot_after = FolderFiles(workspace);
    std::string changed;
    for (const auto& [one, other] :
         {std::pair{&slot_after, &slot_before}, std::pair{&slot_before, &slot_after}}) {
      for (const auto& file : *one) {
        if (std::find(other->begin(), other->end(), file) == other->end()) {
          changed += " " + U8(file.first) + " (" + std::to_string(file.second) + ")";
        }
      }
    }
    Check(slot_after == slot_before, "the refused result leaves the slot as it was" +
                                         (changed.empty() ? "" : ":" + changed + " changed"));
    std::vector<std::wstring> beside_after;
    for (const auto& [name, size] : FolderFiles(TempPath())) beside_after.push_back(name);
    Check(beside_after == beside_before, "the refused result writes nothing beside the slot");

    AnswerFileDialog(main, Command::kOpenResult, big_file);
    Check(WaitFor(
              [&] {
                return Contains(StatusText(GetDlgItem(main, kStatusBarId), 2),
                                L"Загружена информация из файла \"wiring-big.kv\"");
              },
              60),
          "the result with a big member is opened");
    // While the pane still fills, the window is painted: the tree, the
    // strip and the pane's first part.
    CheckResultRegionPainted(main, "a result opened from the menu is painted while its pane fills");
    HWND tree = Viewer(main, kCatalogueTreeId);
    HWND edit = Viewer(main, kSlot1TextId);
    Check(SelectNode(tree, L"Параметры программного обеспечения"), "the software node is found");
    // The pane fills a part at a time, the window answering in between;
    // the cut line comes last.
    const std::wstring note = L"[Показана только первая часть файла software.txt: не показано ";
    std::wstring shown;
    WaitFor([&] { return Contains(shown = PaneText(edit), note); }, 120);
    const size_t at = shown.rfind(note);
    Check(at != std::wstring::npos && Contains(shown.substr(at), L"kvinta-cli show --all"),
          "the pane shows the cut line after the first part");
    Check(shown.size() < (size_t{1} << 20) && Contains(shown, std::wstring(98, L'x')),
          "the pane holds the first part, no more than the limit (" + std::to_string(shown.size()) +
              " characters)");
    CheckResultRegionPainted(main, "a result opened from the menu is painted once filled");
    shots.Take("cut-view", main);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  WritePrivateProfileStringW(L"Viewer", nullptr, nullptr, ini.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
}

struct ControlSearch {
  int id;
  HWND found;
};

// EnumChildWindows' callback (a named stdcall function, as above).
BOOL CALLBACK FindControlStep(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<ControlSearch*>(lparam);
  if (GetDlgCtrlID(hwnd) != s->id) return TRUE;
  s->found = hwnd;
  return FALSE;
}

// A child window of root (at any depth) with the control id.
HWND FindControl(HWND root, int id) {
  ControlSearch search{id, nullptr};
  EnumChildWindows(root, FindControlStep, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string InCodePage(const std::wstring& text, UINT code_page) {
  std::string bytes(text.size() * 4 + 1, '\0');
  bytes.resize(static_cast<size_t>(
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

// "Сохранить информацию..." with "Скрыть личные данные": the box, off by
// default, is ticked in the save dialog; the preview lists each kind with
// its count and examples; a cancel writes nothing; going on writes a result
// whose Kvinta_redacted.txt counts as the preview did and in which no
// planted value is left in ANSI, OEM or UTF-16.
void RedactedSaveSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file) {
  const std::wstring redacted = TempPath() + L"wiring-redacted.kv";
  DeleteFileW(redacted.c_str());
  MainWindowOptions options;
  options.files.push_back(U8(kv_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created for the redacted save");
  wchar_t user[256] = {};
  DWORD user_size = 256;
  GetUserNameW(user, &user_size);
  const std::vector<std::wstring> canaries = {user, L"Канарейкин", L"10.77.66.55",
                                              L"kanareikin@canary-mail.ru", L"Zz9SecretCanary"};
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60),
          "the result to save with personal data hidden is opened");
    // Planted values: a settings file in ANSI and a registry export in UTF-16.
    const std::wstring workspace = TempPath() + L"KV_Temp\\";
    if (FILE* f = _wfopen((workspace + L"canary.ini").c_str(), L"wb")) {
      const std::string text = InCodePage(
          L"[Main]\r\nUser=Канарейкин\r\nLast=10.77.66.55\r\nMail=kanareikin@canary-mail.ru\r\n"
          L"DbPassword=Zz9SecretCanary\r\n",
          1251);
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    if (FILE* f = _wfopen((workspace + L"(REG)Canary.txt").c_str(), L"wb")) {
      const std::wstring text =
          L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n"
          L"[HKEY_CURRENT_USER\\Software\\Zelvant]\r\n"
          L"\"Docs\"=\"C:\\\\Users\\\\Канарейкин\\\\Documents\"\r\n";
      fwrite(text.data(), sizeof(wchar_t), text.size(), f);
      fclose(f);
    }
    for (const bool go_on : {false, true}) {
      PostMessageW(main, WM_COMMAND, CommandId(Command::kSaveResult), 0);
      HWND save = WaitForDialog(L"", 60);
      HWND box = save != nullptr ? FindControl(save, kHidePersonalDataBox) : nullptr;
      Check(box != nullptr, "the save dialog has the box \"Скрыть личные данные\"");
      if (box == nullptr) break;
      // Off by default (Kvinta.ini has no Redact); kept once ticked.
      const bool ticked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      Check(ticked == go_on,
            go_on ? "the box stays ticked for the next save" : "the box is off by default");
      if (!ticked) SendMessageW(box, BM_CLICK, 0, 0);
      HWND name = GetDlgItem(save, 0x480);
      if (name == nullptr) name = GetDlgItem(save, 0x47C);
      SetWindowTextW(name, redacted.c_str());
      PostMessageW(save, WM_COMMAND, IDOK, 0);
      HWND preview = WaitForDialog(W(kRedactionPreviewTitle), 120);
      Check(preview != nullptr, "the preview comes before packing");
      if (preview == nullptr) break;
      HWND list = GetDlgItem(preview, kPreviewList);
      const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      rows.clear();
      for (int i = 0; i < count; ++i) rows.emplace_back(ItemText(list, i, 0), ItemText(list, i, 1));
      bool examples = false;
      for (int i = 0; i < count; ++i) {
        examples = examples || ItemText(list, i, 2).find(L" → ") != std::wstring::npos;
      }
      Check(count >= 4 && examples,
            "the preview lists the kinds found with examples (" + std::to_string(count) + ")");
      if (go_on) shots.Take("redaction-preview", main, preview);
      Click(preview, go_on ? IDOK : IDCANCEL);
      Check(WaitFor([&] { return FindDialog(W(kRedactionPreviewTitle)) == nullptr; }, 10),
            "the preview closes");
      if (!go_on) {
        Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60) &&
                  !FileExists(redacted),
              "a cancel in the preview writes nothing");
      }
    }
    Check(WaitFor([&] { return FileExists(redacted); }, 120), "going on writes the redacted .kv");
    WaitFor([&] { return ButtonEnabled(toolbar, Command::kSaveResult); }, 60);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  if (!FileExists(redacted)) return;

  // The written result, unpacked: its list of what was hidden and its members.
  const std::wstring folder = TempPath() + L"wiring-redacted";
  CreateDirectoryW(folder.c_str(), nullptr);
  Check(RunFdiExpand({U8(redacted), "-F:*", U8(folder)}, "") == 0, "the redacted .kv unpacks");
  const std::string list_bytes = ReadBytes(folder + L"\\Kvinta_redacted.txt");
  std::wstring list(list_bytes.size(), L'\0');
  list.resize(static_cast<size_t>(MultiByteToWideChar(1251, 0, list_bytes.data(),
                                                      static_cast<int>(list_bytes.size()),
                                                      list.data(), static_cast<int>(list.size()))));
  bool counts = !rows.empty();
  for (const auto& [caption, count] : rows) {
    counts = counts && list.find(L"  " + caption + L": " + count + L"\r\n") != std::wstring::npos;
  }
  Check(counts, "Kvinta_redacted.txt counts each kind as the preview did");
  bool clean = true;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  int members = 0;
  while (search != INVALID_HANDLE_VALUE) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ++members;
      const std::string bytes = ReadBytes(folder + L"\\" + found.cFileName);
      for (const std::wstring& canary : canaries) {
        const std::wstring upper = [&] {
          std::wstring u = canary;
          CharUpperW(u.data());
          return u;
        }();
        for (const std::wstring& form : {canary, upper}) {
          const std::string utf16(reinterpret_cast<const char*>(form.data()),
                                  form.size() * sizeof(wchar_t));
          for (const std::string& encoded :
               {InCodePage(form, 1251), InCodePage(form, 866), utf16}) {
            if (bytes.find(encoded) == std::string::npos) continue;
            clean = false;
            std::printf("     %s holds %s\n", U8(found.cFileName).c_str(), U8(form).c_str());
          }
        }
      }
      DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    }
    if (!FindNextFileW(search, &found)) {
      FindClose(search);
      break;
    }
  }
  RemoveDirectoryW(folder.c_str());
  Check(members > 3 && clean, "no planted value is left in any member of the redacted .kv (" +
                                  std::to_string(members) + " members)");
}

// "Файл / Архив результатов...": the two results open in the slots added to
// an archive of this session's own (KV_ARCHIVE), a third result of the
// first computer saved and added, the list filtered, and the newest result
// of the first computer compared with the one before it, opened into slot 2.
void ArchiveSession(Platform& platform, Screenshots& shots, const std::wstring& first,
                    const std::wstring& second) {
  using Action = ArchiveBrowser::Action;
  const std::wstring archive = TempPath() + L"wiring-archive.sqlite";
  for (const wchar_t* suffix : {L"", L"-wal", L"-shm", L"-journal"}) {
    DeleteFileW((archive + suffix).c_str());
  }
  SetEnvironmentVariableW(L"KV_ARCHIVE", archive.c_str());
  const std::wstring third = TempPath() + L"wiring-third.kv";
  DeleteFileW(third.c_str());
  MainWindowOptions options;
  options.files = {U8(first), U8(second)};
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window is created for the archive");
  RunWindow(window, [&](HWND main) {
    SetWindowPos(main, nullptr, 0, 0, 1240, 780, SWP_NOZORDER);
    HWND text1 = Viewer(main, kSlot1TextId);
    HWND text2 = Viewer(main, kSlot2TextId);
    auto open_archive = [&] {
      PostMessageW(main, WM_COMMAND, CommandId(Command::kArchive), 0);
      return WaitForDialog(W(kArchiveDialogTitle), 60);
    };
    auto rows = [](HWND dialog) {
      return static_cast<int>(
          SendMessageW(GetDlgItem(dialog, kArchiveListId), LVM_GETITEMCOUNT, 0, 0));
    };
    auto status = [](HWND dialog) { return TextOf(GetDlgItem(dialog, kArchiveStatusId)); };
    auto enabled = [](HWND dialog, Action action) {
      return IsWindowEnabled(GetDlgItem(dialog, ArchiveActionId(action))) != 0;
    };
    auto closed = [&] {
      return WaitFor([&] { return FindDialog(W(kArchiveDialogTitle)) == nullptr; }, 120);
    };
    Check(WaitFor([&] { return Contains(PaneText(text2), L"Имя компьютера: VM-SECOND"); }, 60),
          "both results are open before the archive");
    Check(MenuEnabled(main, Command::kArchive), "\"Архив результатов...\" is in the File menu");

    // A new archive lists nothing; "Добавить в архив" stores both slots.
    HWND dialog = open_archive();
    Check(dialog != nullptr, "the menu item opens the archive dialog");
    if (dialog == nullptr) {
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    HWND list = GetDlgItem(dialog, kArchiveListId);
    Check(rows(dialog) == 0 && status(dialog) == L"Результатов: 0" &&
              !enabled(dialog, Action::kOpenInSlot2) && enabled(dialog, Action::kAddOpen),
          "a new archive lists nothing; only \"Добавить в архив\" is offered");
    Check(HeaderText(list, 1) == L"Компьютер" &&
              TextOf(GetDlgItem(dialog, ArchiveActionId(Action::kComparePrevious))) ==
                  L"Сравнить с предыдущим",
          "the list's columns and the buttons carry their texts");
    Click(dialog, ArchiveActionId(Action::kAddOpen));
    const bool added = WaitFor([&] { return rows(dialog) == 2; }, 120);
    Check(added && status(dialog) == L"Добавлено: 2, уже в архиве: 0",
          "\"Добавить в архив\" stores the results of both slots (" + U8(status(dialog)) + ")");
    Check(ItemText(list, 0, 1) == L"VM" && ItemText(list, 1, 1) == L"VM-SECOND",
          "the list names each result's computer");
    Click(dialog, IDCANCEL);
    Check(closed(), "\"Закрыть\" closes the dialog");

    // A later result of the first computer: slot 1 with a line more, saved.
    RewriteWorkspaceText(L"software.txt", [](std::wstring& text) {
      text += L"\r\nДобавлено в третьем результате\r\n";
    });
    SaveResultAs(main, third);
    dialog = open_archive();
    if (dialog == nullptr) {
      Check(false, "the archive dialog opens again");
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    list = GetDlgItem(dialog, kArchiveListId);
    Click(dialog, ArchiveActionId(Action::kAddOpen));
    const bool added_again = WaitFor([&] { return rows(dialog) == 3; }, 120);
    Check(added_again && status(dialog) == L"Добавлено: 1, уже в архиве: 1",
          "the saved result is added, the one already there is not stored twice (" +
              U8(status(dialog)) + ")");

    // The filters: a date typed wrong keeps the list; the first computer's
    // results, in time order.
    SetWindowTextW(GetDlgItem(dialog, kArchiveFilterBase + 3), L"вчера");
    Click(dialog, kArchiveShowId);
    Check(WaitFor([&] { return status(dialog).starts_with(L"Дата не распознана: вчера"); }, 10) &&
              rows(dialog) == 3,
          "a date it does not take is named and the list stays");
    SetWindowTextW(GetDlgItem(dialog, kArchiveFilterBase + 3), L"");
    SetWindowTextW(GetDlgItem(dialog, kArchiveFilterBase), L"vm");
    Click(dialog, kArchiveShowId);
    Check(WaitFor([&] { return status(dialog) == L"Результатов: 2"; }, 10) && rows(dialog) == 2 &&
              ItemText(list, 0, 1) == L"VM" && ItemText(list, 1, 1) == L"VM" &&
              ItemText(list, 0, 0) == L"1" && ItemText(list, 1, 0) == L"3",
          "the computer filter leaves the first computer's two results");
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    SelectItems(list, 1, 1);
    Check(WaitFor([&] { return enabled(dialog, Action::kComparePrevious); }, 10),
          "selecting a result offers \"Сравнить с предыдущим\"");
    shots.Take("archive", main, dialog);

    // "Сравнить с предыдущим": the selected result into slot 1, the one
    // before it into slot 2, compared.
    Click(dialog, ArchiveActionId(Action::kComparePrevious));
    Check(closed(), "the dialog closes to open the results");
    HWND caption1 = Viewer(main, kSlot1CaptionId);
    HWND caption2 = Viewer(main, kSlot2CaptionId);
    // The caption strips name the archived results (their files are named
    // by digest).
    const bool titled = WaitFor(
        [&] {
          return TextOf(caption1).starts_with(L"(1) Архив № 3: VM, 20") &&
                 TextOf(caption2).starts_with(L"(2) Архив № 1: VM, 20");
        },
        120);
    Check(titled, "the caption strips name the archived results (" + U8(TextOf(caption1)) + ", " +
                      U8(TextOf(caption2)) + ")");
    Check(WaitFor(
              [&] {
                const std::wstring shown = PaneText(text1);
                return Contains(shown, L"Добавлено в третьем результате") &&
                       !Contains(shown, L"WinVer");
              },
              60),
          "the comparison runs once both are open");
    const auto expected = ModelComparison(platform, "Параметры программного обеспечения");
    Check(PaneText(text1) == expected.first && PaneText(text2) == expected.second,
          "the comparison leaves exactly the model's lines");
    Check(Contains(expected.first, L"Добавлено в третьем результате") &&
              !Contains(expected.second, L"Добавлено") && !Contains(expected.second, L"VM-SECOND"),
          "slot 1 holds the newer result, slot 2 the one before it of the same computer");
    shots.Take("archive-comparison", main);

    // "Открыть в окне 2": the second computer's result beside the newest.
    dialog = open_archive();
    Check(dialog != nullptr && TextOf(GetDlgItem(dialog, kArchiveFilterBase)) == L"vm" &&
              rows(dialog) == 2,
          "the dialog opens again with the filters as they were left");
    if (dialog != nullptr) {
      list = GetDlgItem(dialog, kArchiveListId);
      SetWindowTextW(GetDlgItem(dialog, kArchiveFilterBase), L"");
      Click(dialog, kArchiveShowId);
      Check(WaitFor([&] { return rows(dialog) == 3; }, 10), "an empty filter lists every result");
      SelectItems(list, 1, 1);
      WaitFor([&] { return enabled(dialog, Action::kOpenInSlot2); }, 10);
      Check(ItemText(list, 1, 1) == L"VM-SECOND", "the second computer's result is listed second");
      Click(dialog, ArchiveActionId(Action::kOpenInSlot2));
      const bool opened =
          closed() &&
          WaitFor([&] { return TextOf(caption2).starts_with(L"(2) Архив № 2: VM-SECOND, "); },
                  120) &&
          WaitFor([&] { return Contains(PaneText(text2), L"Имя компьютера: VM-SECOND"); }, 60);
      Check(opened, "\"Открыть в окне 2\" opens the selected result into slot 2 (" +
                        U8(TextOf(caption2)) + ")");
      Check(TextOf(caption1).starts_with(L"(1) Архив № 3: VM, "), "slot 1 stays as it was");
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  SetEnvironmentVariableW(L"KV_ARCHIVE", nullptr);
}

// The image of a list row's first cell.
int ItemImage(HWND list, int item) {
  LVITEMW lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = item;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
  return lv.iImage;
}

// A double click of the left button on a list row, as the mouse gives it.
void DoubleClickItem(HWND list, int item) {
  SelectItems(list, item, item);
  RECT r{};
  r.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
}

// The demo workstation's result, as the stand-in's collection makes it
// (scripts/window.sh puts it beside the other files), in slot 1:
// "Проверить" lists its known findings, four warnings and five facts and
// no error, each with its severity's picture; a double click on the SMB 2.0
// finding selects that node and shows its text; "Скрыть" hides the pane.
// With the saved result of the first session (its run stopped) in slot 2,
// both are checked and each row names its slot.
void CheckSession(Platform& platform, Screenshots& shots, const std::wstring& demo_file,
                  const std::wstring& second_file) {
  Check(FileExists(demo_file), "the demo workstation's result is there to check");
  if (!FileExists(demo_file)) return;
  // A window as large as the screen allows, for the findings to show.
  const std::wstring ini = TempPath() + L"Kvinta.ini";
  for (const auto& [key, value] : {std::pair{L"left", L"0"}, std::pair{L"top", L"0"},
                                   std::pair{L"width", L"1260"}, std::pair{L"height", L"840"}})
    WritePrivateProfileStringW(L"position", key, value, ini.c_str());
  MainWindowOptions options;
  options.files.push_back(U8(demo_file));
  MainWindow window(platform, options);
  Check(window.Create(SW_SHOWNORMAL), "the main window opens the demo result");
  RunWindow(window, [&](HWND main) {
    HWND toolbar = GetDlgItem(main, kToolBarId);
    HWND pane = GetDlgItem(main, kFindingsId);
    HWND list = GetDlgItem(pane, kFindingsListId);
    Check(WaitFor([&] { return ButtonEnabled(toolbar, Command::kCheck); }, 60) &&
              MenuEnabled(main, Command::kCheck),
          "an opened result enables the button and the menu item \"Проверить\"");
    Check(pane != nullptr && !IsWindowVisible(pane), "no findings pane before \"Проверить\"");
    SendMessageW(main, WM_COMMAND, CommandId(Command::kCheck), 0);
    Check(IsWindowVisible(pane) != 0, "\"Проверить\" shows the findings pane");
    Check(TextOf(GetDlgItem(pane, kFindingsSummaryId)) ==
              L"Найдено: ошибок 0, предупреждений 4, сведений 5.",
          "the pane counts the demo's findings: 0 errors, 4 warnings, 5 facts (" +
              U8(TextOf(GetDlgItem(pane, kFindingsSummaryId))) + ")");
    Check(HeaderText(list, 0) == L"Находка" && HeaderText(list, 1) == L"Свидетельство" &&
              HeaderText(list, 2) == L"Узел",
          "the list's columns: finding, evidence, node");
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::string images;
    int smb = -1;
    for (int i = 0; i < count; ++i) {
      images += std::to_string(ItemImage(list, i));
      if (ItemText(list, i, 0) ==
              L"Кэш SMB 2.0 включён: файлы в общих папках открываются с "
              L"задержкой" &&
          ItemText(list, i, 1) == L"\"FileNotFoundCacheLifetime\"=dword:00000005")
        smb = i;
    }
    Check(images == "111122222",
          "nine rows, the warnings' picture on the first four, the facts' on the rest (" + images +
              ")");
    Check(smb >= 0, "the SMB 2.0 cache finding is listed with its evidence");
    RECT pane_rect{}, tree_rect{};
    GetWindowRect(pane, &pane_rect);
    GetWindowRect(Viewer(main, kCatalogueTreeId), &tree_rect);
    Check(pane_rect.top >= tree_rect.bottom, "the pane lies below the catalogue tree");
    shots.Take("check", main);

    HWND tree = Viewer(main, kCatalogueTreeId);
    if (smb >= 0) {
      DoubleClickItem(list, smb);
      Check(WaitFor(
                [&] {
                  return SelectedCaption(tree) == L"Протокол SMB 2.0 - задержки с открытием файла";
                },
                10),
            "a double click on the finding selects its node in the tree");
      Check(WaitFor(
                [&] {
                  return Contains(PaneText(Viewer(main, kSlot1TextId)),
                                  L"FileNotFoundCacheLifetime");
                },
                10),
            "and slot 1 shows the node's text with the evidence");
      shots.Take("check-node", main);
    }
    Click(pane, kFindingsHideId);
    Check(WaitFor([&] { return !IsWindowVisible(pane); }, 10), "\"Скрыть\" hides the pane");

    // Both slots: the saved result of the first session (stopped) in slot 2.
    if (!FileExists(second_file)) return;
    AnswerFileDialog(main, Command::kOpenComparison, second_file);
    Check(WaitFor([&] { return IsWindowVisible(Viewer(main, kSlot2TextId)) != 0; }, 60) &&
              WaitFor([&] { return ButtonEnabled(toolbar, Command::kCheck); }, 60),
          "the second result opens into slot 2");
    SendMessageW(main, WM_COMMAND, CommandId(Command::kCheck), 0);
    int first = 0, second_stopped = 0;
    const int both = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < both; ++i) {
      if (ItemText(list, i, 0) == L"1") ++first;
      if (ItemText(list, i, 0) == L"2" &&
          ItemText(list, i, 1) == L"Сбор информации остановлен до конца")
        ++second_stopped;
    }
    Check(IsWindowVisible(pane) && HeaderText(list, 0) == L"Слот" && first == 9 &&
              second_stopped == 1,
          "with slot 2 open, both results are checked: slot 1's nine findings and slot 2's "
          "stopped run (" +
              std::to_string(first) + ", " + std::to_string(second_stopped) + ")");
    Check(Contains(TextOf(GetDlgItem(pane, kFindingsSummaryId)),
                   L"(1) Найдено: ошибок 0, предупреждений 4, сведений 5; (2) Найдено:"),
          "the strip counts each slot's findings");
    shots.Take("check-two-slots", main);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
}

}  // namespace
}  // namespace kv::win

int wmain(int argc, wchar_t** argv) {
  using namespace kv;
  std::wstring folder;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--screenshots") folder = argv[i + 1];
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A fresh start: no settings of an earlier session, a roomy window.
  const std::wstring ini = win::TempPath() + L"Kvinta.ini";
  DeleteFileW(ini.c_str());
  WritePrivateProfileStringW(L"position", L"left", L"0", ini.c_str());
  WritePrivateProfileStringW(L"position", L"top", L"0", ini.c_str());
  WritePrivateProfileStringW(L"position", L"width", L"900", ini.c_str());
  WritePrivateProfileStringW(L"position", L"height", L"640", ini.c_str());
  // Wine has no COM+ catalogue; without one the software report fails.
  WritePrivateProfileStringW(L"System_Information", L"COM_Plus", L"0", ini.c_str());
  const std::wstring kv_file = win::TempPath() + L"wiring-result.kv";
  DeleteFileW(kv_file.c_str());

  std::unique_ptr<Machine> machine;
  if (!OpenMachine({}, &machine).ok()) return 2;
  win::Screenshots shots(folder);
  win::FirstSession(machine->platform(), shots, kv_file);
  const std::wstring second_file = win::TempPath() + L"wiring-second.kv";
  DeleteFileW(second_file.c_str());
  if (win::FileExists(kv_file)) {
    win::SecondSession(machine->platform(), shots, kv_file, second_file);
  }
  if (win::FileExists(second_file)) {
    win::ViewerSession(machine->platform(), shots, kv_file, second_file);
  }
  win::TableSession(machine->platform(), shots);
  if (win::FileExists(kv_file)) win::TableNodeSession(machine->platform(), shots, kv_file);
  if (win::FileExists(second_file)) {
    win::TableComparisonSession(machine->platform(), shots, kv_file, second_file);
  }
  if (win::FileExists(kv_file)) win::SizeSession(machine->platform(), kv_file);
  if (win::FileExists(kv_file)) win::BombSession(machine->platform(), shots, kv_file);
  if (win::FileExists(kv_file)) win::RedactedSaveSession(machine->platform(), shots, kv_file);
  if (win::FileExists(kv_file) && win::FileExists(second_file)) {
    win::ArchiveSession(machine->platform(), shots, kv_file, second_file);
  }
  win::CheckSession(machine->platform(), shots, win::TempPath() + L"wiring-demo.kv", second_file);
  std::printf("%d check(s) failed\n", win::g_failures);
  CoUninitialize();
  return win::g_failures == 0 ? 0 : 1;
}
