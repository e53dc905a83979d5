/*
 * Builds the settings dialog from the list SettingsControls() gives and keeps the controls in step
 * with the model. Build places everything once on WM_INITDIALOG, and Render copies the model's
 * values into the controls. After that SettingsProc turns option clicks and bar moves into changes
 * of the model and calls Render again. Edits go straight into the caller's Settings and EventLog,
 * so closing the dialog undoes nothing; the result only tells how it was closed.
 */
#include "window/settings_dialog.h"

#include <commctrl.h>

#include "app/settings_form.h"
#include "window/dialog_builder.h"
#include "window/text.h"

namespace kv::win {
namespace {

// The state of one run of the dialog. It lives on the stack of RunSettingsDialog for as long as
// the modal call lasts, and borrows settings and log from the caller.
struct DialogData {
  Settings* settings;
  EventLog* log;
  HWND tips = nullptr;
  // True while Render writes to the controls, so that SettingsProc does not take a notification
  // caused by that for a click.
  bool rendering = false;
};

// An option of value 5 gets id 305, and SettingsProc subtracts the base to get the option back.
// The other ids of SettingsControlId lie below the base, so a plain >= test tells options from
// them.
int OptionId(Option option) { return kSettingsOptionBase + static_cast<int>(option); }

void AddHint(DialogData& data, HWND dialog, HWND control, const char* hint) {
  static std::wstring text;  // TTM_ADDTOOL copies the text
  text = W(hint);
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // uId holds the control's handle, and the tooltip watches that control's mouse messages itself,
  // so SettingsProc need not relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(data.tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Every control shows the model's value.
void Render(HWND dialog, DialogData& data) {
  data.rendering = true;
  for (const SettingsControl& c : SettingsControls()) {
    CheckDlgButton(dialog, OptionId(c.option),
                   data.settings->Get(c.option) ? BST_CHECKED : BST_UNCHECKED);
  }
  SendDlgItemMessageW(dialog, kSettingsZebraBar, TBM_SETPOS, TRUE, data.settings->zebra_bright);
  SetDlgItemTextW(dialog, kSettingsZebraLabel, W(ZebraLabel(data.settings->zebra_bright)).c_str());
  CheckDlgButton(dialog, kSettingsDebugBox, data.log->debug_mode() ? BST_CHECKED : BST_UNCHECKED);
  data.rendering = false;
}

void ShowDebugBox(HWND dialog, bool show) {
  ShowWindow(GetDlgItem(dialog, kSettingsDebugBox), show ? SW_SHOW : SW_HIDE);
}

// Goes through SettingsControls() once with two running heights in dialog units, left_y for the
// collection options and right_y for the others. The right-hand groups must come in the order
// table, comparison, system information, extra: a group's frame is drawn when a later group
// begins, because only then is its height known.
void Build(HWND dialog, DialogData& data) {
  data.tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              dialog, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Setting a maximum width is what lets a tooltip break a long hint into several lines.
  SendMessageW(data.tips, TTM_SETMAXTIPWIDTH, 0, 400);
  constexpr int kRow = 12;
  // Left: the collection options.
  int left_y = 16;
  // Right: the table group with the comparison inside it, system
  // information, then the remaining options.
  int right_y = 30;
  struct GroupBox {
    SettingsGroup group;
    int x, y, width;
  };
  // Hands out the next free row of the control's column and moves that column down: with right_y
  // at 30 this row lies at 30 and the next at 42. The RECT holds x, y, width and height, not right
  // and bottom edges, and is read that way below.
  auto place = [&](const SettingsControl& c) -> RECT {
    switch (c.group) {
      case SettingsGroup::kCollection: {
        // With left_y at 40 the line is drawn at 43 and the next row starts at 47.
        if (c.rule_before) {
          AddControl(dialog, L"STATIC", L"", SS_ETCHEDHORZ, -1, 14, left_y + 3, 188, 1);
          left_y += 7;
        }
        RECT r{14, left_y, 190, kRow};
        left_y += kRow;
        return r;
      }
      default: {
        // The indent follows the nesting: comparison options lie deepest, inside a frame that is
        // itself inside the table's.
        RECT r{c.group == SettingsGroup::kComparison ? 232
               : c.group == SettingsGroup::kExtra    ? 220
                                                     : 226,
               right_y, 186, kRow};
        right_y += kRow;
        return r;
      }
    }
  };
  SettingsGroup previous = SettingsGroup::kCollection;
  int table_top = 0, comparison_top = 0, system_top = 0;
  for (const SettingsControl& c : SettingsControls()) {
    if (c.group != previous) {
      switch (c.group) {
        case SettingsGroup::kTable:
          // The frame starts 10 units above the first row to leave room for its caption.
          table_top = right_y - 10;
          break;
        case SettingsGroup::kComparison: {
          // The zebra track bar closes the table's own options.
          AddControl(dialog, L"STATIC", W(kZebraCaption), SS_LEFT, -1, 226, right_y + 2, 60, 10);
          HWND bar = AddControl(dialog, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP,
                                kSettingsZebraBar, 284, right_y, 96, 14);
          // The position is stored in zebra_bright unconverted, so this range is also the range of
          // values the user can choose.
          SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(25, 95));
          SendMessageW(bar, TBM_SETTICFREQ, 5, 0);
          SendMessageW(bar, TBM_SETLINESIZE, 0, 25);
          SendMessageW(bar, TBM_SETPAGESIZE, 0, 25);
          AddControl(dialog, L"STATIC", L"", SS_LEFT, kSettingsZebraLabel, 382, right_y + 2, 28,
                     10);
          // Makes room for the bar and the caption of the comparison frame: a bar at 54 puts the
          // first comparison row at 76 and the frame's top at 68.
          right_y += 22;
          comparison_top = right_y - 8;
          break;
        }
        case SettingsGroup::kSystemInformation:
          // The comparison frame is closed first; right_y then grows by 4 so that the table frame,
          // which encloses it, ends below it.
          AddControl(dialog, L"BUTTON", W(SettingsGroupCaption(SettingsGroup::kComparison)),
                     BS_GROUPBOX, -1, 226, comparison_top, 182, right_y - comparison_top + 2);
          right_y += 4;
          AddControl(dialog, L"BUTTON", W(SettingsGroupCaption(SettingsGroup::kTable)), BS_GROUPBOX,
                     -1, 220, table_top, 194, right_y - table_top);
          right_y += 14;
          system_top = right_y - 10;
          break;
        case SettingsGroup::kExtra:
          AddControl(dialog, L"BUTTON", W(SettingsGroupCaption(SettingsGroup::kSystemInformation)),
                     BS_GROUPBOX, -1, 220, system_top, 194, right_y - system_top + 2);
          right_y += 8;
          break;
        default:
          break;
      }
      previous = c.group;
    }
    const RECT r = place(c);
    // WS_GROUP on kMd5_1 starts the group within which an automatic radio button clears its
    // neighbours.
    const DWORD style = (c.radio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX) | WS_TABSTOP |
                        (c.option == Option::kMd5_1 ? WS_GROUP : 0);
    HWND control = AddControl(dialog, L"BUTTON", W(c.caption), style, OptionId(c.option), r.left,
                              r.top, r.right, r.bottom);
    if (c.hint != nullptr) AddHint(data, dialog, control, c.hint);
  }
  // The longer column decides where the bottom bar lies: heights of 200 and 180 give 206.
  const int bottom = std::max(left_y, right_y) + 6;
  AddControl(dialog, L"BUTTON", W(SettingsGroupCaption(SettingsGroup::kCollection)), BS_GROUPBOX,
             -1, 6, 4, 206, left_y - 2);
  AddControl(dialog, L"BUTTON", W(kExtraGroupCaption), BS_GROUPBOX, -1, 216, 4, 202, right_y - 2);
  // Bottom bar: OK, the hidden debug check box, and the two small panels
  // that reveal it and switch debug mode.
  AddControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 6, bottom,
             60, 15);
  HWND debug = AddControl(dialog, L"BUTTON", W(kDebugCaption), BS_AUTOCHECKBOX | WS_TABSTOP,
                          kSettingsDebugBox, 74, bottom + 2, 120, 12);
  // The box is in sight from the start only if debug mode is already on; otherwise the reveal
  // panel brings it up.
  ShowWindow(debug, data.log->debug_mode() ? SW_SHOW : SW_HIDE);
  AddControl(dialog, L"STATIC", L"", SS_NOTIFY | SS_SUNKEN, kSettingsDebugPanel, 388, bottom, 14,
             15);
  AddControl(dialog, L"STATIC", L"", SS_NOTIFY | SS_SUNKEN, kSettingsRevealPanel, 404, bottom, 14,
             15);
  // The frame fits what was placed.
  RECT frame{0, 0, 424, bottom + 21};
  MapDialogRect(dialog, &frame);
  // The mapped rectangle is the client area; the caption and borders are added so that the content
  // still fits.
  AdjustWindowRectEx(&frame, GetWindowLongW(dialog, GWL_STYLE), FALSE,
                     GetWindowLongW(dialog, GWL_EXSTYLE));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      data = reinterpret_cast<DialogData*>(lparam);
      Build(dialog, *data);
      Render(dialog, *data);
      return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, kSettingsZebraBar)) {
        // Asked from the control, because wparam carries a position only for thumb messages, not
        // for keys or clicks on the channel.
        data->settings->zebra_bright =
            static_cast<int>(SendDlgItemMessageW(dialog, kSettingsZebraBar, TBM_GETPOS, 0, 0));
        Render(dialog, *data);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      if (data->rendering) return FALSE;
      // This panel only reveals the box and leaves the mode alone, while the other one switches
      // the mode and lets the box follow.
      if (id == kSettingsRevealPanel && code == STN_DBLCLK) {
        ShowDebugBox(dialog, true);
        return TRUE;
      }
      if (id == kSettingsDebugPanel && code == STN_DBLCLK) {
        const bool on = !data->log->debug_mode();
        data->log->SetDebugMode(on);
        ShowDebugBox(dialog, on);
        Render(dialog, *data);
        return TRUE;
      }
      if (id == kSettingsDebugBox && code == BN_CLICKED) {
        // Clearing the box also hides it, so switching debug mode on again starts from one of the
        // panels.
        if (IsDlgButtonChecked(dialog, id) != BST_CHECKED) {
          data->log->SetDebugMode(false);
          ShowDebugBox(dialog, false);
        } else {
          data->log->SetDebugMode(true);
        }
        Render(dialog, *data);
        return TRUE;
      }
      if (id >= kSettingsOptionBase && code == BN_CLICKED) {
        const auto option = static_cast<Option>(id - kSettingsOptionBase);
        const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        // The three MD5 options exclude each other: the one clicked is set and the other two are
        // cleared, whatever state the button reports.
        if (option == Option::kMd5_1 || option == Option::kMd5_2 || option == Option::kMd5_3) {
          for (Option radio : {Option::kMd5_1, Option::kMd5_2, Option::kMd5_3}) {
            data->settings->Set(radio, radio == option);
          }
        } else {
          data->settings->Set(option, on);
        }
        // The whole dialog is drawn from the model again, since the interlocks may have changed
        // other options than the one clicked.
        Render(dialog, *data);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool RunSettingsDialog(HWND owner, Settings& settings, EventLog& log) {
  DialogData data{&settings, &log};
  const std::vector<WORD> frame = DialogFrame(W(kSettingsTitle), 424, 300);
  // A dialog that could not be created returns 0 or -1, which counts as not confirmed.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                 reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner,
                                 SettingsProc, reinterpret_cast<LPARAM>(&data)) == IDOK;
}

}  // namespace kv::win
