// The files and shell port of the simulated machine: Windows paths resolved
// through a PathMap onto host folders, share modes modelled by FileLocks.
//
// Error statuses carry the Windows error code (system_error()) and, as
// their message, the text a Russian Windows prints for that code.
//
// Writes (create, delete, copy targets) are refused with AccessDenied inside
// the machine profile: the profile is read-only, the temporary folder and
// host folders outside the profile are writable. ShellOpen starts nothing
// on this host: it checks the target exists and records the request (see
// shell_requests()), so tests never spawn a desktop program. ShellStart
// likewise only records the program and its parameters.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_FILES_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_FILES_H_

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/posix/folder_handles.h"
#include "platform/simulated/file_locks.h"
#include "platform/simulated/path_map.h"
#include "platform/simulated/profile_file_dates.h"
#include "platform/simulated/simulated_drives.h"

namespace kv {

struct FilesConfig {
  // Environment variables in the order given; names compared without case.
  std::vector<std::pair<std::string, std::string>> environment;
  // CSIDL -> Windows folder without a trailing backslash.
  std::vector<std::pair<int, std::string>> special_folders;
  // The program's current folder at start (a Windows path).
  std::string current_directory;
  // The logical drives the disk queries report.
  std::vector<DriveFacts> drives;
  // The dates the profile's files bear (listings, copies); null: the host's.
  std::shared_ptr<const ProfileFileDates> file_dates;
};

class SimulatedFiles : public Files {
 public:
  // paths and locks must outlive this object.
  SimulatedFiles(const PathMap& paths, FileLocks& locks, FilesConfig config);

  std::string TempPath() override;
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  Status CreateDirectory(const std::string& path) override;
  Status DeleteFile(const std::string& path) override;
  Status RemoveDirectory(const std::string& path) override;
  bool DeleteTree(const std::string& path) override;
  Status CopyFile(const std::string& source, const std::string& target,
                  bool fail_if_exists) override;
  bool ShellCopy(const std::string& source, const std::string& target) override;
  Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) override;
  Status FindFile(const std::string& path, DirEntry* entry) override;
  Status OpenForRead(const std::string& path, ShareMode share,
                     std::unique_ptr<ReadableFile>* file) override;
  // Through libmspack's directory and the fast way's decoder
  // (CabinetReader).
  Status ReadCabinet(const std::string& cabinet, CodePages& codepages, uint64_t max_member,
                     uint64_t max_total, std::vector<CabinetMemberData>* members) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status WritePrivateFileBytes(const std::string& path, std::string_view bytes) override;
  Status GetFileVersion(const std::string& path, FileVersion* version) override;
  // Reads the version through the open file.
  Status CloseAndGetFileVersion(std::unique_ptr<ReadableFile> file, const std::string& path,
                                FileVersion* version) override;
  // The mapped path's Windows form with each component as the host stores
  // it (the simulated machine has no short names).
  Status LongPathName(const std::string& path, std::string* long_path) override;
  std::string SpecialFolderPath(int csidl) override;
  std::string GetEnvironmentVariable(const std::string& name) override;
  std::string ExpandEnvironmentStrings(const std::string& text) override;
  Status SetCurrentDirectory(const std::string& path) override;
  std::string GetCurrentDirectory() override;
  Status ShellOpen(const std::string& target) override;
  Status ShellStart(const std::string& program, const std::string& parameters) override;
  std::string HostToWindows(const std::string& host_path) override;
  std::string WindowsToHost(const std::string& windows_path) override;
  uint32_t LogicalDrives() override { return drives_.LogicalDrives(); }
  uint32_t DriveType(const std::string& root) override { return drives_.DriveType(root); }
  Status DiskFreeSpace(const std::string& root, DiskSpace* space) override {
    return drives_.DiskFreeSpace(root, space);
  }
  Status VolumeInformation(const std::string& root, VolumeInfo* info) override {
    return drives_.VolumeInformation(root, info);
  }

  // Resolves a Windows path against the current folder.
  Status Map(const std::string& path, MappedPath* mapped);
  // The targets ShellOpen was asked to open, and the programs ShellStart
  // was asked to start (program, a space, the parameters), oldest first.
  std::vector<std::string> shell_requests();

 private:
  bool DeleteTreeHost(const std::string& host);
  // Opens path for reading with the share mode's bookkeeping; fails as
  // CreateFile would for a missing file, a folder or a file in use. *m is
  // the mapped path, *size the file's size.
  Status OpenHostFile(const std::string& path, ShareMode share, MappedPath* m, int* fd,
                      FileLocks::Lease* lease, uint64_t* size);
  Status CopyHostFile(const std::string& source_host, const MappedPath& target);
  // Drops what is known about folders (their resolved case, open handles)
  // after the program created, removed, copied or renamed any.
  void ForgetFolders();

  const PathMap& paths_;
  FileLocks& locks_;
  FilesConfig config_;
  DriveTable drives_;
  FolderHandles folder_handles_;
  std::mutex mu_;  // guards current_ and shell_requests_
  std::string current_;
  std::vector<std::string> shell_requests_;
};

// A host file time (seconds and nanoseconds since 1970) as a FILETIME.
FileTime HostTimeToFileTime(int64_t seconds, int64_t nanoseconds);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_FILES_H_
