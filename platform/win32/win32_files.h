// The files and shell port on the Windows API: every path goes to the W
// functions as given (long ones with the "\\?\" prefix), so the system
// resolves case, doubled backslashes and relative parts itself.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_FILES_H_
#define KVINTA_PLATFORM_WIN32_WIN32_FILES_H_

#include "platform/files.h"

namespace kv {

// Keeps no state of its own: open files live in the objects it hands out, and the current folder
// belongs to the process. Output parameters are to be used only after an OK status.
class Win32Files : public Files {
 public:
  // Empty when Windows gives no path or one longer than 1023 characters.
  std::string TempPath() override;
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  Status CreateDirectory(const std::string& path) override;
  Status DeleteFile(const std::string& path) override;
  Status RemoveDirectory(const std::string& path) override;
  // Returns only success or failure; part of the tree may already be gone when it returns false.
  bool DeleteTree(const std::string& path) override;
  Status CopyFile(const std::string& source, const std::string& target,
                  bool fail_if_exists) override;
  bool ShellCopy(const std::string& source, const std::string& target) override;
  // Clears entries first, so lists from several folders can't be gathered in one vector.
  Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) override;
  Status FindFile(const std::string& path, DirEntry* entry) override;
  // The returned file owns its handle; destroying it closes the file.
  Status OpenForRead(const std::string& path, ShareMode share,
                     std::unique_ptr<ReadableFile>* file) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  // Replaces an existing file; the new one is open to its owner alone.
  Status WritePrivateFileBytes(const std::string& path, std::string_view bytes) override;
  Status GetFileVersion(const std::string& path, FileVersion* version) override;
  Status LongPathName(const std::string& path, std::string* long_path) override;
  // Takes a CSIDL number and returns an empty string when the folder is unknown or doesn't exist.
  std::string SpecialFolderPath(int csidl) override;
  std::string GetEnvironmentVariable(const std::string& name) override;
  std::string ExpandEnvironmentStrings(const std::string& text) override;
  Status SetCurrentDirectory(const std::string& path) override;
  std::string GetCurrentDirectory() override;
  Status ShellOpen(const std::string& target) override;
  Status ShellStart(const std::string& program, const std::string& parameters) override;
  // Relative paths depend on the current folder, so call this before SetCurrentDirectory.
  std::string HostToWindows(const std::string& host_path) override;
  std::string WindowsToHost(const std::string& windows_path) override;
  uint32_t LogicalDrives() override;
  uint32_t DriveType(const std::string& root) override;
  Status DiskFreeSpace(const std::string& root, DiskSpace* space) override;
  Status VolumeInformation(const std::string& root, VolumeInfo* info) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_FILES_H_
