// The real Windows machine: every port on the Windows API, owned together.
// kv::OpenMachine creates it on Windows; the machine options of the
// simulated machine do not apply here.

#include <memory>

#include "platform/platform.h"
#include "platform/win32/win32_complus.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_network.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_profile.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_text.h"

namespace kv {
namespace {

class Win32Machine : public Machine {
 public:
  Win32Machine()
      : platform_{files_,     registry_, processes_, system_, codepages_,
                  text_,      profile_,  network_,   complus_} {}
  Platform& platform() override { return platform_; }

 private:
  Win32Files files_;
  Win32Registry registry_;
  Win32Processes processes_;
  Win32System system_;
  Win32CodePages codepages_;
  Win32Text text_;
  Win32Profile profile_;
  Win32Network network_;
  Win32ComPlus complus_;
  Platform platform_;
};

}  // namespace

Status OpenMachine(const MachineOptions& options, std::unique_ptr<Machine>* machine) {
  (void)options;
  *machine = std::make_unique<Win32Machine>();
  return Status::OK();
}

}  // namespace kv
