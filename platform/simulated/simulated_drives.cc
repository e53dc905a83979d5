/*
 * Answers the Windows disk queries from a table of DriveFacts. DriveType, DiskFreeSpace and
 * VolumeInformation look the drive up with Find, and DiskFreeSpace asks the host file system for
 * sizes the table leaves unset. HostFileSystemType stands apart from the table and searches
 * /proc/mounts.
 */
#include "platform/simulated/simulated_drives.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/posix/system_messages.h"

namespace kv {
namespace {

constexpr int kErrorNotReady = 21;  // ERROR_NOT_READY

Status NotReady() { return Status::IOError("Устройство не готово.", kErrorNotReady); }

Status NoSuchDrive() { return StatusFromSystemError(win_error::kPathNotFound); }

// /proc/mounts escapes blanks and the like as \ooo.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: "/mnt/my\040disk" becomes "/mnt/my disk", octal
    // 40 being the blank. Anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// Matches whole components: "/home" holds "/home/a" but not "/homework". "/" is handled first
// because it already ends in the slash the last test looks for.
bool Within(const std::string& path, const std::string& mount_point) {
  if (mount_point == "/") return true;
  return path == mount_point ||
         (path.size() > mount_point.size() &&
          path.compare(0, mount_point.size(), mount_point) == 0 && path[mount_point.size()] == '/');
}

}  // namespace

std::string HostFileSystemType(const std::string& host_folder) {
  std::ifstream in("/proc/mounts");
  std::string line, best_point, best_type;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = UnescapeMountField(point);
    // The longest mount point holding the folder wins; a later mount over
    // the same point hides the earlier one.
    if (Within(host_folder, point) && point.size() >= best_point.size()) {
      best_point = point;
      best_type = type;
    }
  }
  return best_type;
}

const DriveFacts* DriveTable::Find(const std::string& root) const {
  // Only the first two characters count, so "c:" and "C:\dir" both find drive C.
  if (root.size() < 2 || root[1] != ':' || !std::isalpha(static_cast<unsigned char>(root[0]))) {
    return nullptr;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
  for (const DriveFacts& d : drives_) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

uint32_t DriveTable::LogicalDrives() const {
  uint32_t bits = 0;
  for (const DriveFacts& d : drives_) {
    // Bit 0 is drive A: a table with A and C gives 1 | 4 = 5.
    if (d.letter >= 'A' && d.letter <= 'Z') bits |= 1u << (d.letter - 'A');
  }
  return bits;
}

uint32_t DriveTable::DriveType(const std::string& root) const {
  const DriveFacts* d = Find(root);
  return d == nullptr ? drive_type::kNoRootDir : d->type;
}

Status DriveTable::DiskFreeSpace(const std::string& root, DiskSpace* space) const {
  const DriveFacts* d = Find(root);
  if (d == nullptr) return NoSuchDrive();
  // With both sizes set the host is not asked, so even a drive without a folder reports them.
  if (d->total && d->free) {
    *space = DiskSpace{*d->free, *d->total, *d->free};
    return Status::OK();
  }
  if (d->host_root.empty()) return NotReady();
  struct statvfs st;
  if (::statvfs(d->host_root.c_str(), &st) != 0) return StatusFromErrno(errno);
  // statvfs counts blocks in f_frsize units; 1000 blocks of 4096 make 4096000 bytes.
  const uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  DiskSpace s;
  s.total = d->total.value_or(static_cast<uint64_t>(st.f_blocks) * unit);
  // f_bavail leaves out blocks reserved for privileged users, f_bfree includes them; a size set in
  // the table replaces both.
  s.free_to_caller = d->free.value_or(static_cast<uint64_t>(st.f_bavail) * unit);
  s.total_free = d->free.value_or(static_cast<uint64_t>(st.f_bfree) * unit);
  *space = s;
  return Status::OK();
}

Status DriveTable::VolumeInformation(const std::string& root, VolumeInfo* info) const {
  const DriveFacts* d = Find(root);
  if (d == nullptr) return NoSuchDrive();
  // A file system named in the table makes the drive ready even without a folder.
  if (d->host_root.empty() && !d->file_system) return NotReady();
  info->volume_name = d->label;
  info->file_system = d->file_system.value_or("NTFS");
  return Status::OK();
}

}  // namespace kv
