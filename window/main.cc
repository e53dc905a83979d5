// kvinta.exe: the desktop program. Command line: up to two result files,
// opened into slot 1 and slot 2; without them the start wizard is shown.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/slots_claim.h"
#include "window/main_window.h"
#include "window/text.h"

namespace {

// Starts this program again with the same arguments: elevated (the "runas"
// verb, which shows the system's consent prompt) or, when the user turns
// the prompt down, as it ran before, so the program does not just vanish.
void RestartElevated() {
  wchar_t program[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return;
  // The arguments as given: the command line after the program's name.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring arguments;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    if (!arguments.empty()) arguments += L' ';
    arguments += L'"';
    arguments += argv[i];
    arguments += L'"';
  }
  if (argv != nullptr) LocalFree(argv);
  for (const wchar_t* verb : {L"runas", L"open"}) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = verb;
    info.lpFile = program;
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return;
    if (GetLastError() != ERROR_CANCELLED) return;
  }
}

}  // namespace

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

  int exit_code = 0;
  bool restart = false;
  {
    // A copy of kvinta.exe or kvinta-cli.exe that claimed the slots first
    // keeps them: found before anything is deleted.
    const std::unique_ptr<SlotsClaim> claim = ClaimSlots();
    options.other_copy_running = claim->OtherCopyOwnsSlots();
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
    exit_code = static_cast<int>(msg.wParam);
    restart = window.restart_elevated();
  }
  // Only now, with the slots cleared and their claim released, may the
  // elevated copy start and take them.
  if (restart) RestartElevated();
  CoUninitialize();
  return exit_code;
}
