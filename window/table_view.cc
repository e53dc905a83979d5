/*
 * Shows a table model in a virtual list view inside a frame window: the list holds no cell texts
 * and asks for each one as it paints. Refresh brings headings, widths, row count and selection
 * from the model to the list; SyncFromControl carries the list's focus and selection back, and
 * commands run it first so that they act on what the user sees selected. While either side is
 * written from the other, syncing_ is set, so that the echo is not taken for a new change. A list
 * item is the model row less first_row_, which is 1 while the model's row 0 serves as the heading.
 */
#include "window/table_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "viewer/table_commands.h"
#include "window/command_menu.h"
#include "window/text.h"

namespace kv::win {
namespace {

constexpr wchar_t kFrameClass[] = L"KvintaTableView";
// Posted to the frame when the model changed outside the view's commands.
constexpr UINT kRefreshMessage = WM_APP + 1;
// Posted when the user dropped a dragged column: the list has its new order
// only once the drop's notification has been answered.
constexpr UINT kColumnsMovedMessage = WM_APP + 2;
// The list draws a cell's text 6 pixels in from each side; fitting adds 4
// pixels to the widest text, the rest is added to every measured text.
constexpr int kCellMargins = 12 - 4;

COLORREF ColorRef(const Rgb& c) { return RGB(c.red, c.green, c.blue); }

// The block is movable because the clipboard accepts no other kind. It belongs to the caller until
// SetClipboardData succeeds; null means that the allocation failed.
HGLOBAL GlobalCopy(const void* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  std::memcpy(GlobalLock(memory), data, size);
  GlobalUnlock(memory);
  return memory;
}

// Puts text on the clipboard as Unicode text with the Russian locale, from
// which Windows also offers it as ANSI text in code page 1251.
void PutOnClipboard(HWND owner, const std::string& utf8) {
  // Fails while another window holds the clipboard open; the old content then stays and nothing is
  // copied.
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  const std::wstring text = W(utf8);
  // The added unit is the terminating null that CF_UNICODETEXT needs: "ab" takes 3 units, 6 bytes.
  if (HGLOBAL memory = GlobalCopy(text.c_str(), (text.size() + 1) * sizeof(wchar_t))) {
    // Once the clipboard has accepted the block the system owns it, so it is freed here only on
    // refusal.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  const LCID locale = kClipboardLocale;
  if (HGLOBAL memory = GlobalCopy(&locale, sizeof(locale))) {
    if (SetClipboardData(CF_LOCALE, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

// A window class can be registered only once per process under one name, so a second view finds
// the first one's class and leaves it.
void RegisterFrameClass(WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kFrameClass, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  RegisterClassExW(&wc);
}

}  // namespace

TableView::TableView(Platform& platform, TableModel& model, ViewerPrompts& prompts,
                     TableViewSetup setup)
    : platform_(platform),
      model_(model),
      prompts_(prompts),
      setup_(std::move(setup)),
      measure_([this](char32_t c) { return CharWidth(c); }) {
  // -1 stands for "no width sent yet", so the first Refresh sends the model's widths.
  applied_widths_.fill(-1);
}

TableView::~TableView() {
  // The observer holds a pointer to this view, and the model is only referenced here and may live
  // on.
  model_.SetChangeObserver(nullptr);
  if (measure_dc_ != nullptr) {
    // The DC gets its original font back before it is deleted, so that the view's font is not left
    // selected in it.
    SelectObject(measure_dc_, measure_old_font_);
    DeleteDC(measure_dc_);
  }
}

// Returns false when either window cannot be created. The frame starts hidden and with no size;
// the list follows it through WM_SIZE.
bool TableView::Create(HWND parent, int id) {
  RegisterFrameClass(FrameProc);
  frame_ = CreateWindowExW(0, kFrameClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), this);
  if (frame_ == nullptr) return false;
  list_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 0,
      0, frame_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTableListId)),
      GetModuleHandleW(nullptr), nullptr);
  if (list_ == nullptr) return false;
  SendMessageW(
      list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
      LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER);
  // List column c shows model column c through its subitem index. Headings start empty, and the
  // Refresh at the end fills them in.
  for (int c = 0; c < kTableColumns; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.cx = model_.ColumnWidth(c);
    column.pszText = const_cast<wchar_t*>(L"");
    column.iSubItem = c;
    SendMessageW(list_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  measure_dc_ = CreateCompatibleDC(nullptr);
  SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  // Changes of the model made elsewhere are rendered once the window's
  // thread is idle again, however many there were (the comparison deletes
  // rows one by one).
  model_.SetChangeObserver([this] {
    // Skips the view's own writes, a change for which a message is already waiting, and a window
    // already gone. Deleting 500 rows in one go thus costs one Refresh.
    if (syncing_ || refresh_posted_ || frame_ == nullptr) return;
    refresh_posted_ = true;
    PostMessageW(frame_, kRefreshMessage, 0, 0);
  });
  Refresh();
  return true;
}

void TableView::SetFont(HFONT font) {
  font_ = font;
  if (list_ != nullptr) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (measure_dc_ != nullptr) {
    HGDIOBJ old = SelectObject(measure_dc_, font);
    // Only the first SelectObject returns the DC's original font; later calls return a font set
    // here, which must not replace it.
    if (measure_old_font_ == nullptr) measure_old_font_ = old;
  }
  // Widths measured in the former font no longer hold.
  measure_.Reset();
}

// The model calls this back while fitting columns. A text measured at 50 pixels gives 58, and the
// 4 that fitting adds make 62, the text with 6 pixels on each side. A width of 0 stays 0, so an
// empty cell asks for no margins.
int TableView::TextWidth(std::string_view text) {
  const int width = measure_.TextWidth(text);
  return width > 0 ? width + kCellMargins : 0;
}

int TableView::CharWidth(char32_t c) {
  if (measure_dc_ == nullptr) return 0;
  if (c < 0x10000) {
    INT width = 0;
    // When the width table cannot be read for this character, the extent of a one-character string
    // is measured instead.
    if (GetCharWidth32W(measure_dc_, static_cast<UINT>(c), static_cast<UINT>(c), &width)) {
      return width;
    }
    const wchar_t one = static_cast<wchar_t>(c);
    SIZE size{};
    GetTextExtentPoint32W(measure_dc_, &one, 1, &size);
    return size.cx;
  }
  // Above U+FFFF a character takes two UTF-16 units and has to be measured as a pair. U+1F600
  // gives v = 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  const char32_t v = c - 0x10000;
  const wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + (v >> 10)),
                           static_cast<wchar_t>(0xDC00 + (v & 0x3FF))};
  SIZE size{};
  GetTextExtentPoint32W(measure_dc_, pair, 2, &size);
  return size.cx;
}

LRESULT CALLBACK TableView::FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TableView*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set before CreateWindowExW returns, because Handle already passes frame_ to DefWindowProcW
    // for the messages sent during creation.
    self->frame_ = hwnd;
    // The window keeps a bare pointer, so the view must outlive it. Messages that come before
    // WM_NCCREATE find null here and get the default handling.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TableView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT TableView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      // The frame can be sized before the list exists, hence the check.
      if (list_ != nullptr) MoveWindow(list_, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (list_ != nullptr) SetFocus(list_);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the list covers the frame
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_CONTEXTMENU: {
      // Screen coordinates are signed: left of the primary monitor x may be -100, which LOWORD
      // alone would turn into 65436. The cast also keeps the -1, -1 that marks the keyboard.
      const int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
      // The right button on a header cell sorts as the left one does.
      const int column = HeaderColumnAt(x, y);
      if (column >= 0) SortByHeader(column);
      ShowContextMenu(x, y);
      return 0;
    }
    case WM_COMMAND: {
      // Menu ids are kTableCommandBase plus the command's value. The check takes kFindNext as the
      // last command, so one added after it needs the bound moved.
      const int id = LOWORD(wparam) - kTableCommandBase;
      if (id > static_cast<int>(TableCommand::kNone) &&
          id <= static_cast<int>(TableCommand::kFindNext)) {
        RunCommand(static_cast<TableCommand>(id));
      }
      return 0;
    }
    case kRefreshMessage:
      Refresh();
      return 0;
    case kColumnsMovedMessage:
      TakeColumnOrder();
      return 0;
    case WM_DESTROY:
      // With the handles null, Refresh, SyncFromControl and RunCommand return at once if something
      // still calls them.
      model_.SetChangeObserver(nullptr);
      frame_ = nullptr;
      list_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(frame_, message, wparam, lparam);
}

// A snapshot of the current cell and the selected rows; Refresh compares it with pushed_ to see
// whether the list is behind.
TableView::Shown TableView::ModelShown() const {
  return {model_.current_row(), model_.current_column(), model_.selection_top(),
          model_.selection_bottom()};
}

void TableView::Refresh() {
  // Cleared first, so that a change made from here on can post a message again.
  refresh_posted_ = false;
  if (list_ == nullptr) return;
  // With a fixed header a model of 10 rows gives 9 items, and item 0 is model row 1.
  first_row_ = model_.header_fixed() ? 1 : 0;
  for (int c = 0; c < kTableColumns; ++c) {
    std::wstring title = first_row_ == 1 ? W(model_.Cell(0, c)) : L"";
    // After a reset the stored title is unequal even to an empty one, so the heading is sent
    // again.
    if (title != applied_header_[c]) {
      applied_header_[c] = title;
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      column.pszText = title.data();
      SendMessageW(list_, LVM_SETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    // Widths the user dragged stay until the model sets another.
    if (model_.ColumnWidth(c) != applied_widths_[c]) {
      applied_widths_[c] = model_.ColumnWidth(c);
      SendMessageW(list_, LVM_SETCOLUMNWIDTH, c, applied_widths_[c]);
    }
  }
  const int items = std::max(model_.RowCount() - first_row_, 0);
  // Changing the count can make the list report state changes, which must not be written into the
  // model.
  syncing_ = true;
  SendMessageW(list_, LVM_SETITEMCOUNT, items, LVSICF_NOSCROLL);
  syncing_ = false;
  // Pushing scrolls the current row into view, so it is done only when the selection differs from
  // what the list was last known to show.
  if (ModelShown() != pushed_) PushSelection();
  InvalidateRect(list_, nullptr, FALSE);
}

void TableView::PushSelection() {
  syncing_ = true;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1 addresses all items; with state 0 under this mask it clears every selection and focus
  // mark before the new ones are set.
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  const int items = model_.RowCount() - first_row_;
  for (int row = model_.selection_top(); row <= model_.selection_bottom(); ++row) {
    const int item = row - first_row_;
    // Under a fixed header model row 0 becomes item -1, which the list would take for all items.
    if (item < 0 || item >= items) continue;
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
  }
  const int current = model_.current_row() - first_row_;
  if (current >= 0 && current < items) {
    state.state = LVIS_FOCUSED;
    state.stateMask = LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, current, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list_, LVM_ENSUREVISIBLE, current, FALSE);
  }
  // The list knows only rows. Keeping the column here lets the next SyncFromControl write the same
  // cell back.
  column_ = model_.current_column();
  pushed_ = ModelShown();
  syncing_ = false;
}

void TableView::SyncFromControl() {
  if (list_ == nullptr) return;
  const int focused =
      static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  const int top = static_cast<int>(
      SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  const int count = static_cast<int>(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0));
  syncing_ = true;
  // The list has no current column, so column_, set by the last click or push, supplies it.
  if (focused >= 0) model_.SetCurrentCell(column_, focused + first_row_);
  // The model keeps one range of rows: from the first selected to as many
  // rows as are selected.
  if (top >= 0 && count > 0) model_.SelectRows(top + first_row_, top + count - 1 + first_row_);
  // Both sides now agree, so the next Refresh need not push and scroll.
  pushed_ = ModelShown();
  syncing_ = false;
}

// Uses the pointer's position at the time of the message being handled, not where it has moved
// since. Gives -1 when it is over no cell.
int TableView::ColumnAtCursor() const {
  const DWORD position = GetMessagePos();
  LVHITTESTINFO hit{};
  hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  ScreenToClient(list_, &hit.pt);
  if (SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0) return -1;
  return hit.iSubItem;
}

LRESULT TableView::OnNotify(NMHDR* header) {
  // The list passes on its header's notifications.
  if (header->code == HDN_ENDDRAG && header->hwndFrom == ListView_GetHeader(list_)) {
    PostMessageW(frame_, kColumnsMovedMessage, 0, 0);
    return FALSE;  // the list moves the column
  }
  if (header->hwndFrom != list_) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
      return 0;
    case LVN_ODFINDITEMW:
      return -1;  // typing does not jump to rows
    case NM_CUSTOMDRAW:
      return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      // The XOR leaves the bits that changed, so only a change of focus or selection counts.
      if (!syncing_ && (change->uChanged & LVIF_STATE) != 0 &&
          ((change->uNewState ^ change->uOldState) & (LVIS_FOCUSED | LVIS_SELECTED)) != 0) {
        SyncFromControl();
      }
      return 0;
    }
    case LVN_ODSTATECHANGED:
      // A virtual list may report a whole range of items, as after a Shift+click, with this one
      // notification.
      if (!syncing_) SyncFromControl();
      return 0;
    case NM_CLICK:
    case NM_RCLICK:
    case NM_DBLCLK: {
      const int column = ColumnAtCursor();
      // A click on another cell of the same row changes no item state, so the column is taken here
      // and synced explicitly. A click outside the cells keeps the former column.
      if (column >= 0) column_ = column;
      SyncFromControl();
      if (header->code == NM_DBLCLK) OpenCellFile();
      return 0;
    }
    case LVN_COLUMNCLICK:
      SortByHeader(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
      return 0;
    case LVN_KEYDOWN:
      OnKeyDown(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
      return 0;
    default:
      return 0;
  }
}

// Turns a dragged screen order into the model's own column order, then puts the list back in
// natural order, so that list column c is model column c again.
void TableView::TakeColumnOrder() {
  std::array<int, kTableColumns> order{};
  if (SendMessageW(list_, LVM_GETCOLUMNORDERARRAY, kTableColumns,
                   reinterpret_cast<LPARAM>(order.data())) == 0) {
    return;
  }
  std::array<int, kTableColumns> identity{};
  for (int c = 0; c < kTableColumns; ++c) identity[c] = c;
  if (order == identity) return;
  // The model takes the widths the user gave the columns, then the order
  // the screen shows, so that copying and searching go by what is shown.
  syncing_ = true;
  for (int c = 0; c < kTableColumns; ++c) {
    // Read before any column moves, while both sides still number the columns alike.
    model_.SetColumnWidth(c, static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, c, 0)));
  }
  std::vector<int> at(identity.begin(), identity.end());  // model column -> list column
  // order[position] is the list column shown there, and at tracks where each one now stands in the
  // model. With three columns and order 2, 0, 1, the first step moves column 2 to position 0 and
  // at becomes 2, 0, 1; the other steps then find their column in place.
  for (int position = 0; position < kTableColumns; ++position) {
    const int from =
        static_cast<int>(std::find(at.begin(), at.end(), order[position]) - at.begin());
    model_.MoveColumn(from, position);
    const int moved = at[from];
    at.erase(at.begin() + from);
    at.insert(at.begin() + position, moved);
  }
  syncing_ = false;
  // The list's columns again in their own order, showing the moved model.
  SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, kTableColumns,
               reinterpret_cast<LPARAM>(identity.data()));
  // The list columns now stand for other model columns, so all widths and headings are sent again.
  applied_widths_.fill(-1);
  for (auto& title : applied_header_) title.reset();
  Refresh();
}

int TableView::HeaderColumnAt(int x, int y) const {
  if (x == -1 && y == -1) return -1;  // from the keyboard
  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  HDHITTESTINFO hit{};
  hit.pt = {x, y};
  ScreenToClient(header, &hit.pt);
  const int column =
      static_cast<int>(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // A point on the divider between two headings has another flag and gives -1, so it does not
  // sort.
  return (hit.flags & HHT_ONHEADER) != 0 ? column : -1;
}

void TableView::SortByHeader(int column) {
  SyncFromControl();
  if (model_.SortByColumn(column, setup_.options(), platform_.text, platform_.codepages)) {
    Refresh();
  }
}

void TableView::OnGetDispInfo(NMLVDISPINFOW* info) {
  LVITEMW& item = info->item;
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  // cell_text_ is a member, so its buffer can be reused from cell to cell.
  cell_text_ = W(model_.Cell(item.iItem + first_row_, item.iSubItem));
  // Copies at most cchTextMax - 1 characters and ends them with a null: a text of 300 in a buffer
  // of 260 shows its first 259.
  lstrcpynW(item.pszText, cell_text_.c_str(), item.cchTextMax);
}

// Each stage's return value asks for the next, finer one: the whole paint, then items, then single
// cells. Without the first two answers the cell stage, where the colours are set, would not come.
LRESULT TableView::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // The settings are read once per paint, at the moment they act.
      paint_options_ = setup_.options();
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const auto item = static_cast<WPARAM>(draw->nmcd.dwItemSpec);
      const int row = static_cast<int>(item) + first_row_;
      const int column = draw->iSubItem;
      // Selected rows keep the selection's colours, so that what a copy
      // takes stays visible; the list with the focus shows the highlight,
      // without it the face colour.
      if (SendMessageW(list_, LVM_GETITEMSTATE, item, LVIS_SELECTED) != 0) {
        const bool active = GetFocus() == list_;
        draw->clrText = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        draw->clrTextBk = GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        return CDRF_NEWFONT;
      }
      // Selected rows have returned above, so this matters when the focus was moved to a row
      // without selecting it.
      const bool focused_cell =
          GetFocus() == list_ && row == model_.current_row() && column == model_.current_column();
      const CellLook look = model_.CellColors(row, column, focused_cell, paint_options_);
      // Every cell sets both colours: the control keeps a cell's colours
      // for the next cell of the row otherwise.
      draw->clrText = look.text_color ? ColorRef(*look.text_color) : GetSysColor(COLOR_WINDOWTEXT);
      draw->clrTextBk = look.background ? ColorRef(*look.background) : GetSysColor(COLOR_WINDOW);
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

void TableView::OnKeyDown(WORD key) {
  // The high bit of GetKeyState tells that the key is held down.
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (control && key == 'C') {
    RunCommand(TableCommand::kCopyRow);
  } else if (control && key == 'F') {
    RunCommand(TableCommand::kFind);
  } else if (!control && key == VK_F3) {
    RunCommand(TableCommand::kFindNext);
  }
}

void TableView::ShowContextMenu(int x, int y) {
  if (x == -1 && y == -1) {
    // From the keyboard: at the current row.
    RECT r{};
    // LVM_GETITEMRECT reads from left which rectangle is wanted, then overwrites it with the
    // result.
    r.left = LVIR_BOUNDS;
    const int item = model_.current_row() - first_row_;
    // Fails when the current row is not an item, as in an empty table; the menu then opens at the
    // bottom of the list.
    if (SendMessageW(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r)) == 0) {
      GetClientRect(list_, &r);
    }
    POINT p{r.left + 8, r.bottom};
    ClientToScreen(list_, &p);
    x = p.x;
    y = p.y;
  }
  // The chosen command arrives as WM_COMMAND.
  TrackCommandMenu(frame_, x, y, std::span<const TableMenuItem>(kTableMenu), kTableCommandBase);
}

void TableView::RunCommand(TableCommand command) {
  if (list_ == nullptr) return;
  // The model has to hold the list's selection before a command reads it.
  SyncFromControl();
  switch (command) {
    case TableCommand::kCopyRow:
      CopyRows();
      return;
    case TableCommand::kSortFirstColumn:
      model_.SortByFirstColumn(platform_.text);
      break;
    case TableCommand::kFitFirstColumn:
      // The view passes itself as the measurer, so the fit uses the list's font through TextWidth.
      model_.FitColumn(0, *this);
      break;
    case TableCommand::kFitTable:
      model_.FitAllColumns(*this);
      break;
    case TableCommand::kFind:
      Find(/*ask=*/true);
      break;
    case TableCommand::kFindNext:
      Find(/*ask=*/false);
      break;
    case TableCommand::kNone:
      return;
  }
  Refresh();
}

void TableView::CopyRows() { PutOnClipboard(frame_, model_.CopySelectedRows()); }

void TableView::Find(bool ask) {
  // The owner may supply the string, which then outlives this view's searches; otherwise the view
  // keeps its own.
  std::string* search = setup_.search_text != nullptr ? setup_.search_text : &own_search_text_;
  if (FindInTableCommand(model_, setup_.slot, ask, search, prompts_, platform_.text)) {
    Refresh();
    // OnCustomDraw marks the current cell only while the list has the focus.
    SetFocus(list_);
  }
}

void TableView::OpenCellFile() {
  // Cells open files only in slot 1, and only when the setup names a folder to look in.
  if (setup_.slot != 1 || !setup_.folder) return;
  OpenCurrentCellFile(model_, platform_.files, setup_.folder());
}

}  // namespace kv::win
