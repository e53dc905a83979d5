// The real Windows machine: every port on the Windows API, owned together.
// kv::OpenMachine creates it on Windows. A machine profile does not apply
// here; a temporary folder does (TEMP and TMP of this process and of what it
// starts).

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

// The requested temporary folder, created when missing, as TEMP and TMP of
// this process: GetTempPath and every tool started from here take it.
Status UseTempFolder(const std::string& folder) {
  const std::wstring full = win32::GrowingBuffer([&](wchar_t* buffer, DWORD n) {
    return GetFullPathNameW(win32::Wide(folder).c_str(), n, buffer, nullptr);
  });
  if (full.empty()) return win32::LastError();
  if (!CreateDirectoryW(full.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Status::IOError("The temporary folder " + win32::Narrow(full) +
                           " cannot be created: " + win32::SystemMessage(GetLastError()));
  }
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::IOError("The temporary folder " + win32::Narrow(full) + " is not a folder");
  }
  SetEnvironmentVariableW(L"TEMP", full.c_str());
  SetEnvironmentVariableW(L"TMP", full.c_str());
  return Status::OK();
}

}  // namespace

Status OpenMachine(const MachineOptions& options, std::unique_ptr<Machine>* machine) {
  if (!options.profile_dir.empty()) {
    return Status::InvalidArgument(
        "a machine profile is a simulated computer, which only the Linux build opens; on "
        "Windows the program works on this computer itself (leave out --machine)");
  }
  if (!options.temp_dir.empty()) {
    if (Status s = UseTempFolder(options.temp_dir); !s.ok()) return s;
  }
  win32::UseSystemFolderForDlls();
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
