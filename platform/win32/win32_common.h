// What every Win32 port shares: UTF-8 <-> UTF-16 at the API's edge, paths
// the file API accepts at any length, and the one place a Win32 error code
// becomes a Status with the system's own message text.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_COMMON_H_
#define KVINTA_PLATFORM_WIN32_WIN32_COMMON_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The ports name some methods as the Win32 functions they stand for; the
// A/W macros of those names would rename the methods here.
#undef CopyFile
#undef CreateDirectory
#undef DeleteFile
#undef ExpandEnvironmentStrings
#undef GetCurrentDirectory
#undef GetEnvironmentVariable
#undef RemoveDirectory
#undef SetCurrentDirectory

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kv::win32 {

// UTF-8 into a wide string for the W functions, and back.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
std::string Narrow(const wchar_t* wide);

// A path for the file functions: as given while it is short, else its full
// form with the "\\?\" prefix (doubled backslashes removed first, as the
// prefix turns off the system's own normalisation), so paths longer than
// MAX_PATH work too.
std::wstring FilePath(const std::string& path);

// The system's message text of a Win32 error code (FormatMessageW, without
// the trailing line break); "Error N" when the system has none.
std::string SystemMessage(DWORD error);

// The Status of a Win32 error code: its kind from the code, the system's
// message text. 0 gives OK.
Status StatusFromError(DWORD error);
// StatusFromError(GetLastError()).
Status LastError();

// True under Wine, whose ntdll exports its version; Windows' does not.
bool RunsUnderWine();

// Calls a W function that fills a buffer of n characters and returns the
// length it wrote (or, when the buffer is too small, the length it needs)
// until the buffer is large enough; empty on failure.
template <typename Fill>
std::wstring GrowingBuffer(Fill fill, DWORD initial = MAX_PATH + 1) {
  std::wstring buffer(initial, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(static_cast<size_t>(n) + 1);
  }
  return std::wstring();
}

// The system folder (GetSystemDirectory; a 32-bit program on 64-bit
// Windows is redirected from there to SysWOW64 by the system itself).
std::wstring SystemFolder();

// Makes the system folder the only place DLLs loaded by name come from
// (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run
// time; where the system lacks it, the current folder is at least taken out
// of the search). A planted copy beside the program or in the current folder
// is never loaded. Called once, early; calling it again changes nothing.
void UseSystemFolderForDlls();

// LoadLibrary of a system DLL by its full path in the system folder.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace kv::win32

#endif  // KVINTA_PLATFORM_WIN32_WIN32_COMMON_H_
