// The registry port on advapi32. The program reads the registry as a
// 32-bit program on 64-bit Windows does; a 64-bit build names both views
// explicitly: RegView::kDefault opens with KEY_WOW64_32KEY, RegView::k64
// with KEY_WOW64_64KEY.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_REGISTRY_H_
#define KVINTA_PLATFORM_WIN32_WIN32_REGISTRY_H_

#include "platform/registry.h"

namespace kv {

class Win32Registry : public Registry {
 public:
  Status OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                 std::unique_ptr<RegistryKey>* key) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_REGISTRY_H_
