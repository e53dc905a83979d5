// The real Windows machine: every port on the Windows API, owned together.
// kv::OpenMachine creates it on Windows; the machine options of the
// simulated machine do not apply here.

#include <memory>
#include <utility>

#include "platform/platform.h"
#include "platform/win32/win32_common.h"
#include "platform/win32/win32_complus.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_materials_server.h"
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
      : platform_{files_, registry_, processes_, system_,  codepages_,
                  text_,  profile_,  network_,   complus_, materials_server_} {}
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
  Win32MaterialsServer materials_server_;
  Platform platform_;
};

}  // namespace

Status OpenMachine(const MachineOptions& options, std::unique_ptr<Machine>* machine) {
  (void)options;
#ifdef _WIN64
  // A 32-bit program on 64-bit Windows sees the (x86) program files folders
  // in its environment; the 64-bit build gives itself the same, so
  // "%ProgramFiles%" expands as the program expects.
  for (const auto& [name, x86] : {std::pair{L"ProgramFiles", L"ProgramFiles(x86)"},
                                  std::pair{L"CommonProgramFiles", L"CommonProgramFiles(x86)"}}) {
    wchar_t value[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(x86, value, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) SetEnvironmentVariableW(name, value);
  }
#endif
  *machine = std::make_unique<Win32Machine>();
  return Status::OK();
}

}  // namespace kv
