/*
 * Shows a findings model as a summary strip and a report list inside a frame window of its own.
 * The frame's window procedure finds its object through the window's user data and turns the
 * children's notifications into the two callbacks given at creation. Render fills the list again
 * when the model's generation differs from the last one drawn. Row numbers in the list equal row
 * numbers in the model, which is what lets a list row be handed straight to the callback.
 */
#include "window/findings_pane.h"

#include <string>
#include <vector>

#include "window/place_control.h"
#include "window/text.h"

namespace kv::win {
namespace {

constexpr wchar_t kFrameClass[] = L"KvintaFindingsPane";

// The system's pictures of the severities, in Severity's order.
constexpr int kSeverityIcons[] = {32513 /* error */, 32515 /* warning */, 32516 /* information */};

// Pictures are added in the array's order, so a picture's index is the severity's numeric value
// that Fill puts into iImage. The caller owns the returned list.
HIMAGELIST SeverityImages(int size) {
  HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (int id : kSeverityIcons) {
    auto icon = static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
    // Falls back to the icon in its standard size. Both calls give shared icons, which must not be
    // destroyed; the image list keeps its own copy of the picture.
    if (icon == nullptr) icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
    ImageList_AddIcon(images, icon);
  }
  return images;
}

// The columns' widths at 96 dpi: the slot's narrow, the title's and the
// evidence's wide; the node's takes the rest.
int ColumnWidth(const std::string& title) {
  // Matched by the title's text: a column whose title changes in the model falls through to 420.
  if (title == "Слот") return 44;
  if (title == "Находка") return 430;
  if (title == "Свидетельство") return 400;
  return 420;
}

}  // namespace

FindingsPane::~FindingsPane() {
  if (images_ != nullptr) ImageList_Destroy(images_);
}

bool FindingsPane::Create(HWND parent, int id, std::function<void(size_t)> on_row,
                          std::function<void()> on_hide) {
  on_row_ = std::move(on_row);
  on_hide_ = std::move(on_hide);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class is registered once per process; a later pane finds it and skips this.
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kFrameClass, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);
  }
  // Passing this lets Proc tie the window to its object during creation. Without WS_VISIBLE and
  // with no size, the frame stays hidden until the window places it.
  frame_ = CreateWindowExW(0, kFrameClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), this);
  if (frame_ == nullptr) return false;
  auto child = [this](DWORD ex_style, const wchar_t* cls, DWORD style, int child_id) {
    return CreateWindowExW(ex_style, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, frame_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(child_id)),
                           GetModuleHandleW(nullptr), nullptr);
  };
  summary_ = child(0, L"STATIC", SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS, kFindingsSummaryId);
  hide_ = child(0, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kFindingsHideId);
  SetWindowTextW(hide_, W(kHideFindingsText).c_str());
  list_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW,
                LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, kFindingsListId);
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  // Gives the pane a usable font, pictures and layout at 96 dpi until the window sends the real
  // ones.
  SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), 16, 96);
  return list_ != nullptr && summary_ != nullptr && hide_ != nullptr;
}

void FindingsPane::SetFont(HFONT font, int icon_size, int dpi) {
  dpi_ = dpi;
  for (HWND control : {summary_, hide_, list_})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  HIMAGELIST old = images_;
  images_ = SeverityImages(icon_size);
  // The control gets the new list before the old one is destroyed, so it does not draw from a
  // destroyed list in between.
  SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  if (old != nullptr) ImageList_Destroy(old);
  RECT r;
  GetClientRect(frame_, &r);
  Layout(r.right, r.bottom);
}

LRESULT CALLBACK FindingsPane::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<FindingsPane*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->frame_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FindingsPane*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // A message that comes before WM_NCCREATE has no object to go to yet.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT FindingsPane::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      Layout(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kFindingsHideId && HIWORD(wparam) == BN_CLICKED && on_hide_) on_hide_();
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom != list_) break;
      // A double click (or Enter) activates the selected row.
      if (header->code == LVN_ITEMACTIVATE) {
        // A search that starts from -1 covers the list from its first row; the result is -1 when
        // nothing is selected.
        const int row = static_cast<int>(
            SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (row >= 0 && on_row_) on_row_(static_cast<size_t>(row));
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(frame_, message, wparam, lparam);
}

// Works from the right edge inwards. At 96 dpi and width 500 the summary spans 4 to 412, the
// button 416 to 496, and the list starts 26 pixels down.
void FindingsPane::Layout(int width, int height) {
  const int strip = Scale(26);
  const int button = Scale(80);
  const int gap = Scale(4);
  PlaceControl(summary_, RECT{gap, 0, width - button - 2 * gap, strip}, true);
  PlaceControl(hide_, RECT{width - button - gap, Scale(2), width - gap, strip - Scale(2)}, true);
  PlaceControl(list_, RECT{0, strip, width, height}, true);
}

void FindingsPane::Render(const FindingsList& model) {
  // The generation is all that is compared: a model changed without a new one keeps its old
  // picture here.
  if (model.generation() == rendered_generation_) return;
  rendered_generation_ = model.generation();
  Fill(model);
}

void FindingsPane::Fill(const FindingsList& model) {
  SetWindowTextW(summary_, W(model.summary()).c_str());
  // Drawing is off while the rows are replaced, so the list does not flicker or repaint per cell;
  // it must be turned on again below.
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  // Deletes column 0 until the control reports that none is left, since the number of columns may
  // differ between models.
  while (SendMessageW(list_, LVM_DELETECOLUMN, 0, 0) != 0) {
  }
  const std::vector<std::string> columns = model.Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    std::wstring title = W(columns[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.cx = Scale(ColumnWidth(columns[c]));
    column.pszText = title.data();
    column.iSubItem = static_cast<int>(c);
    SendMessageW(list_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  for (size_t r = 0; r < model.rows().size(); ++r) {
    const std::vector<std::string> cells = model.Cells(r);
    for (size_t c = 0; c < cells.size(); ++c) {
      std::wstring text = W(cells[c]);
      LVITEMW item{};
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = text.data();
      item.mask = LVIF_TEXT;
      if (c == 0) {
        // The severity's picture leads the row.
        item.mask |= LVIF_IMAGE;
        item.iImage = static_cast<int>(model.rows()[r].severity);
        // The first cell creates the row, and the other cells can then be set on it, so column 0
        // has to come first.
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      } else {
        SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

}  // namespace kv::win
