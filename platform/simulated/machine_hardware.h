// The hardware, drive, network and COM+ facts of a machine profile: the
// [Hardware] and [Drives] keys of machine.ini and the profile's complus.ini,
// or the host's own facts without a profile.

#ifndef KVINTA_PLATFORM_SIMULATED_MACHINE_HARDWARE_H_
#define KVINTA_PLATFORM_SIMULATED_MACHINE_HARDWARE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/simulated/ini_document.h"
#include "platform/simulated/path_map.h"
#include "platform/simulated/simulated_complus.h"
#include "platform/simulated/simulated_drives.h"
#include "platform/simulated/simulated_network.h"
#include "platform/simulated/simulated_system.h"

namespace kv {

// [Hardware] into facts->hardware and *network, [Machine] ThousandSeparator
// into facts. The host name defaults to facts->computer_name, so call after
// the [Machine] keys are read. Fails naming the key for a malformed value.
Status HardwareFromIni(const IniDocument& ini, const std::string& ini_path, SystemFacts* facts,
                       NetworkFacts* network);

// The drives the disk queries report: every mapped drive of the profile
// ([Drives] letter = folder) and every letter with a "L.Type" key, with the
// "L.Type", "L.Size", "L.Free", "L.FileSystem" and "L.Label" keys applied.
// Fails naming the key for a malformed value.
Status DrivesFromIni(const IniDocument& ini, const std::string& ini_path,
                     const std::vector<PathMapConfig::Drive>& mapped,
                     std::vector<DriveFacts>* drives);

// The host's drives: each mapped drive as a fixed disk with the host file
// system's figures and type.
std::vector<DriveFacts> HostDrives(const std::vector<PathMapConfig::Drive>& mapped);

// The profile's complus.ini, or an empty catalogue when there is none.
Status LoadComPlusModel(const std::string& profile_dir, std::shared_ptr<const ComPlusModel>* model);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_MACHINE_HARDWARE_H_
