// System facts and identity port: names, rights, folders, clock and the
// locale's date and time formats. Hardware facts join this port with the
// hardware collectors.

#ifndef KVINTA_PLATFORM_SYSTEM_H_
#define KVINTA_PLATFORM_SYSTEM_H_

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace kv {

// What GetVersionEx reports to the program (OSVERSIONINFO).
struct OsVersionInfo {
  uint32_t platform_id = 2;  // VER_PLATFORM_WIN32_NT
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

class System {
 public:
  virtual ~System() = default;
  // GetComputerName.
  virtual std::string ComputerName() = 0;
  // GetUserName with a buffer of max_chars characters (terminator
  // included); empty when the name does not fit.
  virtual std::string UserName(int max_chars) = 0;
  // True when the access token of the current thread (or, without one, of
  // the process) holds the BUILTIN\Administrators group, whatever its
  // attributes (a deny-only group counts).
  virtual bool IsUserAdministrator() = 0;
  // IsWow64Process for the current (32-bit) process, looked up at run time:
  // true on 64-bit Windows.
  virtual bool IsWow64() = 0;
  // GetWindowsDirectory / GetSystemDirectory, without a trailing backslash.
  virtual std::string WindowsDirectory() = 0;
  virtual std::string SystemDirectory() = 0;
  // The full path of the program file (GetModuleFileName of the program).
  virtual std::string ProgramPath() = 0;

  // GetLocalTime.
  virtual LocalDateTime Now() = 0;
  // FileTimeToLocalFileTime: a UTC FILETIME in the machine's time zone.
  virtual LocalDateTime ToLocalTime(FileTime utc) = 0;
  // The locale's short date and long time pictures ("dd.MM.yyyy", "H:mm:ss").
  virtual std::string ShortDateFormat() = 0;
  virtual std::string LongTimeFormat() = 0;

  // GetVersionEx: platform id and version numbers as the system reports
  // them to this program.
  virtual OsVersionInfo OsVersion() = 0;
  // DwmIsCompositionEnabled of dwmapi.dll, looked up at run time (the
  // library is released again): true when desktop composition is on; false
  // when the library or the function is missing or the call fails.
  virtual bool IsDesktopCompositionEnabled() = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SYSTEM_H_
