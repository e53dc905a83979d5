// Registry port: the Windows registry as a 32-bit program on 64-bit Windows
// sees it (RegOpenKeyEx, RegEnumKeyEx, RegEnumValue, RegQueryValueEx).
// Key paths and names are UTF-8; names are matched without regard to case.

#ifndef KVINTA_PLATFORM_REGISTRY_H_
#define KVINTA_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

// The seven predefined root keys.
enum class RegRoot {
  kClassesRoot,
  kCurrentUser,
  kLocalMachine,
  kUsers,
  kPerformanceData,
  kCurrentConfig,
  kDynData,
};

// "HKEY_LOCAL_MACHINE" and so on.
const char* RegRootName(RegRoot root);

// Which registry view a key is opened in.
enum class RegView {
  kDefault,  // the 32-bit view of a 32-bit program (WOW6432Node redirection)
  k64,       // KEY_WOW64_64KEY
};

enum class RegAccess {
  kRead,       // KEY_READ
  kAllAccess,  // KEY_ALL_ACCESS: needs administrator rights under HKLM
};

// Registry value types (REG_*).
namespace reg_type {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kSz = 1;
inline constexpr uint32_t kExpandSz = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kDwordBigEndian = 5;
inline constexpr uint32_t kLink = 6;
inline constexpr uint32_t kMultiSz = 7;
inline constexpr uint32_t kResourceList = 8;
inline constexpr uint32_t kQword = 11;
}  // namespace reg_type

// A value as RegQueryValueEx returns it.
struct RegValue {
  std::string name;  // empty for the default value
  uint32_t type = reg_type::kNone;
  // The data. For REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the text in UTF-8
  // with its NUL terminator(s) as stored (a multi-string is items each ended
  // by NUL, then one more NUL). For every other type: the raw bytes.
  std::string data;
};

// An open key (HKEY). Not thread-safe.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // RegEnumKeyEx from index 0 up: subkey names in enumeration order.
  virtual std::vector<std::string> SubkeyNames() = 0;
  // RegEnumValue from index 0 up: value names in enumeration order ("" is
  // the default value when it is set).
  virtual std::vector<std::string> ValueNames() = 0;
  // RegQueryValueEx of one value ("" for the default). NotFound when absent.
  virtual Status QueryValue(const std::string& name, RegValue* value) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // RegOpenKeyEx(root, path, access | view). path is below the root, may be
  // empty (the root itself) and may begin with a backslash. NotFound when a
  // key on the path does not exist; AccessDenied when the caller lacks the
  // rights the key needs.
  virtual Status OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                         std::unique_ptr<RegistryKey>* key) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_REGISTRY_H_
