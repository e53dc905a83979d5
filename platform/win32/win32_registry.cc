/*
 * Opens registry keys and reads their subkey names, value names and values. OpenKey hands out a
 * Win32Key, which owns the system handle until it is destroyed. Both name lists run through
 * EnumeratedNames, which ends quietly at the first error, whereas OpenKey and QueryValue report
 * failures as a Status.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_common.h"

#include <algorithm>

namespace kv {
namespace {

using win32::Narrow;
using win32::StatusFromError;
using win32::Wide;

HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegRoot::kUsers:
      return HKEY_USERS;
    case RegRoot::kPerformanceData:
      return HKEY_PERFORMANCE_DATA;
    case RegRoot::kCurrentConfig:
      return HKEY_CURRENT_CONFIG;
    case RegRoot::kDynData:
      return HKEY_DYN_DATA;
  }
  // Reached only by a value outside the enumeration.
  return HKEY_LOCAL_MACHINE;
}

// Data of these types is converted from UTF-16; all other types stay raw bytes.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The names enumerate(index, buffer, &length) gives for index 0, 1, ...
// until it fails, in a buffer first sized for the longest name the key
// reported (at least 255 characters) and doubled whenever a name does not
// fit.
template <typename Enumerate>
std::vector<std::string> EnumeratedNames(DWORD longest, Enumerate enumerate) {
  std::vector<std::string> names;
  std::wstring buffer(std::max<DWORD>(longest, 255) + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    // The call overwrites length with the name's length, so the full capacity is set again each
    // round.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG r = enumerate(index, buffer.data(), &length);
    if (r == ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      // Cancels the loop's increment so the same name is asked for again. At index 0 the unsigned
      // value wraps round and the increment brings it back to 0.
      --index;
      continue;
    }
    // The normal end is ERROR_NO_MORE_ITEMS; another error also stops here and keeps the names
    // found so far.
    if (r != ERROR_SUCCESS) break;
    names.push_back(Narrow(std::wstring_view(buffer.data(), length)));
  }
  return names;
}

// Sole owner of its handle; copying is disabled because a second owner would close it twice.
class Win32Key : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  std::vector<std::string> SubkeyNames() override {
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      longest = 255;
    }
    return EnumeratedNames(longest, [this](DWORD index, wchar_t* name, DWORD* length) {
      return RegEnumKeyExW(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  }

  std::vector<std::string> ValueNames() override {
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      // The longest value name the registry allows, so the buffer fits without growing.
      longest = 16383;
    }
    return EnumeratedNames(longest, [this](DWORD index, wchar_t* name, DWORD* length) {
      return RegEnumValueW(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  }

  Status QueryValue(const std::string& name, RegValue* value) override {
    const std::wstring wname = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG r = RegQueryValueExW(key_, wname.c_str(), nullptr, &type, nullptr, &size);
    std::string data;
    // The value can grow between the size query and the read. ERROR_MORE_DATA then repeats the
    // read with the newly reported size, at most ten times (attempts 0 to 9).
    for (int attempt = 0; r == ERROR_SUCCESS || r == ERROR_MORE_DATA; ++attempt) {
      data.assign(size, '\0');
      r = RegQueryValueExW(key_, wname.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size);
      if (r == ERROR_SUCCESS) {
        // The value may also have shrunk since its size was taken.
        data.resize(size);
        break;
      }
      if (attempt > 8) break;
    }
    // Registry functions return their error code instead of setting the last error.
    if (r != ERROR_SUCCESS) return StatusFromError(static_cast<DWORD>(r));
    value->name = name;
    value->type = type;
    if (IsText(type)) {
      // The UTF-16 units as stored, terminators included; an odd last byte
      // is not a character.
      value->data = Narrow(std::wstring_view(reinterpret_cast<const wchar_t*>(data.data()),
                                             data.size() / sizeof(wchar_t)));
    } else {
      value->data = std::move(data);
    }
    return Status::OK();
  }

 private:
  HKEY key_;
};

}  // namespace

Status Win32Registry::OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                              std::unique_ptr<RegistryKey>* key) {
  // RegOpenKeyExW does not take a leading backslash, so "\Software" is opened as "Software". An
  // empty path means the root itself.
  std::string sub = path;
  while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
  REGSAM sam = access == RegAccess::kAllAccess ? KEY_ALL_ACCESS : KEY_READ;
  // One view flag is set in either case, so the result does not depend on whether the build is
  // 32-bit or 64-bit.
  sam |= view == RegView::k64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY opened = nullptr;
  const LONG r = RegOpenKeyExW(RootKey(root), Wide(sub).c_str(), 0, sam, &opened);
  if (r != ERROR_SUCCESS) return StatusFromError(static_cast<DWORD>(r));
  *key = std::make_unique<Win32Key>(opened);
  return Status::OK();
}

}  // namespace kv
