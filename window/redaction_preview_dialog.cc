/*
 * Shows a RedactionPreview in a modal dialog built in memory and writes the user's choice back
 * into it. ShowRedactionPreviewDialog passes the model's address as the init parameter;
 * PreviewProc keeps it in DWLP_USER, builds the controls from it and calls GoOn or Cancel when a
 * button closes the dialog. Nothing is returned, so the caller reads the outcome from the model.
 */
#include "window/redaction_preview_dialog.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 210;

// The list's columns: caption and width in dialog units.
struct Column {
  const wchar_t* caption;
  int width;
};
constexpr Column kColumns[] = {
    {L"Что скрыто", 100}, {L"Сколько", 40}, {L"Примеры (значение → метка)", 220}};

// The list must already be a child of the dialog, since the column widths are converted with its
// parent's font.
void FillList(HWND list, const RedactionPreview& preview) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  HWND dialog = GetParent(list);
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    RECT r{0, 0, kColumns[c].width, 1};
    // MapDialogRect turns dialog units into pixels; only the right edge is used, as the column's
    // width.
    MapDialogRect(dialog, &r);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = r.right;
    column.pszText = const_cast<wchar_t*>(kColumns[c].caption);
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  int item = 0;
  for (const PreviewRow& row : preview.rows()) {
    // Kept in a local array in the order of kColumns, so that the c_str pointers stay valid while
    // the messages below read them.
    const std::wstring texts[] = {W(row.caption), W(std::to_string(row.count)), W(row.examples)};
    LVITEMW lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = item;
    lv.pszText = const_cast<wchar_t*>(texts[0].c_str());
    // The item has to exist before its other columns can be set: inserting it fills column 0, and
    // the loop then fills columns 1 and 2.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    for (int c = 1; c < 3; ++c) {
      lv.iSubItem = c;
      lv.pszText = const_cast<wchar_t*>(texts[c].c_str());
      SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    }
    ++item;
  }
}

// Joins the names in UTF-8 and converts the whole once: two names a and b end the sentence as "a,
// b".
std::wstring LeftOutText(const RedactionPreview& preview) {
  if (preview.left_out().empty()) return L"Все файлы результата будут включены.";
  std::string text = "Не будут включены (их нельзя очистить): ";
  for (size_t i = 0; i < preview.left_out().size(); ++i) {
    text += (i == 0 ? "" : ", ") + preview.left_out()[i];
  }
  return W(text);
}

INT_PTR CALLBACK PreviewProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* preview = reinterpret_cast<RedactionPreview*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // DWLP_USER is still zero when this message comes, so the model is taken from lparam here
      // and from the window afterwards.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      preview = reinterpret_cast<RedactionPreview*>(lparam);
      AddControl(dialog, L"STATIC",
                 preview->rows().empty()
                     ? L"Личные данные не найдены."
                     : L"В сохраняемом результате эти данные будут заменены метками. "
                       L"Ключ и таблица меток останутся на этом компьютере.",
                 SS_LEFT, kPreviewLabel, 8, 6, kWidth - 16, 18);
      HWND list = AddControl(dialog, WC_LISTVIEWW, L"",
                             LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_TABSTOP | WS_GROUP,
                             kPreviewList, 8, 26, kWidth - 16, 130, WS_EX_CLIENTEDGE);
      FillList(list, *preview);
      AddControl(dialog, L"STATIC", LeftOutText(*preview), SS_LEFT, kPreviewLeftOut, 8, 160,
                 kWidth - 16, 20);
      AddControl(dialog, L"BUTTON", L"Сохранить", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK,
                 kWidth - 128, kHeight - 22, 58, 15);
      AddControl(dialog, L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kWidth - 66,
                 kHeight - 22, 58, 15);
      // Without this and the FALSE below, the dialog manager would give the focus to the first tab
      // stop, the list.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      // The dialog manager sends IDCANCEL for Esc as well, so that key takes the same path as the
      // button.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        if (LOWORD(wparam) == IDOK) {
          preview->GoOn();
        } else {
          preview->Cancel();
        }
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowRedactionPreviewDialog(HWND owner, RedactionPreview& preview) {
  preview.Cancel();  // closing the dialog any other way cancels
  const std::vector<WORD> frame = DialogFrame(W(kRedactionPreviewTitle), kWidth, kHeight);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                          reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner, PreviewProc,
                          reinterpret_cast<LPARAM>(&preview));
}

}  // namespace kv::win
