// The simulated Windows machine: all ports of one machine profile (or of the
// host itself), owned together. kv::OpenMachine creates it on posix.

#ifndef KVINTA_PLATFORM_POSIX_POSIX_MACHINE_H_
#define KVINTA_PLATFORM_POSIX_POSIX_MACHINE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/file_locks.h"
#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/posix/path_map.h"
#include "platform/posix/posix_complus.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_materials_server.h"
#include "platform/posix/posix_network.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_profile.h"
#include "platform/posix/posix_system.h"

namespace kv {

class PosixMachine : public Machine {
 public:
  // Opens the machine options describe (see kv::OpenMachine). On failure
  // *machine is untouched and the message names the offending path, file
  // or line.
  static Status Open(const MachineOptions& options, std::unique_ptr<PosixMachine>* machine);

  ~PosixMachine() override;
  PosixMachine(const PosixMachine&) = delete;
  PosixMachine& operator=(const PosixMachine&) = delete;

  Platform& platform() override { return *platform_; }

  // Makes the file behave as if another process held it open (allowing
  // others to read) until the lease is destroyed: exclusive opens, writes
  // and deletes of it fail with SharingViolation. The file need not exist.
  [[nodiscard]] FileLocks::Lease HoldOpen(const std::string& windows_path);

  // The concrete ports, for tests that need more than the interfaces.
  PosixFiles& files() { return *files_; }
  MemoryRegistry& registry() { return *registry_; }
  PosixProcesses& processes() { return *processes_; }
  PosixSystem& system() { return *system_; }
  IcuCodePages& codepages() { return *codepages_; }
  IcuText& text() { return *text_; }
  PosixProfile& profile() { return *profile_; }
  PosixNetwork& network() { return *network_; }
  PosixComPlus& complus() { return *complus_; }
  PosixMaterialsServer& materials_server() { return *materials_server_; }
  const PathMap& paths() const { return *paths_; }

  // Host folders: the profile (empty for the host machine) and the one that
  // stands for the machine's temporary folder.
  const std::string& profile_dir() const { return profile_dir_; }
  const std::string& temp_dir() const { return temp_dir_; }

 private:
  struct Layout;

  PosixMachine() = default;

  // What differs between the two kinds of machine, worked out before the
  // ports are made: the facts, the drives and folders, the files' start.
  Status LayOutHost(const MachineOptions& options, Layout* layout);
  Status LayOutProfile(const MachineOptions& options, Layout* layout);
  // The ports over a layout; a profile's registry files and [Locks] load
  // once the registry and the locks exist.
  Status MakePorts(const MachineOptions& options, Layout* layout);

  std::string profile_dir_;
  std::string temp_dir_;
  std::unique_ptr<PathMap> paths_;
  std::unique_ptr<FileLocks> locks_;
  std::unique_ptr<PosixFiles> files_;
  std::unique_ptr<MemoryRegistry> registry_;
  std::unique_ptr<PosixProcesses> processes_;
  std::unique_ptr<PosixSystem> system_;
  std::unique_ptr<IcuCodePages> codepages_;
  std::unique_ptr<IcuText> text_;
  std::unique_ptr<PosixProfile> profile_;
  std::unique_ptr<PosixNetwork> network_;
  std::unique_ptr<PosixComPlus> complus_;
  std::unique_ptr<PosixMaterialsServer> materials_server_;
  std::unique_ptr<Platform> platform_;
  std::vector<FileLocks::Lease> profile_locks_;  // [Locks] of machine.ini
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_POSIX_MACHINE_H_
