/*
 * Runs the main window: builds its controls, passes the user's actions to the model and draws the
 * model's state. Render takes a snapshot, compares it with shown_, the one drawn before, and
 * updates the controls whose values differ; the first render draws everything. Changes and tasks
 * from the run's worker arrive as posted messages, so the controls are touched on the window's
 * thread. The controls must exist before the first render, and Layout waits for that render
 * because it reads shown_.
 */
#include "window/main_window.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "app/start_up.h"
#include "app/start_wizard.h"
#include "app/workspace.h"
#include "collect/default_collectors.h"
#include "engine/slots.h"
#include "engine/version.h"
#include "platform/win32/win32_common.h"
#include "platform/win32/win32_system.h"
#include "resultfile/result_file.h"
#include "window/archive_dialog.h"
#include "window/place_control.h"
#include "window/redaction_preview_dialog.h"
#include "window/save_result_dialog.h"
#include "window/screen_capture.h"
#include "window/settings_dialog.h"
#include "window/text.h"
#include "window/tool_images.h"
#include "window/wizard_dialog.h"

namespace kv::win {
namespace {

constexpr wchar_t kClassName[] = L"KvintaMainWindow";
// Numbers from WM_APP up are free for a program's own messages. kUiRequestMessage goes through the
// same switch, so a new number must differ from that one too.
constexpr UINT kChangedMessage = WM_APP + 1;
constexpr UINT kTaskMessage = WM_APP + 3;
constexpr UINT kActivateMessage = WM_APP + 4;
constexpr int kHotKeyId = 1;
// In unscaled pixels. Layout leaves this gap, SplitterAt tests for it and Drag subtracts it; if
// they disagreed, the grab zone would drift from the gap on the screen.
constexpr int kSplitter = 5;

constexpr char kSecondCopyWarning[] =
    "ВНИМАНИЕ! Открыто новое окно Kvinta!\rИнформация из предыдущего экземпляра Kvinta! могла "
    "была удалена или изменена.\rЗакройте второй экземпляр Kvinta! и воспользуйтесь "
    "командой:\rФайл / Загрузить информацию для сравнения";

COLORREF ColorOf(LogColor color) {
  switch (color) {
    case LogColor::kBlue:
      return RGB(0, 0, 255);
    case LogColor::kGreen:
      return RGB(0, 128, 0);
    default:
      return RGB(0, 0, 0);
  }
}

// The control starts with no size and, unless style has WS_VISIBLE, hidden; Layout places and
// shows it later.
HWND Child(HWND parent, const wchar_t* cls, DWORD style, int id, DWORD ex_style = 0) {
  return CreateWindowExW(ex_style, cls, L"", WS_CHILD | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Place(HWND control, int x, int y, int width, int height, bool visible) {
  PlaceControl(control, RECT{x, y, x + width, y + height}, visible);
}

void AppendRichText(HWND edit, const std::wstring& text, COLORREF color, bool bold) {
  const int end = GetWindowTextLengthW(edit);
  // An empty selection at the end makes the format below apply to the text inserted next and
  // leaves the existing text as it is.
  SendMessageW(edit, EM_SETSEL, end, end);
  CHARFORMAT2W format{};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR | CFM_BOLD;
  format.crTextColor = color;
  format.dwEffects = bold ? CFE_BOLD : 0;
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void ScrollToEnd(HWND edit) {
  const int end = GetWindowTextLengthW(edit);
  // Only the caret can be scrolled to, so it is moved to the end first.
  SendMessageW(edit, EM_SETSEL, end, end);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

}  // namespace

MainWindow::MainWindow(Platform& platform, MainWindowOptions options)
    : platform_(platform),
      options_(std::move(options)),
      panes_(platform, settings_, prompts_),
      log_(platform.files, platform.codepages),
      ctx_{platform_,       settings_,  log_, summary_, copy_buffer_,
           scratch_buffer_, run_state_, ui_,  nullptr},
      collectors_(DefaultCollectors()) {
  MainWindowHost& host = *this;
  // Built last, because it is given ctx_, which refers to the members set up above, and this
  // window as its host.
  model_ = std::make_unique<MainWindowModel>(ctx_, collectors_, host);
}

MainWindow::~MainWindow() {
  // The model stops and joins a run's worker, which may still post to the
  // window; it goes before the queue it posts into.
  model_.reset();
  for (HFONT font : {ui_font_, bold_font_, log_font_}) {
    if (font != nullptr) DeleteObject(font);
  }
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

bool MainWindow::Create(int show) {
  // The control classes, and the RichEdit class that the library below registers when loaded, must
  // exist before WM_CREATE creates controls of them.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                            ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  // RichEdit 4.1 from the system folder only, never a copy found elsewhere.
  win32::LoadSystemLibrary(L"msftedit.dll");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);

  // WM_CREATE is handled inside this call, so the controls are built and drawn once before it
  // returns. A layered window stays invisible until its attributes are set, which the first
  // RenderNow does with the opacity.
  hwnd_ = CreateWindowExW(WS_EX_LAYERED, kClassName, W(kApplicationTitle).c_str(),
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc.hInstance, this);
  if (hwnd_ == nullptr) return false;
  ShowWindow(hwnd_, show);
  UpdateWindow(hwnd_);
  // The first activation runs once the window is on the screen.
  PostMessageW(hwnd_, kActivateMessage, 0, 0);
  return true;
}

bool MainWindow::TranslateAccelerator(MSG* msg) {
  // True means the key press has already been turned into a command; the message loop must then
  // not dispatch it as well. The table is null until CreateMenuBar has run.
  return accelerators_ != nullptr && ::TranslateAcceleratorW(hwnd_, accelerators_, msg) != 0;
}

LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Windows sends WM_GETMINMAXINFO to a top-level window before WM_NCCREATE, when no object is
  // attached yet.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

int MainWindow::Scale(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_SIZE:
      // The two bars resize themselves first, because Layout measures their heights to find the
      // space left between them.
      SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
      SendMessageW(status_, WM_SIZE, 0, 0);
      Layout();
      ReportPlacement();
      return 0;
    case WM_MOVE:
      ReportPlacement();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {Scale(kMinWindowWidth), Scale(kMinWindowHeight)};
      return 0;
    }
    case WM_DPICHANGED: {
      // Set before the rest: CreateFonts scales by it, and so does the layout that SetWindowPos
      // sets off through WM_SIZE. The rectangle in lparam is the one Windows suggests for the new
      // resolution.
      dpi_ = HIWORD(wparam);
      CreateFonts();
      const auto* r = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_COMMAND:
      // STN_DBLCLK is 1, and a command from an accelerator key also has 1 in the high word, so the
      // control's id must be checked too.
      if (HIWORD(wparam) == STN_DBLCLK &&
          (LOWORD(wparam) == kPercentId || LOWORD(wparam) == kLabelId)) {
        model_->ProgressDoubleClicked();
        return 0;
      }
      OnCommand(LOWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_LBUTTONDOWN:
      // Coordinates are signed 16-bit values. With the mouse captured above or left of the window
      // they go negative: 0xFFF6 must read as -10, not 65526.
      BeginDrag(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_MOUSEMOVE:
      Drag(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_LBUTTONUP:
      if (drag_ != DragKind::kNone) {
        drag_ = DragKind::kNone;
        ReleaseCapture();
      }
      return 0;
    case WM_SETCURSOR:
      // Over a child control the default handling stays, so each control keeps its own cursor.
      // TRUE stops Windows from setting the class cursor over this one.
      if (reinterpret_cast<HWND>(wparam) == hwnd_ && LOWORD(lparam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        const DragKind kind = SplitterAt(p.x, p.y);
        if (kind != DragKind::kNone) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
          return TRUE;
        }
      }
      break;
    case WM_HOTKEY:
      if (wparam == kHotKeyId) CaptureScreen();
      return 0;
    case kChangedMessage:
      // Cleared before rendering: a change that the worker makes while Render runs then posts a
      // new message instead of being lost.
      change_posted_ = false;
      Render();
      return 0;
    case kTaskMessage:
      RunPostedTasks();
      return 0;
    case kActivateMessage:
      model_->FirstActivation(options_.files);
      return 0;
    case kUiRequestMessage:
      return WindowUi::HandleUiRequest(hwnd_, lparam);
    case WM_CLOSE:
      // The width is reported before the model closes. Returning 0 keeps Windows from destroying
      // the window by itself; that happens through CloseWindow.
      model_->TreeWidthChanged(panes_.tree_width());
      model_->Close();
      return 0;

    case WM_DESTROY:
      if (hot_key_) UnregisterHotKey(hwnd_, kHotKeyId);
      // Ends the message loop in wWinMain.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void MainWindow::CreateFonts() {
  for (HFONT* font : {&ui_font_, &bold_font_, &log_font_}) {
    if (*font != nullptr) DeleteObject(*font);
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW face = metrics.lfMessageFont;
  // A negative height asks for the size of the characters without the line's inner spacing. 9
  // points give 12 pixels at 96 dpi and 18 at 144.
  face.lfHeight = -MulDiv(9, static_cast<int>(dpi_), 72);
  ui_font_ = CreateFontIndirectW(&face);
  face.lfWeight = FW_BOLD;
  bold_font_ = CreateFontIndirectW(&face);
  LOGFONTW mono{};
  mono.lfHeight = -MulDiv(9, static_cast<int>(dpi_), 72);
  mono.lfCharSet = DEFAULT_CHARSET;
  wcscpy(mono.lfFaceName, L"Courier New");
  log_font_ = CreateFontIndirectW(&mono);
  for (HWND control : {percent_, status_}) {
    if (control != nullptr)
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ui_font_), TRUE);
  }
  // Comes after the fonts, since the first panel's width is measured with ui_font_.
  if (status_ != nullptr) SetStatusParts();
  if (label_ != nullptr)
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), TRUE);
  panes_.SetFonts(ui_font_, ui_font_, bold_font_);
  findings_pane_.SetFont(ui_font_, Scale(16), static_cast<int>(dpi_));
  panes_.SetIconSize(Scale(16));
  for (HWND control : {summary_view_, log_view_}) {
    if (control != nullptr)
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ui_font_), TRUE);
  }
}

void MainWindow::OnCreate() {
  // GetDpiForWindow exists from Windows 10 on; earlier systems scale the
  // whole window themselves.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  if (auto query = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")))) {
    dpi_ = query(hwnd_);
  }
  if (dpi_ == 0) dpi_ = 96;
  // The window and its thread are recorded before the model is started below, because Changed
  // compares the calling thread with ui_thread_.
  ui_.SetWindow(hwnd_);
  ui_thread_ = GetCurrentThreadId();

  // The order matters: the panes add buttons to the finished toolbar and use its images, and
  // CreateFonts sends fonts to controls that must already exist.
  CreateMenuBar();
  CreateToolBar();
  CreatePanes();
  CreateFonts();

  // Start-up: only now, with the other copy known, may the slots be touched.
  const WindowGeometry g = model_->CreateWindowState(options_.other_copy_running);
  // The combination Alt+Shift+F9 is system-wide and can be held by one window at a time.
  // Registration fails when another program or another copy has it, so a failure brings the same
  // warning as a known second copy.
  hot_key_ = RegisterHotKey(hwnd_, kHotKeyId, MOD_ALT | MOD_SHIFT, VK_F9) != 0;
  if (!hot_key_ || options_.other_copy_running) ui_.ShowMessage(kSecondCopyWarning);

  panes_.SetTreeWidth(settings_.tree.width);
  // Stored sizes below the minimum are raised to it, as a width of 0 would be.
  SetWindowPos(hwnd_, nullptr, g.left, g.top, std::max(g.width, Scale(kMinWindowWidth)),
               std::max(g.height, Scale(kMinWindowHeight)), SWP_NOZORDER | SWP_NOACTIVATE);
  ReportPlacement();
  // This button mirrors the viewer's panes, not the snapshot, so Render does not update it;
  // OnCommand does the same after each switch.
  SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kDosToWin),
               panes_.model().oem_to_ansi());
  Render();
}

void MainWindow::CreateMenuBar() {
  menu_ = CreateMenu();
  HMENU file = CreatePopupMenu();
  std::vector<ACCEL> keys;
  std::vector<const CommandInfo*> file_items;
  std::vector<std::string> file_captions;
  for (const CommandInfo& info : WindowCommands()) {
    if (info.menu_text == nullptr) continue;
    file_items.push_back(&info);
    file_captions.emplace_back(info.menu_text);
  }
  // The captions go in together and come back in the same order, so index i still belongs to
  // file_items[i].
  file_captions = WithAccessKeys(file_captions);
  for (size_t i = 0; i < file_items.size(); ++i) {
    const CommandInfo& info = *file_items[i];
    if (info.command == Command::kExit) AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    std::wstring text = W(file_captions[i]);
    if (info.shortcut != nullptr) {
      text += L"\t" + W(info.shortcut);
      // The shortcut's last character serves as the virtual-key code: for a text ending in "+O" it
      // is 'O'. That works for capital letters and digits, whose codes equal their key codes, and
      // the key is always combined with Ctrl.
      const char key = info.shortcut[std::char_traits<char>::length(info.shortcut) - 1];
      keys.push_back({FVIRTKEY | FCONTROL, static_cast<WORD>(key),
                      static_cast<WORD>(CommandId(info.command))});
    }
    AppendMenuW(file, MF_STRING, CommandId(info.command), text.c_str());
  }
  HMENU help = CreatePopupMenu();
  std::vector<std::string> help_captions;
  for (const HelpLink& link : HelpLinks()) {
    help_captions.emplace_back(CommandInfoOf(link.command).tool_text);
  }
  // Added last, after the links, so it is help_captions.back() below while the indexes before it
  // match HelpLinks().
  help_captions.emplace_back("О программе");
  help_captions = WithAccessKeys(help_captions);
  for (size_t i = 0; i < HelpLinks().size(); ++i) {
    AppendMenuW(help, MF_STRING, CommandId(HelpLinks()[i].command), W(help_captions[i]).c_str());
  }
  AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(help, MF_STRING, CommandId(Command::kAbout), W(help_captions.back()).c_str());
  const std::vector<std::string> bar = WithAccessKeys({"Файл", "Справка"});
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), W(bar[0]).c_str());
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(help), W(bar[1]).c_str());
  // From here on the window owns the menu and its submenus and destroys them with itself.
  SetMenu(hwnd_, menu_);
  accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void MainWindow::CreateToolBar() {
  toolbar_ =
      Child(hwnd_, TOOLBARCLASSNAMEW,
            WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP, kToolBarId);
  // The toolbar needs the structure's size before buttons are added, to know which version of
  // TBBUTTON it is given.
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // With mixed buttons, a caption is drawn beside the picture only where BTNS_SHOWTEXT is set; the
  // other buttons show their picture alone.
  SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_DRAWDDARROWS);
  tool_images_ = MakeToolImages(Scale(16));
  SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(tool_images_));
  std::vector<TBBUTTON> buttons;
  std::vector<std::wstring> texts;
  // iString below points into these strings. Growth of the vector would move them and leave
  // earlier pointers dangling, so room for the largest possible number is taken first.
  texts.reserve(WindowCommands().size());
  for (const CommandInfo& info : WindowCommands()) {
    if (info.tool_text == nullptr) continue;
    texts.push_back(W(info.tool_text));
    TBBUTTON b{};
    b.iBitmap = ToolImageOf(info.command);
    b.idCommand = CommandId(info.command);
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_AUTOSIZE;
    if (info.check) b.fsStyle |= BTNS_CHECK;
    if (info.command == Command::kStart) b.fsStyle |= BTNS_DROPDOWN;
    if (info.command == Command::kStart || info.command == Command::kStop ||
        info.command == Command::kSettings || info.command == Command::kShowLog ||
        info.command == Command::kSaveLog || info.command == Command::kCheck) {
      b.fsStyle |= BTNS_SHOWTEXT;
    }
    b.iString = reinterpret_cast<INT_PTR>(texts.back().c_str());
    if (info.command == Command::kOpenResult || info.command == Command::kToggleEvents ||
        info.command == Command::kSupportSite || info.command == Command::kCheck) {
      // A separator goes in front of each command that starts a new group.
      TBBUTTON gap{};
      gap.fsStyle = BTNS_SEP;
      buttons.push_back(gap);
    }
    buttons.push_back(b);
  }
  SendMessageW(toolbar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageW(toolbar_, TB_SETMAXTEXTROWS, 1, 0);
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
}

void MainWindow::CreatePanes() {
  // SS_NOTIFY makes a static control report clicks; without it the STN_DBLCLK that Handle waits
  // for would not come.
  percent_ = Child(hwnd_, L"STATIC", SS_CENTER | SS_NOTIFY, kPercentId);
  progress_ = Child(hwnd_, PROGRESS_CLASSW, 0, kProgressBarId);
  // The object's address travels as the reference data and comes back as ProgressProc's last
  // argument.
  SetWindowSubclass(progress_, ProgressProc, 0, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
  label_ = Child(hwnd_, L"STATIC", SS_CENTER | SS_NOTIFY | SS_ENDELLIPSIS, kLabelId);
  prompts_.SetOwner(hwnd_);
  panes_.Create(hwnd_, kViewerId, Scale(16));
  panes_.AddToolButtons(toolbar_, tool_images_, Scale(16), CommandId(Command::kWordWrap));
  const DWORD edit_style =
      WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_TABSTOP;
  summary_view_ = Child(hwnd_, MSFTEDIT_CLASS, edit_style, kSummaryId, WS_EX_CLIENTEDGE);
  log_view_ = Child(hwnd_, MSFTEDIT_CLASS, edit_style, kEventLogId, WS_EX_CLIENTEDGE);
  copy_view_ =
      Child(hwnd_, MSFTEDIT_CLASS, edit_style | WS_HSCROLL, kCopyBufferId, WS_EX_CLIENTEDGE);
  for (HWND edit : {summary_view_, log_view_, copy_view_}) {
    // A RichEdit control is limited to 32,767 characters by default, which a long log can exceed.
    // The first message takes the limit in wparam, the second in lparam.
    SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  }
  status_ = Child(hwnd_, STATUSCLASSNAMEW, WS_VISIBLE | SBARS_SIZEGRIP, kStatusBarId);
  findings_pane_.Create(
      hwnd_, kFindingsId,
      [this](size_t row) {
        // The panes are drawn again only when the model reports that the row led to a node.
        if (findings_.ShowRow(row, panes_.model().catalogue())) panes_.Render();
      },
      [this] {
        findings_.Hide();
        // Hiding changes the layout as well, and Render reaches Layout through RenderFindings.
        Render();
      });
}

MainWindow::DragKind MainWindow::SplitterAt(int, int y) const {
  // In the running layout, or with the events pane hidden, there is no splitter to take hold of.
  if (!rendered_ || shown_.running_layout || !shown_.events_shown) return DragKind::kNone;
  // The gap starts at the result region's lower edge: with a bottom of 400, y from 400 to 404
  // belongs to it.
  if (y >= tree_rect_.bottom && y < tree_rect_.bottom + kSplitter) return DragKind::kEvents;
  if (shown_.state.debug_mode && y >= copy_top_ - kSplitter && y < copy_top_) {
    return DragKind::kCopyBuffer;
  }
  return DragKind::kNone;
}

void MainWindow::BeginDrag(int x, int y) {
  drag_ = SplitterAt(x, y);
  // With the mouse captured, moves and the button's release still arrive when the pointer leaves
  // the window or passes over a child.
  if (drag_ != DragKind::kNone) SetCapture(hwnd_);
}

void MainWindow::Drag(int, int y) {
  if (drag_ == DragKind::kNone) return;
  if (drag_ == DragKind::kCopyBuffer) {
    // The height is the distance from the pointer to the bottom of the events area. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    copy_height_ = std::clamp(events_bottom_ - y, Scale(20), std::max(Scale(20), events_height_));
  } else {
    // At 96 dpi, with the events area ending at 700 and the pointer at 500, the height is 700 -
    // 500 - 5 = 195. With the result region starting at 30 the most is 700 - 30 - 60 = 610, which
    // leaves that region some room.
    events_height_ = std::clamp(
        events_bottom_ - y - kSplitter, Scale(40),
        std::max(Scale(40), events_bottom_ - static_cast<int>(tree_rect_.top) - Scale(60)));
  }
  Layout();
}

void MainWindow::Layout() {
  // WM_SIZE can arrive while the controls are still being created, and before the first render
  // shown_ holds no state to lay out by.
  if (status_ == nullptr || !rendered_) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT bar;
  GetWindowRect(toolbar_, &bar);
  const int top = bar.bottom - bar.top;
  GetWindowRect(status_, &bar);
  const int bottom = client.bottom - (bar.bottom - bar.top);
  const int width = client.right;
  // Kept for the drag code, together with copy_top_ and tree_rect_ below: hit tests and drags must
  // use the positions last laid out.
  events_bottom_ = bottom;
  const bool debug = shown_.state.debug_mode;

  // The events pane's area: the run summary, or in debug mode the event log
  // with the copy buffer below it behind a splitter.
  auto place_events = [&](int events_top, bool shown) {
    const int height = bottom - events_top;
    // The copy buffer gives way so that the log keeps 20 scaled pixels: at 96 dpi an area 200 high
    // allows at most 175. copy_height_ itself stays unchanged, so the wanted height returns when
    // there is room again.
    const int copy = std::min(copy_height_, std::max(0, height - Scale(20) - kSplitter));
    copy_top_ = bottom - copy;
    Place(summary_view_, 0, events_top, width, height, shown && !debug);
    Place(log_view_, 0, events_top, width, height - copy - kSplitter, shown && debug);
    Place(copy_view_, 0, copy_top_, width, copy, shown && debug);
  };
  if (shown_.running_layout) {
    // The progress region on top; the events pane fills the rest.
    const int region = Scale(58);
    Place(percent_, Scale(8), top + Scale(6), width - Scale(16), Scale(16), true);
    Place(progress_, Scale(8), top + Scale(23), width - Scale(16), Scale(14), true);
    Place(label_, Scale(8), top + Scale(39), width - Scale(16), Scale(17), true);
    Place(panes_.hwnd(), 0, 0, 0, 0, false);
    Place(findings_pane_.hwnd(), 0, 0, 0, 0, false);
    // An empty region: the result panes are hidden during a run.
    tree_rect_ = {0, top, 0, top};
    place_events(top + region, true);
  } else {
    for (HWND control : {percent_, progress_, label_}) Place(control, 0, 0, 0, 0, false);
    const bool events_shown = shown_.events_shown;
    // The result region keeps at least 60 scaled pixels while the window is tall enough. At 96
    // dpi, with top 30 and bottom 400, the events pane gets at most 310, whatever height was
    // dragged before.
    const int events = events_shown ? std::min(events_height_, bottom - top - Scale(60)) : 0;
    const int result_bottom = events_shown ? bottom - events - kSplitter : bottom;
    // The findings pane, when shown, takes the bottom of the result region.
    const int findings =
        findings_shown_ ? std::min(Scale(findings_height_), (result_bottom - top) / 2) : 0;
    tree_rect_ = {0, top, width, result_bottom};
    Place(panes_.hwnd(), 0, top, width, result_bottom - top - findings, true);
    Place(findings_pane_.hwnd(), 0, result_bottom - findings, width, findings, findings > 0);
    place_events(bottom - events, events_shown);
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::Changed() {
  // A change made on the window's own thread (a command) is on the screen
  // when the command returns; one from the run's worker comes as one
  // message for any number of changes until the window has rendered.
  if (GetCurrentThreadId() == ui_thread_ && !rendering_ && rendered_) {
    Render();
    return;
  }
  // The exchange sets the flag and tells whether it was set before in one step, so of several
  // threads calling at once only one posts.
  if (!change_posted_.exchange(true)) PostMessageW(hwnd_, kChangedMessage, 0, 0);
}

void MainWindow::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
  }
  // Posted after the task is in the queue, so the handler finds it there. The message carries no
  // task itself; one message may run several tasks, and a later one may find the queue empty.
  PostMessageW(hwnd_, kTaskMessage, 0, 0);
}

void MainWindow::RunPostedTasks() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    // The tasks are taken out under the lock and run without it, so a task can call Post without a
    // deadlock and the worker is not held up. What it posts runs with the next message.
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task();
}

void MainWindow::Render() {
  // While set, Changed posts a message instead of calling back into here.
  rendering_ = true;
  RenderNow();
  rendering_ = false;
  // What changed is painted now: during a run the worker's messages keep
  // coming, and painting waits for a queue with no message left in it.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void MainWindow::RenderNow() {
  const MainWindowSnapshot now = model_->Snapshot();
  const bool first = !rendered_;
  const MainWindowSnapshot before = shown_;
  // Replaced before any control is touched, because Layout and the splitter test read shown_ and
  // must see the new state; before keeps the old one for the comparisons.
  shown_ = now;
  rendered_ = true;

  const WindowState& a = before.state;
  const WindowState& b = now.state;
  if (first || a.running != b.running || a.result_present != b.result_present ||
      a.debug_mode != b.debug_mode || a.busy != b.busy || a.stop_requested != b.stop_requested) {
    RenderCommands(b);
  }
  if (first || before.events_shown != now.events_shown ||
      before.events_switch != now.events_switch) {
    RenderEventsSwitch(now.events_shown, now.events_switch);
  }
  if (first || before.window_caption != now.window_caption) {
    SetWindowTextW(hwnd_, W(now.window_caption).c_str());
  }
  if (first || before.variant != now.variant) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_IMAGE;
    info.iImage = StartImageOf(now.variant);
    SendMessageW(toolbar_, TB_SETBUTTONINFOW, CommandId(Command::kStart),
                 reinterpret_cast<LPARAM>(&info));
  }
  if (first || before.word_wrap != now.word_wrap) {
    SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kWordWrap), now.word_wrap);
    panes_.SetWordWrap(now.word_wrap);
  }
  if (first || before.opacity != now.opacity) {
    // The first call also brings the layered window into sight. The opacity is cut to one byte,
    // with 255 fully opaque.
    SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(now.opacity), LWA_ALPHA);
  }
  // The panes get their size before the viewer fills them: text loaded into
  // a pane still shrunk by the run would stay scrolled, its first line and
  // left edge cut off.
  if (first || before.running_layout != now.running_layout ||
      before.events_shown != now.events_shown || a.debug_mode != b.debug_mode) {
    Layout();
  }
  RenderViewer(now);
  RenderFindings(before, now, first);
  if (!first && a.debug_mode != b.debug_mode) {
    // The views that come into sight were filled while hidden: they show
    // their newest lines, painted afresh.
    for (HWND view : {summary_view_, log_view_, copy_view_}) {
      ScrollToEnd(view);
      RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
  }

  // The progress region and status bar panels 1 and 2.
  if (first || before.percentage != now.percentage) {
    // The bar's position is sent along with the text, so it moves when the percentage's text
    // changes. Two leading tabs make the status bar align the text to the right.
    const std::wstring percent = W(now.percentage);
    SetWindowTextW(percent_, percent.c_str());
    SendMessageW(progress_, PBM_SETPOS, now.cursor, 0);
    SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>((L"\t\t" + percent).c_str()));
  }
  if (first || before.label != now.label) SetWindowTextW(label_, W(now.label).c_str());
  if (first || before.status_text != now.status_text) {
    SendMessageW(status_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(W(now.status_text).c_str()));
  }
  // Runs on every render: the feed is not part of the snapshot, so no comparison would tell that
  // new lines wait in it.
  RenderFeed();
}

void MainWindow::RenderViewer(const MainWindowSnapshot& now) {
  ViewerModel& viewer = panes_.model();
  // The panes hold no more of a file than the settings allow, and never
  // more than RichEdit can hold in this process, so the control is never
  // handed more than the cut.
  viewer.SetViewLimit(std::min(model_->settings().ViewLimitBytes(), kMostPaneBytes));
  // The viewer's own state is compared, not the previous snapshot, so the second slot is shown or
  // reset once, when the two disagree.
  if (now.comparison_shown && !viewer.slot2_visible()) panes_.ShowSlot2();
  if (!now.comparison_shown && viewer.slot2_visible()) panes_.ResetSlots();
  SlotPane& slot1 = viewer.slot(1);
  SlotPane& slot2 = viewer.slot(2);
  if (slot1.caption() != now.slot1_caption || slot1.caption_visible() != now.slot1_caption_shown ||
      slot2.caption() != now.slot2_caption) {
    slot1.SetCaption(now.slot1_caption);
    slot1.SetCaptionVisible(now.slot1_caption_shown);
    slot2.SetCaption(now.slot2_caption);
    panes_.Render();
  }
  // The generation changes when the catalogue does; the current node is then selected again so the
  // panes show the new content.
  if (now.catalogue_generation != catalogue_shown_) {
    catalogue_shown_ = now.catalogue_generation;
    panes_.ReselectCurrentNode();
  }
}

void MainWindow::RenderFindings(const MainWindowSnapshot& before, const MainWindowSnapshot& now,
                                bool first) {
  // Findings describe the results that were checked: a run, an open, a
  // clear or the comparison pane coming or going puts others in the slots.
  if (!first &&
      ((now.state.running && !before.state.running) ||
       before.state.result_present != now.state.result_present ||
       before.slot1_caption != now.slot1_caption || before.slot2_caption != now.slot2_caption ||
       before.comparison_shown != now.comparison_shown)) {
    findings_.Clear();
  }
  findings_pane_.Render(findings_);
  // The pane takes its space from the result region, so the layout is redone only when it appears
  // or goes away.
  if (findings_shown_ != findings_.shown()) {
    findings_shown_ = findings_.shown();
    Layout();
  }
}

void MainWindow::RunCheck() {
  ViewerModel& viewer = panes_.model();
  HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  findings_.Check(platform_, viewer.slot(1).Folder(),
                  viewer.slot2_visible() ? viewer.slot(2).Folder() : std::string());
  SetCursor(cursor);
  Render();
}

void MainWindow::RenderCommands(const WindowState& state) {
  for (const CommandInfo& info : WindowCommands()) {
    const int id = CommandId(info.command);
    const bool enabled = CommandEnabled(info.command, state);
    // Looked up by command id, which also searches the submenus, so the bar's handle is enough.
    // Commands without a menu entry or tool button are passed over.
    EnableMenuItem(menu_, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    if (info.tool_text != nullptr) {
      SendMessageW(toolbar_, TB_ENABLEBUTTON, id, enabled);
      SendMessageW(toolbar_, TB_HIDEBUTTON, id, !CommandVisible(info.command, state));
    }
  }
  DrawMenuBar(hwnd_);
}

void MainWindow::RenderFeed() {
  LogFeed::Batch batch = model_->TakeFeed();
  if (batch.log_cleared) {
    // Clearing comes before the batch's paragraphs are appended, so they stay. The counter goes
    // back to 0 with it, or the emptied log would start with a blank line.
    SetWindowTextW(log_view_, L"");
    log_lines_ = 0;
  }
  for (const LogParagraph& p : batch.paragraphs) {
    // The break goes in front of each paragraph but the first, so the text does not end in an
    // empty line: "a" and "b" give "a\rb".
    AppendRichText(log_view_, (log_lines_++ == 0 ? L"" : L"\r") + W(p.text), ColorOf(p.color),
                   p.bold);
  }
  for (const std::string& line : batch.summary_lines) {
    AppendRichText(summary_view_, (summary_lines_++ == 0 ? L"" : L"\r") + W(line), RGB(0, 0, 0),
                   false);
  }
  if (batch.copy_cleared) SetWindowTextW(copy_view_, L"");
  if (!batch.copy_lines.empty()) {
    std::wstring text;
    for (const std::string& line : batch.copy_lines) {
      // The lines are joined into one text and appended in a single step. The break is left out
      // only for the very first line of an empty control.
      if (GetWindowTextLengthW(copy_view_) > 0 || !text.empty()) text += L"\r";
      text += W(line);
    }
    AppendRichText(copy_view_, text, RGB(0, 0, 0), false);
    ScrollToEnd(copy_view_);
  }
  if (!batch.paragraphs.empty()) ScrollToEnd(log_view_);
  if (!batch.summary_lines.empty()) ScrollToEnd(summary_view_);
}

void MainWindow::SetStatusParts() {
  // Panel 0 is 65 pixels, or as wide as its text where the font needs more.
  HDC dc = GetDC(status_);
  HGDIOBJ old = SelectObject(dc, ui_font_);
  SIZE text{};
  const std::wstring caption = W(kEventsShownText);
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  // The device context must get its own font back before it is released.
  SelectObject(dc, old);
  ReleaseDC(status_, dc);
  // At 96 dpi a text 70 pixels wide gives max(65, 70 + 12) = 82. The values in parts are right
  // edges, so the second panel ends at 142, and -1 stretches the third to the window's edge.
  const int first = std::max(Scale(65), static_cast<int>(text.cx) + Scale(12));
  const int parts[] = {first, first + Scale(60), -1};
  SendMessageW(status_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
}

void MainWindow::RenderEventsSwitch(bool shown, const std::string& text) {
  // Lowered border and right-aligned while the pane is shown, raised and
  // left-aligned while hidden.
  const std::wstring panel = shown ? L"\t\t" + W(text) : W(text);
  // wparam combines the panel's number, 0 here, with the border style; with no style bit set the
  // border is lowered.
  SendMessageW(status_, SB_SETTEXTW, shown ? 0 : SBT_POPOUT,
               reinterpret_cast<LPARAM>(panel.c_str()));
  SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kToggleEvents), shown);
}

void MainWindow::ReportPlacement() {
  // A minimised or maximised window's rectangle is not its normal place, so it is not reported and
  // the model keeps the last normal one.
  if (hwnd_ == nullptr || model_ == nullptr || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  model_->WindowPlaced({r.left, r.right - r.left, r.top, r.bottom - r.top});
}

LRESULT MainWindow::OnNotify(NMHDR* header) {
  if (header->hwndFrom == status_ && header->code == NM_CLICK) {
    model_->ToggleEventsPane(false);
    return 0;
  }
  if (header->hwndFrom == toolbar_ && header->code == TBN_DROPDOWN) {
    ShowVariantMenu();
    // Tells the toolbar that the arrow's click has been dealt with.
    return TBDDRET_DEFAULT;
  }
  // The variants list is also the context menu of "Пуск".
  if (header->hwndFrom == toolbar_ && header->code == NM_RCLICK &&
      reinterpret_cast<NMMOUSE*>(header)->dwItemSpec ==
          static_cast<DWORD_PTR>(CommandId(Command::kStart))) {
    ShowVariantMenu();
    return TRUE;
  }
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // For a toolbar's tooltip, idFrom is the button's command id.
    const int id = static_cast<int>(header->idFrom);
    for (const CommandInfo& command : WindowCommands()) {
      if (CommandId(command.command) != id || command.tool_text == nullptr) continue;
      // The tooltip reads the text after this function has returned, so it is kept in a member,
      // not a local variable.
      tip_ = command.command == Command::kStart ? W(model_->StartTip()) : W(command.tool_text);
      info->lpszText = const_cast<wchar_t*>(tip_.c_str());
    }
    return 0;
  }
  return 0;
}

LRESULT CALLBACK MainWindow::ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR, DWORD_PTR self) {
  // The progress bar tells its parent of no clicks: its double click is
  // told by two presses close in time and place.
  if (message == WM_LBUTTONDOWN) {
    POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    reinterpret_cast<MainWindow*>(self)->ProgressPressed(at);
  }
  // The press still goes on to the control's own handling.
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

void MainWindow::ProgressPressed(POINT at) {
  const DWORD now = GetMessageTime();
  // Unsigned subtraction stays right when the millisecond counter wraps: a press at 0xFFFFFFF0 and
  // one at 0x10 are 32 apart. The system gives the full width and height of the double-click area,
  // hence the halves: a width of 4 allows 2 pixels to either side.
  if (progress_pressed_ && now - progress_press_time_ <= GetDoubleClickTime() &&
      std::abs(at.x - progress_press_at_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
      std::abs(at.y - progress_press_at_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
    // Forgetting the press keeps a third quick click from counting as a second double click.
    progress_pressed_ = false;
    model_->ProgressDoubleClicked();
    return;
  }
  progress_pressed_ = true;
  progress_press_time_ = now;
  progress_press_at_ = at;
}

void MainWindow::ShowVariantMenu() {
  HMENU menu = CreatePopupMenu();
  const CollectionVariant selected = model_->Snapshot().variant;
  for (const VariantInfo& v : StartVariants()) {
    AppendMenuW(menu, MF_STRING | (v.variant == selected ? MF_CHECKED : 0), CommandId(v.command),
                W(v.text).c_str());
  }
  RECT r;
  SendMessageW(toolbar_, TB_GETRECT, CommandId(Command::kStart), reinterpret_cast<LPARAM>(&r));
  // The button's rectangle is relative to the toolbar, while the menu needs screen coordinates.
  // The RECT is converted as two points, its top left and bottom right corners.
  MapWindowPoints(toolbar_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // The choice arrives as an ordinary WM_COMMAND to this window, so the variants go through
  // OnCommand like other commands.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, hwnd_, nullptr);
  DestroyMenu(menu);
}

void MainWindow::OnCommand(int id) {
  // The panes are asked first and take the ids that are theirs; what is left below kCommandBase is
  // no command of this window.
  if (panes_.OnCommand(id)) return;
  if (id < kCommandBase) return;
  const auto command = static_cast<Command>(id - kCommandBase);
  // Leaving by the menu reports the tree's width as WM_CLOSE does, so both ways store it.
  if (command == Command::kExit) model_->TreeWidthChanged(panes_.tree_width());
  if (command == Command::kLoadSettings) {
    LoadSettings();
    return;
  }
  // The OEM switch belongs to the viewer's panes.
  if (command == Command::kCheck) {
    // This command does not go through Execute, so whether it is enabled must be checked here.
    if (model_->Enabled(command)) RunCheck();
    return;
  }
  if (command == Command::kDosToWin) {
    panes_.SetOemToAnsi(!panes_.model().oem_to_ansi());
    SendMessageW(toolbar_, TB_CHECKBUTTON, id, panes_.model().oem_to_ansi());
    return;
  }
  model_->Execute(command);
}

void MainWindow::LoadSettings() {
  // The settings hold the window's place and the tree's width as they are
  // now; a loaded file's other ones are applied, as at a start, so the
  // window shows what the settings will store.
  model_->TreeWidthChanged(panes_.tree_width());
  // Copied after the width was reported and before the file is loaded, so a difference afterwards
  // comes from the load.
  const WindowGeometry window_before = settings_.window;
  const int tree_before = settings_.tree.width;
  model_->Execute(Command::kLoadSettings);
  if (settings_.tree.width != tree_before) panes_.SetTreeWidth(settings_.tree.width);
  const WindowGeometry g = settings_.window;
  // A window that is minimised or maximised stays as it is. The sizes are raised to the minimum as
  // in OnCreate.
  if (g != window_before && !IsIconic(hwnd_) && !IsZoomed(hwnd_)) {
    SetWindowPos(hwnd_, nullptr, g.left, g.top, std::max(g.width, Scale(kMinWindowWidth)),
                 std::max(g.height, Scale(kMinWindowHeight)), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::string MainWindow::AskSavePath(const std::string& default_name) {
  bool hide = settings_.Get(Option::kRedact);
  std::string path = AskResultPath(hwnd_, default_name, &hide);
  // The dialog's choice is stored only with a path: cancelling leaves the option as it was.
  if (!path.empty()) settings_.Set(Option::kRedact, hide);
  return path;
}

void MainWindow::ShowRedactionPreview(RedactionPreview& preview) {
  ShowRedactionPreviewDialog(hwnd_, preview);
}

std::string MainWindow::AskOpenPath(OpenKind kind) {
  const bool result = kind == OpenKind::kResult;
  wchar_t path[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd_;
  // Pairs of a shown name and a pattern, each closed by a zero. The literal's own closing zero
  // adds the second one that ends the list.
  ofn.lpstrFilter = result ? L"Kvinta! (*.kv)\0*.kv\0Все файлы (*.*)\0*.*\0"
                           : L"Kvinta! (*.ini)\0*.ini\0Все файлы (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = result ? L"kv" : L"ini";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // Cancelling and a failed dialog both give the empty path.
  if (!GetOpenFileNameW(&ofn)) return "";
  return U8(path);
}

bool MainWindow::EditSettings() { return RunSettingsDialog(hwnd_, settings_, log_); }

bool MainWindow::RunWizard() {
  // A restart is offered only where elevation would gain something, and not beside another copy,
  // which keeps the slots.
  const bool offer = win32::IsAdministratorNotElevated() && !options_.other_copy_running;
  switch (RunStartWizard(hwnd_, settings_, offer)) {
    case WizardAnswer::kGoOn:
      return true;
    case WizardAnswer::kRestartElevated:
      // Read by wWinMain once the message loop has ended. The close is posted, not sent, so the
      // window is not torn down while the wizard's caller is still running.
      restart_elevated_ = true;
      PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return false;
    case WizardAnswer::kCancel:
      break;
  }
  return false;
}

void MainWindow::OpenInShell(const std::string& target) {
  ShellExecuteW(hwnd_, nullptr, W(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MainWindow::ShowAbout(const std::string& text) {
  MessageBoxW(hwnd_, W(text).c_str(), W(kApplicationTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::SetBusy(bool busy) {
  // The file commands block the window's thread, so the cursor set here
  // stays until they return.
  if (busy) {
    // The cursor replaced here is put back by the call with false, so calls must come in pairs.
    busy_cursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    SetCursor(busy_cursor_);
    busy_cursor_ = nullptr;
  }
  // What the command changed is on the screen before it goes on.
  Render();
}

void MainWindow::CloseWindow() { DestroyWindow(hwnd_); }

ArchiveBrowser::Request MainWindow::ShowArchive(ArchiveBrowser& browser) {
  return ShowArchiveDialog(hwnd_, browser);
}

void MainWindow::CompareSlots() { panes_.Compare(); }

void MainWindow::CaptureScreen() {
  // The full name is needed: inside the class, the short one would find this method itself.
  kv::win::CaptureScreen(hwnd_, ctx_);
  model_->ScreenCaptured();
}

}  // namespace kv::win
