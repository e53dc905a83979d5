// kvinta.exe: the desktop program. Command line: up to two result files,
// opened into slot 1 and slot 2; without them the start wizard is shown.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <memory>

#include "platform/platform.h"
#include "window/main_window.h"
#include "window/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  using namespace kv;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  win::MainWindowOptions options;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc && options.files.size() < 2; ++i) {
    options.files.push_back(win::U8(argv[i]));
  }
  LocalFree(argv);

  // Another copy owns the slots while this mutex exists; found before
  // anything is deleted, so the other copy's results stay.
  HANDLE marker = CreateMutexW(nullptr, FALSE, L"Local\\Kvinta!.Slots");
  options.other_copy_running = GetLastError() == ERROR_ALREADY_EXISTS;

  std::unique_ptr<Machine> machine;
  if (!OpenMachine({}, &machine).ok()) return 1;
  win::MainWindow window(machine->platform(), options);
  if (!window.Create(show)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window.TranslateAccelerator(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (marker != nullptr) CloseHandle(marker);
  CoUninitialize();
  return static_cast<int>(msg.wParam);
}
