/*
 * Runs a modal dialog over an ArchiveBrowser and returns the request of the action that closed it.
 * The browser holds the filters, rows, selection and status line; the controls are filled from it,
 * and user input goes back to it before the controls are drawn again. ShowArchiveDialog hands a
 * DialogData to ArchiveProc, which stores the pointer in the window and lets Build create the
 * controls. After that, notifications and commands lead to ApplyFilters, RunAction or a new
 * selection, each ending in a fresh render or in the end of the dialog.
 */
#include "window/archive_dialog.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

using Action = ArchiveBrowser::Action;

// Build works out the control positions from these two, so a change here moves the list, the
// status line and the buttons with the frame.
constexpr int kWidth = 470;
constexpr int kHeight = 272;
// The filters' row: each a label over its edit box.
constexpr int kFilterWidth = 86;
constexpr int kFilterGap = 6;
// The list's column widths in dialog units, in ArchiveBrowser::Columns()
// order.
constexpr int kColumnWidths[] = {24, 84, 70, 82, 60, 130};
// The buttons' widths in dialog units, in ArchiveBrowser::Buttons() order.
constexpr int kButtonWidths[] = {72, 72, 96, 74};

// Lives on the stack of ShowArchiveDialog for as long as the modal loop runs. request is set just
// before the dialog ends with IDOK; rendering is true while RenderList changes the list.
struct DialogData {
  ArchiveBrowser* browser;
  ArchiveBrowser::Request request;
  bool rendering = false;
};

void AddColumns(HWND list) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  HWND dialog = GetParent(list);
  const std::vector<std::string>& columns = ArchiveBrowser::Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    // The width travels in the rectangle's right edge, which MapDialogRect turns from dialog units
    // into pixels. It needs the dialog's handle, not the list's. A column beyond the table of
    // widths gets 60 units.
    RECT r{0, 0, c < std::size(kColumnWidths) ? kColumnWidths[c] : 60, 1};
    MapDialogRect(dialog, &r);
    const std::wstring caption = W(columns[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = c == 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = r.right;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
}

// The buttons enabled as the browser allows, and its status line.
void RenderState(HWND dialog, const ArchiveBrowser& browser) {
  for (const ArchiveBrowser::Button& b : ArchiveBrowser::Buttons()) {
    EnableWindow(GetDlgItem(dialog, ArchiveActionId(b.action)), browser.Enabled(b.action));
  }
  SetDlgItemTextW(dialog, kArchiveStatusId, W(browser.status_line()).c_str());
}

// The list's rows as the browser has them, the selection included.
void RenderList(HWND dialog, DialogData& data) {
  const ArchiveBrowser& browser = *data.browser;
  HWND list = GetDlgItem(dialog, kArchiveListId);
  // Setting an item's state sends LVN_ITEMCHANGED before the call returns. The flag makes
  // ArchiveProc ignore it, so that the list's own rebuilding is not taken for the user's choice
  // and written back to the browser.
  data.rendering = true;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t row = 0; row < browser.row_count(); ++row) {
    const std::vector<std::string> cells = browser.Row(row);
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::wstring text = W(cells[c]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(row);
      item.iSubItem = static_cast<int>(c);
      item.pszText = const_cast<wchar_t*>(text.c_str());
      // The cell of column 0 creates the row and the others fill it in, so column 0 has to come
      // first. text need only live through the call, since the list keeps its own copy.
      SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, row,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  if (browser.selected()) {
    const int row = static_cast<int>(*browser.selected());
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
  }
  // Nothing was painted while redrawing was off, so the whole list is invalidated once it is on
  // again.
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  data.rendering = false;
  RenderState(dialog, browser);
}

std::wstring ControlText(HWND control) {
  // One extra element leaves room for the terminating null. GetWindowTextW returns the length
  // without it, and the resize drops the rest: "abc" needs a buffer of 4 and ends with size 3.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// "Показать": the typed filters go to the browser, which reads the list
// again (a date it does not take leaves the list and says so).
void ApplyFilters(HWND dialog, DialogData& data) {
  const auto& filters = ArchiveBrowser::Filters();
  // The index ties a filter to its edit box: Build gives box i the id kArchiveFilterBase + i, and
  // both loops must walk the filters in the same order.
  for (size_t i = 0; i < filters.size(); ++i) {
    data.browser->filter().*filters[i].field =
        U8(ControlText(GetDlgItem(dialog, kArchiveFilterBase + static_cast<int>(i))));
  }
  if (data.browser->Refresh().ok()) {
    RenderList(dialog, data);
  } else {
    RenderState(dialog, *data.browser);
  }
}

// A button of the browser: opening ends the dialog with the request; adding
// shows the list again; a refusal stays in the status line.
void RunAction(HWND dialog, DialogData& data, Action action) {
  ArchiveBrowser::Request request;
  // Adding reads every open result, opening writes the archived .kv out:
  // the dialog's thread waits for either.
  HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const Status done = data.browser->Do(action, &request);
  SetCursor(cursor);
  // Tested before the status, so the list is drawn again whether or not adding succeeded;
  // RenderList also updates the status line.
  if (action == Action::kAddOpen) {
    RenderList(dialog, data);
    return;
  }
  if (!done.ok()) {
    RenderState(dialog, *data.browser);
    return;
  }
  data.request = request;
  EndDialog(dialog, IDOK);
}

void Build(HWND dialog, DialogData& data) {
  const auto& filters = ArchiveBrowser::Filters();
  // Controls are created in tab order: filters, the show button, the list, then the action
  // buttons. WS_GROUP on the first filter, the list and the first action button starts a new group
  // for the arrow keys.
  for (size_t i = 0; i < filters.size(); ++i) {
    const int x = 8 + static_cast<int>(i) * (kFilterWidth + kFilterGap);
    AddControl(dialog, L"STATIC", W(filters[i].label), SS_LEFT, -1, x, 6, kFilterWidth, 9);
    AddControl(dialog, L"EDIT", W(data.browser->filter().*filters[i].field),
               ES_AUTOHSCROLL | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
               kArchiveFilterBase + static_cast<int>(i), x, 16, kFilterWidth, 13, WS_EX_CLIENTEDGE);
  }
  // The show button takes what the filters leave of the row: with four filters it starts at 8 + 4
  // * 92 = 376 and is 470 - 8 - 376 = 86 wide.
  const int show_x = 8 + static_cast<int>(filters.size()) * (kFilterWidth + kFilterGap);
  AddControl(dialog, L"BUTTON", W(kArchiveShowText), BS_DEFPUSHBUTTON | WS_TABSTOP, kArchiveShowId,
             show_x, 15, kWidth - 8 - show_x, 15);
  // Single selection matches the browser's one optional selected row, and LVS_SHOWSELALWAYS keeps
  // that row marked while the focus is on a button.
  HWND list = AddControl(
      dialog, WC_LISTVIEWW, L"",
      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP | WS_GROUP,
      kArchiveListId, 8, 36, kWidth - 16, kHeight - 80, WS_EX_CLIENTEDGE);
  AddColumns(list);
  AddControl(dialog, L"STATIC", L"", SS_LEFT | SS_ENDELLIPSIS, kArchiveStatusId, 8, kHeight - 40,
             kWidth - 16, 10);
  int x = 8;
  size_t i = 0;
  for (const ArchiveBrowser::Button& b : ArchiveBrowser::Buttons()) {
    // Each button starts 4 units after the previous one ends: widths 72, 72, 96 and 74 give starts
    // at 8, 84, 160 and 260. A button beyond the table of widths gets 72.
    const int width = i < std::size(kButtonWidths) ? kButtonWidths[i] : 72;
    AddControl(dialog, L"BUTTON", W(b.text), BS_PUSHBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
               ArchiveActionId(b.action), x, kHeight - 23, width, 15);
    x += width + 4;
    ++i;
  }
  AddControl(dialog, L"BUTTON", W(kArchiveCloseText), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL,
             kWidth - 66, kHeight - 23, 58, 15);
  RenderList(dialog, data);
}

INT_PTR CALLBACK ArchiveProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Stored before Build, because creating and filling the controls already sends messages
      // here. Messages that come before WM_INITDIALOG find a null pointer, hence the null checks
      // below.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      Build(dialog, *reinterpret_cast<DialogData*>(lparam));
      SetFocus(GetDlgItem(dialog, kArchiveFilterBase));
      return FALSE;  // the focus is set
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (data == nullptr || header->idFrom != kArchiveListId) return FALSE;
      if (header->code == LVN_ITEMCHANGED && !data->rendering) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
        // Passes only changes of the selected bit; a row that merely gains or loses the focus is
        // ignored.
        if ((change->uChanged & LVIF_STATE) != 0 &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) != 0) {
          // Moving the selection from one row to another notifies for each row, so the list is
          // asked for its present selection instead of trusting one notification. -1 means no row
          // and clears the browser's selection.
          const int row = ListView_GetNextItem(header->hwndFrom, -1, LVNI_SELECTED);
          data->browser->Select(row >= 0 ? std::optional<size_t>(row) : std::nullopt);
          RenderState(dialog, *data->browser);
        }
      } else if (header->code == NM_DBLCLK && data->browser->selected()) {
        // A double click opens the result as "Открыть в окне 1" does.
        RunAction(dialog, *data, Action::kOpenInSlot1);
      }
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (data == nullptr) return FALSE;
      if (id == IDOK || id == kArchiveShowId) {
        // Enter in a filter applies the filters.
        ApplyFilters(dialog, *data);
        return TRUE;
      }
      // Reached by the close button, by Esc and by the title bar's close box, which the dialog
      // manager turns into IDCANCEL.
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      for (const ArchiveBrowser::Button& b : ArchiveBrowser::Buttons()) {
        if (id == ArchiveActionId(b.action) && HIWORD(wparam) == BN_CLICKED) {
          RunAction(dialog, *data, b.action);
          return TRUE;
        }
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

ArchiveBrowser::Request ShowArchiveDialog(HWND owner, ArchiveBrowser& browser) {
  DialogData data{&browser, {}};
  const std::vector<WORD> frame = DialogFrame(W(kArchiveDialogTitle), kWidth, kHeight);
  // Any result but IDOK, be it a cancel or a dialog that could not be created, gives an empty
  // request.
  if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                              reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner, ArchiveProc,
                              reinterpret_cast<LPARAM>(&data)) != IDOK) {
    return {};
  }
  return data.request;
}

}  // namespace kv::win
