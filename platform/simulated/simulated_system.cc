/*
 * Answers the system port's questions from one stored SystemFacts, so a test sees the same machine
 * on each run. HostFacts fills such a struct from the Linux host for a caller to pass to the
 * constructor. The clock is the exception: Now reads the host's real time and sends it through
 * ToLocalTime, which applies the fixed offset in the facts or, without one, the host's zone.
 */
#include "platform/simulated/simulated_system.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kv {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochInTicks = 116444736000000000;  // 1970-01-01 as a FILETIME

FileTime NowUtc() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // FILETIME counts in steps of 100 ns, hence the division of nanoseconds by 100.
  const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return FileTime{ticks + kUnixEpochInTicks};
}

// The host zone's offset at the given moment, in seconds east of UTC.
int64_t HostOffsetSeconds(FileTime utc) {
  const int64_t ticks = utc.ticks - kUnixEpochInTicks;
  // Rounds down, also before 1970, where plain division would round towards zero: -1 tick gives
  // second -1, not 0.
  time_t t = static_cast<time_t>(ticks >= 0 ? ticks / kTicksPerSecond
                                            : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond));
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

SystemFacts SimulatedSystem::HostFacts() {
  SystemFacts f;
  // The zero fill and the size less one keep a terminator even if a long name is cut off.
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != '\0') {
    f.computer_name = host;
    // GetComputerName gives the NetBIOS name: upper case, before the first dot.
    f.computer_name = f.computer_name.substr(0, f.computer_name.find('.'));
    for (char& c : f.computer_name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  // When neither the password database nor USER names the user, the default from SystemFacts
  // stays.
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    f.user_name = pw->pw_name;
  } else if (const char* user = std::getenv("USER"); user != nullptr) {
    f.user_name = user;
  }
  f.administrator = geteuid() == 0;
  struct utsname u;
  f.is_64bit = uname(&u) == 0 && std::strstr(u.machine, "64") != nullptr;
  // Left empty so that ToLocalTime asks the host for the offset at each moment, which follows
  // daylight saving time.
  f.utc_offset_minutes.reset();
  if (const long n = sysconf(_SC_NPROCESSORS_ONLN); n > 0) {
    f.hardware.processors = static_cast<uint32_t>(n);
  }
  struct sysinfo si;
  if (sysinfo(&si) == 0 && si.totalram > 0) {
    // sysinfo counts memory in blocks of mem_unit bytes; zero is taken as one byte.
    const uint64_t unit = si.mem_unit == 0 ? 1 : si.mem_unit;
    MemoryStatus& m = f.hardware.memory;
    m.total_phys = static_cast<uint64_t>(si.totalram) * unit;
    // Free memory plus the buffers the kernel gives back on demand, as
    // Windows counts its standby pages as available.
    m.avail_phys = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
    // Keeps the free share at 100 percent or less, or the unsigned subtraction below would wrap.
    // With 2 of 8 GiB available the load is 100 - 25 = 75.
    if (m.avail_phys > m.total_phys) m.avail_phys = m.total_phys;
    m.memory_load = static_cast<uint32_t>(100 - m.avail_phys * 100 / m.total_phys);
  }
  return f;
}

int SimulatedSystem::GetSystemMetrics(int index) {
  switch (index) {
    case system_metric::kCxScreen:
      return facts_.hardware.screen_width;
    case system_metric::kCyScreen:
      return facts_.hardware.screen_height;
    case system_metric::kNetwork:
      return facts_.hardware.network ? 1 : 0;
    default:
      return 0;
  }
}

bool SimulatedSystem::DisplayDeviceString(uint32_t index, std::string* device_string) {
  // On false *device_string is left as it was.
  if (index >= facts_.hardware.display_devices.size()) return false;
  *device_string = facts_.hardware.display_devices[index];
  return true;
}

std::string SimulatedSystem::UserName(int max_chars) {
  // GetUserName needs room for the name and its terminator.
  if (max_chars <= 0 || Utf16Length(facts_.user_name) + 1 > static_cast<size_t>(max_chars)) {
    return "";
  }
  return facts_.user_name;
}

LocalDateTime SimulatedSystem::Now() { return ToLocalTime(NowUtc()); }

LocalDateTime SimulatedSystem::ToLocalTime(FileTime utc) {
  // The host's offset is the one in force at utc, not the present one. A fixed 180 minutes becomes
  // 10800 seconds.
  const int64_t offset_seconds = facts_.utc_offset_minutes
                                     ? static_cast<int64_t>(*facts_.utc_offset_minutes) * 60
                                     : HostOffsetSeconds(utc);
  return FileTimeToBrokenDown(FileTime{utc.ticks + offset_seconds * kTicksPerSecond});
}

}  // namespace kv
