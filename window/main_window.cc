#include "window/main_window.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>

#include "app/start_up.h"
#include "app/start_wizard.h"
#include "app/workspace.h"
#include "archive/result_file.h"
#include "collect/default_collectors.h"
#include "engine/slots.h"
#include "engine/version.h"
#include "window/screen_capture.h"
#include "window/settings_dialog.h"
#include "window/text.h"
#include "window/tool_images.h"
#include "window/wizard_dialog.h"

namespace kv::win {
namespace {

constexpr wchar_t kClassName[] = L"KvintaMainWindow";
constexpr UINT kRunStateMessage = WM_APP + 1;
constexpr UINT kFeedMessage = WM_APP + 2;
constexpr UINT kRunEndedMessage = WM_APP + 3;
constexpr UINT kActivateMessage = WM_APP + 4;
constexpr int kHotKeyId = 1;
constexpr int kSplitter = 5;

constexpr char kSecondCopyWarning[] =
    "ВНИМАНИЕ! Открыто новое окно Kvinta!\rИнформация из предыдущего экземпляра Kvinta! могла "
    "была удалена или изменена.\rЗакройте второй экземпляр Kvinta! и воспользуйтесь "
    "командой:\rФайл / Загрузить информацию для сравнения";
constexpr char kEventsHidden[] = " События >";
constexpr char kEventsShown[] = " События <";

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

HWND Child(HWND parent, const wchar_t* cls, DWORD style, int id, DWORD ex_style = 0) {
  return CreateWindowExW(ex_style, cls, L"", WS_CHILD | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Place(HWND control, int x, int y, int width, int height, bool visible) {
  SetWindowPos(control, nullptr, x, y, std::max(width, 0), std::max(height, 0),
               SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void AppendRichText(HWND edit, const std::wstring& text, COLORREF color, bool bold) {
  const int end = GetWindowTextLengthW(edit);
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
  RunHooks hooks;
  hooks.enable_result_commands = [this] { result_ready_ = true; };
  hooks.leave_debug_mode = [this] { debug_left_ = true; };
  hooks.autosave = [this] { autosave_pending_ = true; };
  run_ = std::make_unique<CollectionRun>(ctx_, collectors_, std::move(hooks));
}

MainWindow::~MainWindow() {
  if (worker_.joinable()) {
    run_state_.RequestStop();
    worker_.join();
  }
  for (HFONT font : {ui_font_, bold_font_, log_font_}) {
    if (font != nullptr) DeleteObject(font);
  }
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

bool MainWindow::Create(int show) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                            ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  LoadLibraryW(L"msftedit.dll");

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
  return accelerators_ != nullptr && ::TranslateAcceleratorW(hwnd_, accelerators_, msg) != 0;
}

LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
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
      SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
      SendMessageW(status_, WM_SIZE, 0, 0);
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {Scale(590), Scale(383)};
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      CreateFonts();
      const auto* r = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == STN_DBLCLK &&
          (LOWORD(wparam) == kPercentId || LOWORD(wparam) == kLabelId)) {
        if (state_.running) SetDebugMode(true);
        return 0;
      }
      OnCommand(LOWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_LBUTTONDOWN:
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
    case kRunStateMessage:
      state_posted_ = false;
      RenderRunState();
      return 0;
    case kFeedMessage:
      RenderFeed();
      return 0;
    case kRunEndedMessage:
      OnRunEnded(static_cast<RunOutcome>(wparam));
      return 0;
    case kActivateMessage:
      OnFirstActivation();
      return 0;
    case kUiRequestMessage:
      return WindowUi::HandleUiRequest(hwnd_, lparam);
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      if (hot_key_) UnregisterHotKey(hwnd_, kHotKeyId);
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
  if (status_ != nullptr) SetStatusParts();
  if (label_ != nullptr)
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), TRUE);
  panes_.SetFonts(ui_font_, ui_font_, bold_font_);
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
  ui_.SetWindow(hwnd_);
  log_.SetChangeObserver([this] {
    if (feed_.CaptureLog(log_)) PostMessageW(hwnd_, kFeedMessage, 0, 0);
  });
  summary_.SetChangeObserver([this] {
    if (feed_.CaptureSummary(summary_)) PostMessageW(hwnd_, kFeedMessage, 0, 0);
  });
  run_state_.SetChangeObserver([this] {
    if (!state_posted_.exchange(true)) PostMessageW(hwnd_, kRunStateMessage, 0, 0);
  });

  CreateMenuBar();
  CreateToolBar();
  CreatePanes();
  CreateFonts();

  // Start-up: only now, with the other copy known, may the slots be touched.
  const StartUpResult start = StartUp(ctx_, options_.other_copy_running);
  hot_key_ = RegisterHotKey(hwnd_, kHotKeyId, MOD_ALT | MOD_SHIFT, VK_F9) != 0;
  if (!hot_key_ || options_.other_copy_running) ui_.ShowMessage(kSecondCopyWarning);
  SetWindowTextW(hwnd_, W(start.window_title).c_str());

  const WindowGeometry& g = settings_.window;
  panes_.SetTreeWidth(settings_.tree.width);
  SetWindowPos(hwnd_, nullptr, g.left, g.top, std::max(g.width, Scale(590)),
               std::max(g.height, Scale(383)), SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kWordWrap),
               settings_.Get(Option::kWordWrap));
  SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kDosToWin),
               panes_.model().oem_to_ansi());
  ApplyWordWrap();
  RenderEventsSwitch();
  RenderCommands();
  RenderRunState();
}

void MainWindow::CreateMenuBar() {
  menu_ = CreateMenu();
  HMENU file = CreatePopupMenu();
  std::vector<ACCEL> keys;
  for (const CommandInfo& info : WindowCommands()) {
    if (info.menu_text == nullptr) continue;
    if (info.command == Command::kExit) AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    std::wstring text = W(info.menu_text);
    if (info.shortcut != nullptr) {
      text += L"\t" + W(info.shortcut);
      const char key = info.shortcut[std::char_traits<char>::length(info.shortcut) - 1];
      keys.push_back({FVIRTKEY | FCONTROL, static_cast<WORD>(key),
                      static_cast<WORD>(CommandId(info.command))});
    }
    AppendMenuW(file, MF_STRING, CommandId(info.command), text.c_str());
  }
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"Файл");
  HMENU help = CreatePopupMenu();
  AppendMenuW(help, MF_STRING, CommandId(Command::kAbout), L"О программе");
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Справка");
  SetMenu(hwnd_, menu_);
  accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void MainWindow::CreateToolBar() {
  toolbar_ =
      Child(hwnd_, TOOLBARCLASSNAMEW,
            WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP, kToolBarId);
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_DRAWDDARROWS);
  tool_images_ = MakeToolImages(Scale(16));
  SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(tool_images_));
  std::vector<TBBUTTON> buttons;
  std::vector<std::wstring> texts;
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
        info.command == Command::kSaveLog) {
      b.fsStyle |= BTNS_SHOWTEXT;
    }
    b.iString = reinterpret_cast<INT_PTR>(texts.back().c_str());
    if (info.command == Command::kOpenResult || info.command == Command::kToggleEvents) {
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
  percent_ = Child(hwnd_, L"STATIC", SS_CENTER | SS_NOTIFY, kPercentId);
  progress_ = Child(hwnd_, PROGRESS_CLASSW, 0, kProgressBarId);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
  label_ = Child(hwnd_, L"STATIC", SS_CENTER | SS_NOTIFY | SS_ENDELLIPSIS, kLabelId);
  prompts_.SetOwner(hwnd_);
  panes_.Create(hwnd_, kViewerId, Scale(16));
  panes_.AddToolButtons(toolbar_, tool_images_, Scale(16), CommandId(Command::kWordWrap));
  const DWORD edit_style =
      WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_TABSTOP;
  summary_view_ = Child(hwnd_, MSFTEDIT_CLASS, edit_style, kSummaryId, WS_EX_CLIENTEDGE);
  log_view_ = Child(hwnd_, MSFTEDIT_CLASS, edit_style, kEventLogId, WS_EX_CLIENTEDGE);
  for (HWND edit : {summary_view_, log_view_}) {
    SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  }
  status_ = Child(hwnd_, STATUSCLASSNAMEW, WS_VISIBLE | SBARS_SIZEGRIP, kStatusBarId);
}

MainWindow::DragKind MainWindow::SplitterAt(int, int y) const {
  if (state_.running) return DragKind::kNone;
  if (events_shown_ && y >= tree_rect_.bottom && y < tree_rect_.bottom + kSplitter) {
    return DragKind::kEvents;
  }
  return DragKind::kNone;
}

void MainWindow::BeginDrag(int x, int y) {
  drag_ = SplitterAt(x, y);
  if (drag_ != DragKind::kNone) SetCapture(hwnd_);
}

void MainWindow::Drag(int, int y) {
  if (drag_ == DragKind::kNone) return;
  events_height_ = std::clamp(
      events_bottom_ - y - kSplitter, Scale(40),
      std::max(Scale(40), events_bottom_ - static_cast<int>(tree_rect_.top) - Scale(60)));
  Layout();
}

void MainWindow::Layout() {
  if (status_ == nullptr) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT bar;
  GetWindowRect(toolbar_, &bar);
  const int top = bar.bottom - bar.top;
  GetWindowRect(status_, &bar);
  const int bottom = client.bottom - (bar.bottom - bar.top);
  const int width = client.right;
  events_bottom_ = bottom;
  const bool debug = log_.debug_mode();

  if (state_.running) {
    // The progress region on top; the events pane fills the rest.
    const int region = Scale(58);
    Place(percent_, Scale(8), top + Scale(6), width - Scale(16), Scale(16), true);
    Place(progress_, Scale(8), top + Scale(23), width - Scale(16), Scale(14), true);
    Place(label_, Scale(8), top + Scale(39), width - Scale(16), Scale(17), true);
    Place(panes_.hwnd(), 0, 0, 0, 0, false);
    tree_rect_ = {0, top, 0, top};
    Place(summary_view_, 0, top + region, width, bottom - top - region, !debug);
    Place(log_view_, 0, top + region, width, bottom - top - region, debug);
  } else {
    for (HWND control : {percent_, progress_, label_}) Place(control, 0, 0, 0, 0, false);
    const int events = events_shown_ ? std::min(events_height_, bottom - top - Scale(60)) : 0;
    const int result_bottom = events_shown_ ? bottom - events - kSplitter : bottom;
    tree_rect_ = {0, top, width, result_bottom};
    Place(panes_.hwnd(), 0, top, width, result_bottom - top, true);
    Place(summary_view_, 0, bottom - events, width, events, events_shown_ && !debug);
    Place(log_view_, 0, bottom - events, width, events, events_shown_ && debug);
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::RenderCommands() {
  for (const CommandInfo& info : WindowCommands()) {
    const int id = CommandId(info.command);
    const bool enabled = CommandEnabled(info.command, state_);
    EnableMenuItem(menu_, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    if (info.tool_text != nullptr) {
      SendMessageW(toolbar_, TB_ENABLEBUTTON, id, enabled);
      SendMessageW(toolbar_, TB_HIDEBUTTON, id, !CommandVisible(info.command, state_));
    }
  }
  DrawMenuBar(hwnd_);
}

void MainWindow::RenderRunState() {
  const std::wstring percent = W(run_state_.percentage_text());
  SetWindowTextW(percent_, percent.c_str());
  SendMessageW(progress_, PBM_SETPOS, run_state_.cursor(), 0);
  SetWindowTextW(label_, W(run_state_.label()).c_str());
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>((L"\t\t" + percent).c_str()));
  SendMessageW(status_, SB_SETTEXTW, 2,
               reinterpret_cast<LPARAM>(W(run_state_.status_text()).c_str()));
}

void MainWindow::RenderFeed() {
  LogFeed::Batch batch = feed_.Take();
  if (batch.log_cleared) {
    SetWindowTextW(log_view_, L"");
    log_lines_ = 0;
  }
  for (const LogParagraph& p : batch.paragraphs) {
    AppendRichText(log_view_, (log_lines_++ == 0 ? L"" : L"\r") + W(p.text), ColorOf(p.color),
                   p.bold);
  }
  for (const std::string& line : batch.summary_lines) {
    AppendRichText(summary_view_, (summary_lines_++ == 0 ? L"" : L"\r") + W(line), RGB(0, 0, 0),
                   false);
  }
  if (!batch.paragraphs.empty()) ScrollToEnd(log_view_);
  if (!batch.summary_lines.empty()) ScrollToEnd(summary_view_);
}

void MainWindow::SetStatusParts() {
  // Panel 0 is 65 pixels, or as wide as its text where the font needs more.
  HDC dc = GetDC(status_);
  HGDIOBJ old = SelectObject(dc, ui_font_);
  SIZE text{};
  const std::wstring caption = W(kEventsShown);
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(status_, dc);
  const int first = std::max(Scale(65), static_cast<int>(text.cx) + Scale(12));
  const int parts[] = {first, first + Scale(60), -1};
  SendMessageW(status_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
}

void MainWindow::RenderEventsSwitch() {
  const std::wstring text = events_shown_ ? L"\t\t" + W(kEventsShown) : W(kEventsHidden);
  SendMessageW(status_, SB_SETTEXTW, events_shown_ ? 0 : SBT_POPOUT,
               reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(toolbar_, TB_CHECKBUTTON, CommandId(Command::kToggleEvents), events_shown_);
}

void MainWindow::ToggleEventsPane(bool open) {
  events_shown_ = open || !events_shown_;
  RenderEventsSwitch();
  Layout();
}

void MainWindow::SetDebugMode(bool on) {
  log_.SetDebugMode(on);
  state_.debug_mode = on;
  RenderCommands();
  Layout();
}

void MainWindow::ApplyWordWrap() { panes_.SetWordWrap(settings_.Get(Option::kWordWrap)); }

LRESULT MainWindow::OnNotify(NMHDR* header) {
  if (header->hwndFrom == status_ && header->code == NM_CLICK) {
    ToggleEventsPane(false);
    return 0;
  }
  if (header->hwndFrom == toolbar_ && header->code == TBN_DROPDOWN) {
    ShowVariantMenu();
    return TBDDRET_DEFAULT;
  }
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    const int id = static_cast<int>(header->idFrom);
    for (const CommandInfo& command : WindowCommands()) {
      if (CommandId(command.command) != id || command.tool_text == nullptr) continue;
      tip_ = command.command == Command::kStart ? W(VariantInfoOf(run_->variant()).text)
                                                : W(command.tool_text);
      info->lpszText = const_cast<wchar_t*>(tip_.c_str());
    }
    return 0;
  }
  return 0;
}

void MainWindow::ShowVariantMenu() {
  HMENU menu = CreatePopupMenu();
  for (const VariantInfo& v : StartVariants()) {
    AppendMenuW(menu, MF_STRING | (v.variant == run_->variant() ? MF_CHECKED : 0),
                CommandId(v.command), W(v.text).c_str());
  }
  RECT r;
  SendMessageW(toolbar_, TB_GETRECT, CommandId(Command::kStart), reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(toolbar_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, hwnd_, nullptr);
  DestroyMenu(menu);
}

void MainWindow::SelectVariant(CollectionVariant variant) {
  run_->SelectVariant(variant);
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_IMAGE;
  info.iImage = StartImageOf(variant);
  SendMessageW(toolbar_, TB_SETBUTTONINFOW, CommandId(Command::kStart),
               reinterpret_cast<LPARAM>(&info));
}

void MainWindow::OnCommand(int id) {
  // The viewer's own tool buttons.
  if (panes_.OnCommand(id)) return;
  const auto command = static_cast<Command>(id - kCommandBase);
  if (id < kCommandBase || !CommandEnabled(command, state_)) return;
  switch (command) {
    case Command::kStart:
      StartRun();
      break;
    case Command::kStop:
      StopRun();
      break;
    case Command::kSettings:
      ShowSettings();
      break;
    case Command::kOpenResult:
      OpenResult(1, "");
      break;
    case Command::kOpenComparison:
      OpenResult(2, "");
      break;
    case Command::kSaveResult:
      SaveResult();
      break;
    case Command::kClearResults:
      ClearResults();
      break;
    case Command::kOpenResultsFolder:
      OpenResultsFolder();
      break;
    case Command::kToggleEvents:
      ToggleEventsPane(false);
      break;
    case Command::kDosToWin:
      panes_.SetOemToAnsi(!panes_.model().oem_to_ansi());
      SendMessageW(toolbar_, TB_CHECKBUTTON, id, panes_.model().oem_to_ansi());
      break;
    case Command::kWordWrap:
      settings_.Set(Option::kWordWrap, !settings_.Get(Option::kWordWrap));
      SendMessageW(toolbar_, TB_CHECKBUTTON, id, settings_.Get(Option::kWordWrap));
      ApplyWordWrap();
      break;
    case Command::kLoadSettings:
      LoadSettings();
      break;
    case Command::kExit:
      OnClose();
      break;
    case Command::kAbout:
      MessageBoxW(hwnd_, (W(kApplicationTitle) + L"\r\nV " + W(kVersionText)).c_str(),
                  W(kApplicationTitle).c_str(), MB_OK | MB_ICONINFORMATION);
      break;
    case Command::kVariantBySettings:
    case Command::kVariantSystemAndProducts:
    case Command::kVariantWithLibraries:
      for (const VariantInfo& v : StartVariants()) {
        if (v.command == command) SelectVariant(v.variant);
      }
      break;
    case Command::kShowLog:
      SetDebugMode(false);
      break;
    case Command::kSaveLog:
      (void)log_.SaveRtf(log_.WorkspaceRtfPath());
      break;
  }
}

void MainWindow::OnFirstActivation() {
  FirstActivation(ctx_);
  SetLayeredWindowAttributes(
      hwnd_, 0, static_cast<BYTE>(std::clamp(305 - settings_.blend_value, 50, 255)), LWA_ALPHA);
  if (!options_.files.empty()) {
    OpenResult(1, options_.files[0]);
    if (options_.files.size() > 1) OpenResult(2, options_.files[1]);
  } else if (first_activation_) {
    const bool go_on = RunStartWizard(hwnd_, settings_);
    panes_.ReselectCurrentNode();
    const WizardAction action = WizardOutcome(settings_, go_on);
    switch (action.kind) {
      case WizardAction::kStart:
        SelectVariant(action.variant);
        StartRun();
        break;
      case WizardAction::kSettingsThenStart:
        ShowSettings();
        SelectVariant(CollectionVariant::kBySettings);
        StartRun();
        break;
      case WizardAction::kOpenResult:
        OpenResult(1, "");
        break;
      case WizardAction::kNothing:
        break;
    }
  }
  first_activation_ = false;
}

void MainWindow::StartRun() {
  if (worker_.joinable() || state_.running) return;
  state_.running = true;
  result_ready_ = false;
  debug_left_ = false;
  autosave_pending_ = false;
  events_shown_ = true;
  RenderEventsSwitch();
  RenderCommands();
  panes_.model().slot(1).SetCaption("");
  Layout();
  worker_ = std::thread([this] {
    RunOutcome outcome = RunOutcome::kFailed;
    try {
      outcome = run_->Start();
    } catch (const std::exception& e) {
      ui_.ShowError(e.what(), kApplicationTitle);
    }
    PostMessageW(hwnd_, kRunEndedMessage, static_cast<WPARAM>(outcome), 0);
  });
}

void MainWindow::StopRun() {
  if (worker_.joinable()) {
    // The run acts on the request at its next check point.
    run_state_.RequestStop();
    SendMessageW(toolbar_, TB_ENABLEBUTTON, CommandId(Command::kStop), FALSE);
    return;
  }
  // A run that ended with an error stays in its layout until Stop.
  run_->Stop();
  FinishRunLayout();
}

void MainWindow::OnRunEnded(RunOutcome outcome) {
  if (worker_.joinable()) worker_.join();
  if (outcome == RunOutcome::kFailed) {
    // The run stays in its layout until Stop; a Stop given while the error
    // was on the screen is carried out now.
    if (run_state_.TakeStopRequest() || closing_) {
      run_->Stop();
      FinishRunLayout();
      if (closing_) OnClose();
      return;
    }
    RenderCommands();
    return;
  }
  if (debug_left_) SetDebugMode(false);
  FinishRunLayout();
  if (closing_) {
    OnClose();
    return;
  }
  if (autosave_pending_) SaveResult();
}

void MainWindow::FinishRunLayout() {
  state_.running = false;
  if (result_ready_ || run_state_.stopped()) state_.result_present = true;
  RenderCommands();
  RenderRunState();
  Layout();
  // The catalogue shows the new result.
  if (result_ready_) panes_.ReselectCurrentNode();
}

void MainWindow::OnClose() {
  if (worker_.joinable()) {
    // Closing asks nothing: the run stops at its next check point, then the
    // window closes.
    closing_ = true;
    run_state_.RequestStop();
    return;
  }
  RECT r;
  GetWindowRect(hwnd_, &r);
  settings_.window = {r.left, r.right - r.left, r.top, r.bottom - r.top};
  settings_.tree.width = panes_.tree_width();
  try {
    EndProgram(ctx_, options_.other_copy_running);
  } catch (const std::exception& e) {
    ui_.ShowError(e.what(), kApplicationTitle);
  }
  DestroyWindow(hwnd_);
}

ResultFileView MainWindow::FileView() {
  ResultFileView view;
  view.leave_debug_mode = [this] { SetDebugMode(false); };
  view.enable_result_commands = [this] {
    state_.result_present = true;
    RenderCommands();
  };
  view.reselect_current_node = [this] { panes_.ReselectCurrentNode(); };
  return view;
}

std::string MainWindow::AskSavePath(const std::string& default_name) {
  wchar_t path[MAX_PATH] = {};
  const std::wstring name = W(default_name);
  wcsncpy(path, name.c_str(), MAX_PATH - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFilter = L"Kvinta!\0*.kv\0Rich Text Files (*.RTF)\0*.rtf\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"kv";
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetSaveFileNameW(&ofn)) return "";
  return U8(path);
}

std::string MainWindow::AskOpenPath(const wchar_t* filter, const wchar_t* default_ext) {
  wchar_t path[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = default_ext;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return "";
  return U8(path);
}

void MainWindow::SaveResult() {
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SaveResultFile(
      ctx_, [this](const std::string& name) { return AskSavePath(name); }, CommandWait::kFixedWaits,
      FileView());
  SetCursor(old);
}

void MainWindow::OpenResult(int slot, const std::string& path) {
  // Opening for comparison shows the slot-2 pane and its buttons first,
  // whether or not a file is then chosen.
  if (slot == 2) panes_.ShowSlot2();
  const std::string prefix = slot == 1 ? "(1) " : "(2) ";
  panes_.SetCaption(slot, slot == 1 ? "(1) Информация" : "(2) Информация для сравнения");
  // The caption names the bare file: the part after the last "\" or ":".
  auto name_caption = [&](const std::string& file) {
    panes_.SetCaption(slot, prefix + file.substr(file.find_last_of("\\:") + 1));
  };
  if (!path.empty()) name_caption(path);
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  OpenResultFile(
      ctx_, slot == 1 ? kWorkspaceSlot : kSecondSlot, path,
      [&] {
        const std::string chosen =
            AskOpenPath(L"Kvinta! (*.kv)\0*.kv\0Все файлы (*.*)\0*.*\0", L"kv");
        if (!chosen.empty()) name_caption(chosen);
        return chosen;
      },
      CommandWait::kFixedWaits, FileView());
  SetCursor(old);
}

void MainWindow::ClearResults() {
  ClearResultsView view;
  view.reset = [this] {
    state_.result_present = false;
    RenderCommands();
    panes_.ResetSlots();
  };
  view.refresh_catalogue = [this] { panes_.ReselectCurrentNode(); };
  kv::ClearResults(ctx_, view);
}

void MainWindow::OpenResultsFolder() {
  const std::string folder = ctx_.Workspace();
  if (!platform_.files.DirectoryExists(folder)) {
    ui_.ShowMessage("Временный каталог не найден");
    return;
  }
  ShellExecuteW(hwnd_, nullptr, W(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MainWindow::LoadSettings() {
  SettingsFile(platform_, log_).LoadSettingsFile(settings_, [this] {
    return AskOpenPath(L"Kvinta! (*.ini)\0*.ini\0Все файлы (*.*)\0*.*\0", L"ini");
  });
  SetDebugMode(log_.debug_mode());
}

void MainWindow::ShowSettings() {
  // The dialog's changes stand however it is closed; OK also chooses the
  // variant by settings.
  const bool ok = RunSettingsDialog(hwnd_, settings_, log_);
  try {
    SettingsFile(platform_, log_).WriteSettings(settings_, "");
  } catch (const std::exception& e) {
    ui_.ShowError(e.what(), kApplicationTitle);
  }
  if (ok) SelectVariant(CollectionVariant::kBySettings);
  SetDebugMode(log_.debug_mode());
}

void MainWindow::CaptureScreen() {
  kv::win::CaptureScreen(hwnd_, ctx_);
  panes_.ReselectCurrentNode();
}

}  // namespace kv::win
