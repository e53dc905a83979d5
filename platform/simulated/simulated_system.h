// System facts of the simulated machine: from [Machine] and [Folders] of a
// profile's machine.ini, or, without a profile, of the host itself.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_SYSTEM_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_SYSTEM_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/utf.h"

namespace kv {

// The hardware the system facts port reports ([Hardware] of machine.ini).
struct HardwareFacts {
  uint32_t processors = 4;
  MemoryStatus memory{50, 8589934592ull, 4294967296ull};  // 8 GiB, half free
  int screen_width = 1920;
  int screen_height = 1080;
  ScreenRect work_area{0, 0, 1920, 1040};  // left, top, right, bottom
  int dpi = 96;                            // LOGPIXELSX
  std::vector<std::string> display_devices;
  bool network = true;  // SM_NETWORK bit 0
};

struct SystemFacts {
  std::string computer_name = "WS-TEST";
  std::string user_name = "user";
  bool administrator = true;
  bool is_64bit = true;
  unsigned ansi_code_page = 1251;
  unsigned oem_code_page = 866;
  std::string short_date_format = "dd.MM.yyyy";
  std::string long_time_format = "H:mm:ss";
  // Minutes east of UTC (180 for Moscow); none follows the host's zone.
  std::optional<int> utc_offset_minutes;
  std::string windows_directory = "C:\\Windows";
  std::string system_directory = "C:\\Windows\\system32";
  std::string program_path = "C:\\Program Files (x86)\\Zelvant\\Kvinta\\Kvinta.exe";
  // GetVersionEx: Windows 7 SP1 unless the profile says otherwise.
  OsVersionInfo os_version{2, 6, 1, 7601};
  // DwmIsCompositionEnabled.
  bool desktop_composition = false;
  HardwareFacts hardware;
  // LOCALE_STHOUSAND: a no-break space, as on Russian Windows.
  std::string thousand_separator = "\u00A0";
};

class SimulatedSystem : public System {
 public:
  explicit SimulatedSystem(SystemFacts facts) : facts_(std::move(facts)) {}

  // The host's own facts: host name in upper case, the effective user
  // (root counts as administrator), 64-bit when the kernel's machine name
  // says so, 1251/866, "dd.MM.yyyy"/"H:mm:ss", the host's time zone, the
  // online processors and the physical memory (sysinfo).
  // Folder and program paths are left for the caller.
  static SystemFacts HostFacts();

  std::string ComputerName() override { return facts_.computer_name; }
  std::string UserName(int max_chars) override;
  bool IsUserAdministrator() override { return facts_.administrator; }
  bool IsWow64() override { return facts_.is_64bit; }
  std::string WindowsDirectory() override { return facts_.windows_directory; }
  std::string SystemDirectory() override { return facts_.system_directory; }
  std::string ProgramPath() override { return facts_.program_path; }
  LocalDateTime Now() override;
  LocalDateTime ToLocalTime(FileTime utc) override;
  std::string ShortDateFormat() override { return facts_.short_date_format; }
  std::string LongTimeFormat() override { return facts_.long_time_format; }
  OsVersionInfo OsVersion() override { return facts_.os_version; }
  bool IsDesktopCompositionEnabled() override { return facts_.desktop_composition; }
  uint32_t NumberOfProcessors() override { return facts_.hardware.processors; }
  MemoryStatus GlobalMemoryStatus() override { return facts_.hardware.memory; }
  int GetSystemMetrics(int index) override;
  ScreenRect WorkArea() override { return facts_.hardware.work_area; }
  int ScreenLogPixelsX() override { return facts_.hardware.dpi; }
  bool DisplayDeviceString(uint32_t index, std::string* device_string) override;
  std::string ThousandSeparator() override { return facts_.thousand_separator; }

  const SystemFacts& facts() const { return facts_; }

 private:
  SystemFacts facts_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_SYSTEM_H_
