// The one way tests build a platform with some ports replaced: a test fake
// (usually a kv::*Wrapper of platform/forwarding.h that overrides one call)
// stands in for the named ports, the machine's own serve the rest.

#ifndef KVINTA_TESTS_SUPPORT_PLATFORM_WITH_H_
#define KVINTA_TESTS_SUPPORT_PLATFORM_WITH_H_

#include "platform/platform.h"

namespace kvtest {

// The ports to replace; a null one keeps the base platform's.
struct PortOverrides {
  kv::Files* files = nullptr;
  kv::Registry* registry = nullptr;
  kv::Processes* processes = nullptr;
  kv::System* system = nullptr;
  kv::CodePages* codepages = nullptr;
  kv::Text* text = nullptr;
  kv::Profile* profile = nullptr;
  kv::Network* network = nullptr;
  kv::ComPlus* complus = nullptr;
  kv::MaterialsServer* materials_server = nullptr;
};

inline kv::Platform PlatformWith(kv::Platform& base, const PortOverrides& with) {
  return kv::Platform{with.files ? *with.files : base.files,
                      with.registry ? *with.registry : base.registry,
                      with.processes ? *with.processes : base.processes,
                      with.system ? *with.system : base.system,
                      with.codepages ? *with.codepages : base.codepages,
                      with.text ? *with.text : base.text,
                      with.profile ? *with.profile : base.profile,
                      with.network ? *with.network : base.network,
                      with.complus ? *with.complus : base.complus,
                      with.materials_server ? *with.materials_server : base.materials_server};
}

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_PLATFORM_WITH_H_
