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

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_form.h"
#include "app/window_commands.h"
#include "platform/platform.h"
#include "window/input_box.h"
#include "window/main_window.h"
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

// A top-level window of this process with the given caption (a dialog).
HWND FindDialog(const std::wstring& caption) {
  struct Search {
    std::wstring caption;
    HWND found = nullptr;
  } search{caption};
  EnumWindows(
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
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
      },
      reinterpret_cast<LPARAM>(&search));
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
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // let it paint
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
std::wstring IniValue(const wchar_t* section, const wchar_t* key) {
  std::string bytes;
  if (FILE* f = _wfopen((TempPath() + L"Kvinta.ini").c_str(), L"rb")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, got);
    fclose(f);
  }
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
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  return true;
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
    Check(IsWindowEnabled(main) != 0, "the window takes input during the run");
    shots.Take("running", main);

    // Stop: the run ends at its next check point.
    SendMessageW(main, WM_COMMAND, CommandId(Command::kStop), 0);
    Check(WaitFor([&] { return ButtonShown(toolbar, Command::kStart); }, 600),
          "after Stop the run ends and Start is shown again");
    Check(!ButtonShown(toolbar, Command::kStop), "Stop is hidden after the run");
    Check(TextOf(GetDlgItem(main, kSummaryId)).find(L"СТОП") != std::wstring::npos,
          "the run summary holds the СТОП line");
    Check(ButtonEnabled(toolbar, Command::kSaveResult) && MenuEnabled(main, Command::kSaveResult),
          "\"Сохранить информацию...\" is enabled after the run");
    Check(IsWindowVisible(Viewer(main, kCatalogueTreeId)) &&
              !IsWindowVisible(GetDlgItem(main, kProgressBarId)),
          "the result region is back after the run");
    Check(FileExists(TempPath() + L"KV_Temp\\Kvinta!.txt"), "Stop saved Kvinta!.txt");

    // The events switch on the status bar.
    NMHDR click{status, static_cast<UINT_PTR>(kStatusBarId), static_cast<UINT>(NM_CLICK)};
    SendMessageW(main, WM_NOTIFY, kStatusBarId, reinterpret_cast<LPARAM>(&click));
    Check(StatusText(status, 0) == L" События >" && !IsWindowVisible(GetDlgItem(main, kSummaryId)),
          "a click on the status bar hides the events pane");
    SendMessageW(main, WM_COMMAND, CommandId(Command::kToggleEvents), 0);
    Check(StatusText(status, 0).find(L" События <") != std::wstring::npos &&
              IsWindowVisible(GetDlgItem(main, kSummaryId)),
          "the tool bar's events button shows it again");
    Check(SelectNode(Viewer(main, kCatalogueTreeId), L"События") &&
              TextOf(Viewer(main, kSlot1TextId)).find(L"СТОП") != std::wstring::npos,
          "the catalogue node \"События\" shows the run summary");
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
    PostMessageW(main, WM_COMMAND, CommandId(Command::kSaveResult), 0);
    HWND save = WaitForDialog(L"", 60);
    Check(save != nullptr, "\"Сохранить информацию...\" asks for a file name");
    if (save != nullptr) {
      // The file name field of the common dialog (edt1, or its combo box).
      HWND name = GetDlgItem(save, 0x480);
      if (name == nullptr) name = GetDlgItem(save, 0x47C);
      SetWindowTextW(name, kv_file.c_str());
      PostMessageW(save, WM_COMMAND, IDOK, 0);
      Check(WaitFor([&] { return FileExists(kv_file); }, 120), "the .kv file is written");
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  Check(!FileExists(TempPath() + L"KV_Temp"), "closing the program deletes the workspace");
}

// Second start with the saved file as argument: no wizard, the result is
// opened into slot 1.
void SecondSession(Platform& platform, Screenshots& shots, const std::wstring& kv_file) {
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
    shots.Take("opened", main);
    // The hot key's screen capture: a JPEG in the workspace and its line in
    // the list.
    SendMessageW(main, WM_HOTKEY, 1, 0);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((TempPath() + L"KV_Temp\\Screen_*.jpg").c_str(), &found);
    const bool jpeg = search != INVALID_HANDLE_VALUE && found.nFileSizeLow > 1000;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    Check(jpeg, "Alt+Shift+F9 saves a JPEG of the screen into the workspace");
    Check(FileExists(TempPath() + L"KV_Temp\\Kvinta_Screenshots.csv"),
          "the screenshot is listed in Kvinta_Screenshots.csv");
    Check(IsWindowVisible(main) != 0, "the window is shown again after the capture");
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
    Check(GetDlgItem(view.hwnd(), kTableListId) == list, "the list sits in the view's frame");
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
    InvalidateRect(list, nullptr, TRUE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RECT odd = CellRect(list, 1, 2), even = CellRect(list, 2, 2);
    Check(ScreenHasColor(list, odd, RGB(239, 239, 239)) &&
              !ScreenHasColor(list, even, RGB(239, 239, 239)),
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
// none. Listed out of order, so the automatic sort shows.
std::string CadInventory() {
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
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
  for (const Row& row : rows) {
    text += std::string(row.name) + "\t" + row.size + "\t14.03.2024 9:12:40\t" + row.version +
            "\t00\tC:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\\r\n";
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
  if (win::FileExists(kv_file)) win::SecondSession(machine->platform(), shots, kv_file);
  win::TableSession(machine->platform(), shots);
  if (win::FileExists(kv_file)) win::TableNodeSession(machine->platform(), shots, kv_file);
  std::printf("%d check(s) failed\n", win::g_failures);
  CoUninitialize();
  return win::g_failures == 0 ? 0 : 1;
}
