/*
 * Gives each predefined root key its full Windows name, as a string literal the caller must not
 * free.
 */
#include "platform/registry.h"

namespace kv {

const char* RegRootName(RegRoot root) {
  switch (root) {
    case RegRoot::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RegRoot::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case RegRoot::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegRoot::kUsers:
      return "HKEY_USERS";
    case RegRoot::kPerformanceData:
      return "HKEY_PERFORMANCE_DATA";
    case RegRoot::kCurrentConfig:
      return "HKEY_CURRENT_CONFIG";
    case RegRoot::kDynData:
      return "HKEY_DYN_DATA";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "";
}

}  // namespace kv
