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

// GlobalMemoryStatusEx (MEMORYSTATUSEX, structure length 64).
struct MemoryStatus {
  uint32_t memory_load = 0;  // dwMemoryLoad, percent
  uint64_t total_phys = 0;   // ullTotalPhys, bytes
  uint64_t avail_phys = 0;   // ullAvailPhys, bytes
};

// A rectangle in screen pixels (RECT).
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// GetSystemMetrics indexes the core asks for.
namespace system_metric {
inline constexpr int kCxScreen = 0;  // SM_CXSCREEN
inline constexpr int kCyScreen = 1;  // SM_CYSCREEN
inline constexpr int kNetwork = 63;  // SM_NETWORK: bit 0 set when a network is present
}  // namespace system_metric

class System {
 public:
  virtual ~System() = default;
  // GetComputerName.
  virtual std::string ComputerName() = 0;
  // GetUserName with a buffer of max_chars characters (terminator
  // included); empty when the name does not fit.
  virtual std::string UserName(int max_chars) = 0;
  // True when the program runs with administrator rights: the access token
  // of the current thread (or, without one, of the process) is elevated or
  // holds the BUILTIN\Administrators group in force. An administrator under
  // UAC who did not elevate (the group only for denying) has no rights here.
  virtual bool IsUserAdministrator() = 0;
  // IsWow64Process for the current (32-bit) process, looked up at run time:
  // true on 64-bit Windows; false on 32-bit Windows and where the function
  // is missing.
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

  // Hardware facts.
  // GetSystemInfo: dwNumberOfProcessors.
  virtual uint32_t NumberOfProcessors() = 0;
  // GlobalMemoryStatusEx with the structure length set to 64.
  virtual MemoryStatus GlobalMemoryStatus() = 0;
  // GetSystemMetrics(index): 0 for an index the system does not know.
  virtual int GetSystemMetrics(int index) = 0;
  // SystemParametersInfo(SPI_GETWORKAREA): the primary screen's work area.
  virtual ScreenRect WorkArea() = 0;
  // GetDeviceCaps(LOGPIXELSX) of the screen's device context (GetDC of the
  // desktop, released again).
  virtual int ScreenLogPixelsX() = 0;
  // EnumDisplayDevices(NULL, index, flags 0): *device_string receives the
  // DeviceString of display device index (an adapter with several outputs
  // is one device per output). False when the call fails: no such device.
  virtual bool DisplayDeviceString(uint32_t index, std::string* device_string) = 0;
  // LOCALE_STHOUSAND of the user's locale: the thousands separator numbers
  // are formatted with (a no-break space on Russian Windows).
  virtual std::string ThousandSeparator() = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SYSTEM_H_
