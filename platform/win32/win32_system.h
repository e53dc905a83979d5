// The system facts and identity port on the Windows API.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_SYSTEM_H_
#define KVINTA_PLATFORM_WIN32_WIN32_SYSTEM_H_

#include "platform/system.h"

namespace kv {

class Win32System : public System {
 public:
  std::string ComputerName() override;
  std::string UserName(int max_chars) override;
  bool IsUserAdministrator() override;
  bool IsWow64() override;
  std::string WindowsDirectory() override;
  std::string SystemDirectory() override;
  std::string ProgramPath() override;
  LocalDateTime Now() override;
  LocalDateTime ToLocalTime(FileTime utc) override;
  std::string ShortDateFormat() override;
  std::string LongTimeFormat() override;
  OsVersionInfo OsVersion() override;
  bool IsDesktopCompositionEnabled() override;
  uint32_t NumberOfProcessors() override;
  MemoryStatus GlobalMemoryStatus() override;
  int GetSystemMetrics(int index) override;
  ScreenRect WorkArea() override;
  int ScreenLogPixelsX() override;
  bool DisplayDeviceString(uint32_t index, std::string* device_string) override;
  std::string ThousandSeparator() override;
};

namespace win32 {

// True when the user is an administrator whose program runs without the
// rights (UAC gave it the limited token: TokenElevationTypeLimited), so a
// restart "as administrator" would give them.
bool IsAdministratorNotElevated();

}  // namespace win32

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_SYSTEM_H_
