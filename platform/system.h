// System facts and identity port: names, rights, folders, clock and the
// locale's date and time formats. Hardware facts join this port with the
// hardware collectors.

#ifndef KVINTA_PLATFORM_SYSTEM_H_
#define KVINTA_PLATFORM_SYSTEM_H_

#include <string>

#include "platform/date_time.h"

namespace kv {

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
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SYSTEM_H_
