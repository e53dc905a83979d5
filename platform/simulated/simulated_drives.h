// The logical drives of the simulated machine as the disk queries see them
// (GetLogicalDrives, GetDriveType, GetDiskFreeSpaceEx, GetVolumeInformation):
// what the profile says of each drive, or the host folder's own figures.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_DRIVES_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_DRIVES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kv {

struct DriveFacts {
  char letter = 'C';  // upper case
  uint32_t type = drive_type::kFixed;
  // The host folder the drive stands for; empty for a drive without a
  // medium (an empty floppy or CD-ROM drive), which is not ready.
  std::string host_root;
  // Sizes in bytes; unset ones come from the host folder's file system.
  std::optional<uint64_t> total;
  std::optional<uint64_t> free;
  // GetVolumeInformation; unset file_system: "NTFS" for a drive with a
  // folder, not ready without one.
  std::optional<std::string> file_system;
  std::string label;
};

class DriveTable {
 public:
  explicit DriveTable(std::vector<DriveFacts> drives) : drives_(std::move(drives)) {}

  uint32_t LogicalDrives() const;
  uint32_t DriveType(const std::string& root) const;
  Status DiskFreeSpace(const std::string& root, DiskSpace* space) const;
  Status VolumeInformation(const std::string& root, VolumeInfo* info) const;

 private:
  // The drive a root such as "C:\" or "c:" names, or null.
  const DriveFacts* Find(const std::string& root) const;

  std::vector<DriveFacts> drives_;
};

// The type of the host file system mounted at or above host_folder, as
// /proc/mounts names it ("ext4"); empty when unknown.
std::string HostFileSystemType(const std::string& host_folder);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_DRIVES_H_
