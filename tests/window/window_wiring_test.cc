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

#include "app/settings_form.h"
#include "app/window_commands.h"
#include "platform/platform.h"
#include "window/main_window.h"
#include "window/settings_dialog.h"
#include "window/text.h"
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
              !IsWindowVisible(GetDlgItem(main, kTreeId)),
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
    Check(IsWindowVisible(GetDlgItem(main, kTreeId)) &&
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
    Check(SelectNode(GetDlgItem(main, kTreeId), L"События") &&
              TextOf(GetDlgItem(main, kDocumentId)).find(L"СТОП") != std::wstring::npos,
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
  std::printf("%d check(s) failed\n", win::g_failures);
  CoUninitialize();
  return win::g_failures == 0 ? 0 : 1;
}
