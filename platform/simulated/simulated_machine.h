// The simulated Windows machine: all ports of one machine profile (or of the
// host itself), owned together. kv::OpenMachine creates it on posix.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_MACHINE_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_MACHINE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_text.h"
#include "platform/posix/posix_processes.h"
#include "platform/simulated/file_locks.h"
#include "platform/simulated/memory_registry.h"
#include "platform/simulated/path_map.h"
#include "platform/simulated/simulated_complus.h"
#include "platform/simulated/simulated_files.h"
#include "platform/simulated/simulated_materials_server.h"
#include "platform/simulated/simulated_network.h"
#include "platform/simulated/simulated_profile.h"
#include "platform/simulated/simulated_system.h"

namespace kv {

class SimulatedMachine : public Machine {
 public:
  // Opens the machine options describe (see kv::OpenMachine). On failure
  // *machine is untouched and the message names the offending path, file
  // or line.
  static Status Open(const MachineOptions& options, std::unique_ptr<SimulatedMachine>* machine);

  ~SimulatedMachine() override;
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  Platform& platform() override { return *platform_; }

  // Makes the file behave as if another process held it open (allowing
  // others to read) until the lease is destroyed: exclusive opens, writes
  // and deletes of it fail with SharingViolation. The file need not exist.
  [[nodiscard]] FileLocks::Lease HoldOpen(const std::string& windows_path);

  // The concrete ports, for tests that need more than the interfaces.
  SimulatedFiles& files() { return *files_; }
  MemoryRegistry& registry() { return *registry_; }
  PosixProcesses& processes() { return *processes_; }
  SimulatedSystem& system() { return *system_; }
  IcuCodePages& codepages() { return *codepages_; }
  IcuText& text() { return *text_; }
  SimulatedProfile& profile() { return *profile_; }
  SimulatedNetwork& network() { return *network_; }
  SimulatedComPlus& complus() { return *complus_; }
  SimulatedMaterialsServer& materials_server() { return *materials_server_; }
  const PathMap& paths() const { return *paths_; }

  // Host folders: the profile (empty for the host machine) and the one that
  // stands for the machine's temporary folder.
  const std::string& profile_dir() const { return profile_dir_; }
  const std::string& temp_dir() const { return temp_dir_; }

 private:
  struct Layout;

  SimulatedMachine() = default;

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
  std::unique_ptr<SimulatedFiles> files_;
  std::unique_ptr<MemoryRegistry> registry_;
  std::unique_ptr<PosixProcesses> processes_;
  std::unique_ptr<SimulatedSystem> system_;
  std::unique_ptr<IcuCodePages> codepages_;
  std::unique_ptr<IcuText> text_;
  std::unique_ptr<SimulatedProfile> profile_;
  std::unique_ptr<SimulatedNetwork> network_;
  std::unique_ptr<SimulatedComPlus> complus_;
  std::unique_ptr<SimulatedMaterialsServer> materials_server_;
  std::unique_ptr<Platform> platform_;
  std::vector<FileLocks::Lease> profile_locks_;  // [Locks] of machine.ini
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_MACHINE_H_
