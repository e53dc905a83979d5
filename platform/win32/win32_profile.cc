/*
 * Reads and writes single INI values through the Win32 profile calls, with strings converted to
 * UTF-16 on the way in and back on the way out. Reading reports no errors, so a missing key simply
 * yields the caller's default, while writing returns the system's error.
 */
#include "platform/win32/win32_profile.h"

#include "platform/win32/win32_common.h"

namespace kv {

using win32::Narrow;
using win32::Wide;

std::string Win32Profile::ReadString(const std::string& file, const std::string& section,
                                     const std::string& key, const std::string& def) {
  const std::wstring wfile = Wide(file);
  const std::wstring wsection = Wide(section);
  const std::wstring wkey = Wide(key);
  const std::wstring wdef = Wide(def);
  std::wstring buffer(256, L'\0');
  while (true) {
    const DWORD n =
        GetPrivateProfileStringW(wsection.c_str(), wkey.c_str(), wdef.c_str(), buffer.data(),
                                 static_cast<DWORD>(buffer.size()), wfile.c_str());
    // n == size - 1 means the value was cut short.
    if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
      buffer.resize(n);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 4);
  }
}

Status Win32Profile::WriteString(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& value) {
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                  Wide(file).c_str())) {
    return win32::LastError();
  }
  return Status::OK();
}

}  // namespace kv
