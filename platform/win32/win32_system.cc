/*
 * Reports facts about the machine, the user and the session: names, rights, folders, time, locale,
 * memory and screen. Most methods wrap one Win32 query and turn a failure into an empty, zero,
 * false or default result, so callers cannot tell the two apart. Texts of unknown length go
 * through win32::GrowingBuffer. The two administrator checks share OpenOwnToken and close the
 * handle it returns.
 */
#include "platform/win32/win32_system.h"

#include "platform/win32/win32_common.h"

#include <vector>

namespace kv {
namespace {

using win32::Narrow;

// The day of the week is dropped; the other fields are copied unchanged.
LocalDateTime FromSystemTime(const SYSTEMTIME& t) {
  LocalDateTime d;
  d.year = t.wYear;
  d.month = t.wMonth;
  d.day = t.wDay;
  d.hour = t.wHour;
  d.minute = t.wMinute;
  d.second = t.wSecond;
  d.millisecond = t.wMilliseconds;
  return d;
}

// Uses the user's locale, including changes made in the regional settings. Failure and an empty
// setting both give length 0.
std::string LocaleText(LCTYPE type) {
  return Narrow(win32::GrowingBuffer(
      [&](wchar_t* buffer, DWORD n) {
        const int got = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(n));
        // GetLocaleInfoW counts the terminator: for "," it returns 2 and the length passed on is
        // 1.
        return got > 0 ? static_cast<DWORD>(got - 1) : 0;  // without the terminator
      },
      80));
}

// The groups of a token, or empty when they cannot be read.
std::vector<char> GroupsOf(HANDLE token) {
  DWORD size = 0;
  // Expected to fail; it is called only to learn the size.
  GetTokenInformation(token, ::TokenGroups, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<char> buffer(size);
  if (!GetTokenInformation(token, ::TokenGroups, buffer.data(), size, &size)) return {};
  // The SID pointers in the data point into this same buffer. Returning the vector keeps its
  // storage, but a copy would still point into the original.
  return buffer;
}

// The access token of the current thread or, without one, of the process;
// nullptr when neither opens.
HANDLE OpenOwnToken() {
  HANDLE token = nullptr;
  // TRUE checks access as the process, not as the user the thread impersonates, who may lack the
  // right to open the token.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  // Only a thread without a token falls back to the process. Any other error gives nullptr, so an
  // impersonating thread is not judged by the process's rights.
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  return token;
}

// The attributes of the BUILTIN\Administrators group in the token's groups;
// false when the token has no such group.
bool AdministratorsGroup(HANDLE token, DWORD* attributes) {
  const std::vector<char> buffer = GroupsOf(token);
  if (buffer.empty()) return false;
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // Builds S-1-5-32-544. Comparing SIDs works on every language version of Windows, where the
  // group's name differs.
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
    return false;
  }
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool found = false;
  for (DWORD i = 0; i < groups->GroupCount && !found; ++i) {
    if (EqualSid(groups->Groups[i].Sid, administrators)) {
      *attributes = groups->Groups[i].Attributes;
      found = true;
    }
  }
  FreeSid(administrators);
  return found;
}

}  // namespace

// On success n is the length without the terminator, unlike in UserName.
std::string Win32System::ComputerName() {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(buffer, &n)) return "";
  return Narrow(std::wstring_view(buffer, n));
}

// max_chars includes the terminator: 21 admits names of up to 20 characters. A longer name makes
// the call fail and gives an empty string, not a cut one.
std::string Win32System::UserName(int max_chars) {
  if (max_chars <= 0) return "";
  std::wstring buffer(static_cast<size_t>(max_chars), L'\0');
  DWORD n = static_cast<DWORD>(max_chars);
  if (!GetUserNameW(buffer.data(), &n)) return "";
  // n counts the terminator.
  return Narrow(std::wstring_view(buffer.data(), n > 0 ? n - 1 : 0));
}

bool Win32System::IsUserAdministrator() {
  HANDLE token = OpenOwnToken();
  if (token == nullptr) return false;
  // An elevated token has the rights, and so has a token whose
  // Administrators group is in force (UAC off). An administrator under UAC
  // who did not elevate holds the group only for denying access: the
  // privileged reads fail, so that is no administrator here.
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  // Where the system does not know TokenElevation, the query fails and the group check below
  // decides.
  bool administrator =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
      elevation.TokenIsElevated != 0;
  DWORD attributes = 0;
  if (!administrator && AdministratorsGroup(token, &attributes)) {
    administrator =
        (attributes & SE_GROUP_ENABLED) != 0 && (attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0;
  }
  CloseHandle(token);
  return administrator;
}

namespace win32 {

// True only for the limited half of an administrator's split token. An elevated token, a standard
// user and a system with UAC off all give false.
bool IsAdministratorNotElevated() {
  HANDLE token = OpenOwnToken();
  if (token == nullptr) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  const bool limited = GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size) &&
                       type == TokenElevationTypeLimited;
  CloseHandle(token);
  return limited;
}

}  // namespace win32

bool Win32System::IsWow64() {
  // Looked up at run time: the first Windows XP has no IsWow64Process, and
  // there the program runs on 32-bit Windows.
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto fn = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  BOOL wow = FALSE;
  return fn != nullptr && fn(GetCurrentProcess(), &wow) && wow;
}

std::string Win32System::WindowsDirectory() {
  return Narrow(win32::GrowingBuffer(
      [](wchar_t* buffer, DWORD n) { return GetWindowsDirectoryW(buffer, n); }));
}

std::string Win32System::SystemDirectory() {
  return Narrow(win32::GrowingBuffer(
      [](wchar_t* buffer, DWORD n) { return GetSystemDirectoryW(buffer, n); }));
}

std::string Win32System::ProgramPath() {
  return Narrow(win32::GrowingBuffer([](wchar_t* buffer, DWORD n) {
    // Unlike the directory calls above, this one does not report the size it needs.
    const DWORD got = GetModuleFileNameW(nullptr, buffer, n);
    return got == n ? n : got;  // a full buffer means it was cut short
  }));
}

LocalDateTime Win32System::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FromSystemTime(t);
}

LocalDateTime Win32System::ToLocalTime(FileTime utc) {
  FILETIME in;
  in.dwLowDateTime = static_cast<DWORD>(utc.ticks);
  // Converted to unsigned before the shift so no sign bits come in. Ticks of 4294967297 split into
  // high 1 and low 1.
  in.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(utc.ticks) >> 32);
  FILETIME local;
  SYSTEMTIME t;
  // The conversion uses the daylight saving offset in force now, not the one at the given time, so
  // a summer time read in winter can be an hour off.
  if (!FileTimeToLocalFileTime(&in, &local) || !FileTimeToSystemTime(&local, &t)) {
    return kDateTimeEpoch;
  }
  return FromSystemTime(t);
}

std::string Win32System::ShortDateFormat() { return LocaleText(LOCALE_SSHORTDATE); }

std::string Win32System::LongTimeFormat() { return LocaleText(LOCALE_STIMEFORMAT); }

OsVersionInfo Win32System::OsVersion() {
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof(v);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, the version reported depends on the program's manifest; without an entry
  // for the newer system it stays at 6.2.
  const BOOL ok = GetVersionExW(&v);
#pragma GCC diagnostic pop
  OsVersionInfo info;
  if (!ok) return info;
  info.platform_id = v.dwPlatformId;
  info.major = v.dwMajorVersion;
  info.minor = v.dwMinorVersion;
  info.build = v.dwBuildNumber;
  return info;
}

bool Win32System::IsDesktopCompositionEnabled() {
  // Loaded at run time because Windows before Vista has no such library; there the answer is
  // false.
  HMODULE dwm = win32::LoadSystemLibrary(L"dwmapi.dll");
  if (dwm == nullptr) return false;
  using Fn = HRESULT(WINAPI*)(BOOL*);
  const auto fn =
      reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
  BOOL enabled = FALSE;
  const bool on = fn != nullptr && SUCCEEDED(fn(&enabled)) && enabled;
  // Must follow the call through fn, whose address may be invalid once the library is unloaded.
  FreeLibrary(dwm);
  return on;
}

// Counts the processors of the current processor group, which holds at most 64.
uint32_t Win32System::NumberOfProcessors() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

MemoryStatus Win32System::GlobalMemoryStatus() {
  MEMORYSTATUSEX m = {};
  // The size of MEMORYSTATUSEX: two 4-byte fields and seven 8-byte fields. The call fails if this
  // does not match.
  m.dwLength = 64;
  MemoryStatus status;
  if (!GlobalMemoryStatusEx(&m)) return status;
  status.memory_load = m.dwMemoryLoad;
  status.total_phys = m.ullTotalPhys;
  status.avail_phys = m.ullAvailPhys;
  return status;
}

// The leading :: picks the Win32 function; without it the method would call itself.
int Win32System::GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

// The primary monitor's area without the taskbar.
ScreenRect Win32System::WorkArea() {
  RECT r = {};
  ScreenRect area;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return area;
  area.left = r.left;
  area.top = r.top;
  area.right = r.right;
  area.bottom = r.bottom;
  return area;
}

// 96 corresponds to 100 percent scaling; 0 means no screen context was available.
int Win32System::ScreenLogPixelsX() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return 0;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

bool Win32System::DisplayDeviceString(uint32_t index, std::string* device_string) {
  DISPLAY_DEVICEW device = {};
  // Must be set before the call, which uses it to tell the structure's version.
  device.cb = sizeof(device);
  // False also marks the end of the list, so a caller can count index up from 0 until it fails.
  if (!EnumDisplayDevicesW(nullptr, index, &device, 0)) return false;
  *device_string = Narrow(device.DeviceString);
  return true;
}

// Returned as a string because a locale's separator may have more than one character.
std::string Win32System::ThousandSeparator() { return LocaleText(LOCALE_STHOUSAND); }

}  // namespace kv
