// Files and shell port: everything the program does with files, folders,
// special folders and environment strings. Paths are Windows paths in UTF-8
// ("C:\Program Files\Zelvant\"), passed as the core built them, doubled
// backslashes included; the implementation resolves them as Windows would.
//
// Every method may be called from any thread. The file inventories open,
// read and look up the version of several files at once from their reading
// threads while their own thread lists folders.

#ifndef KVINTA_PLATFORM_FILES_H_
#define KVINTA_PLATFORM_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/status.h"

namespace kv {

// FILE_ATTRIBUTE_* bits the core looks at.
namespace file_attribute {
inline constexpr uint32_t kReadOnly = 0x01;
inline constexpr uint32_t kHidden = 0x02;
inline constexpr uint32_t kSystem = 0x04;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
inline constexpr uint32_t kNormal = 0x80;
}  // namespace file_attribute

// One entry of a folder listing (WIN32_FIND_DATA).
struct DirEntry {
  std::string name;         // the entry's name as stored, without folder
  uint32_t attributes = 0;  // file_attribute bits
  uint64_t size = 0;        // 0 for folders
  FileTime last_write;      // UTC
  bool is_directory() const { return (attributes & file_attribute::kDirectory) != 0; }
};

// One member of a cabinet read whole into memory (Files::ReadCabinet).
struct CabinetMemberData {
  std::string name;  // as stored, decoded to UTF-8; folders separated by '\'
  std::string bytes;
};

// A file opened for reading (CreateFile GENERIC_READ). Not thread-safe.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to n bytes at the current position into scratch; *got is the
  // number read, 0 at the end of the file.
  virtual Status Read(size_t n, char* scratch, size_t* got) = 0;
  // Moves the position to offset bytes from the start (SetFilePointer).
  virtual Status Seek(uint64_t offset) = 0;
  virtual uint64_t Position() const = 0;
  virtual Status Size(uint64_t* size) = 0;
};

// A file opened for writing (CreateFile GENERIC_WRITE, CREATE_ALWAYS, share
// mode 0): bytes are appended in turn, so a copy of any size is written in
// pieces. Not thread-safe. The file is closed when the object is destroyed;
// Close reports what the last writes did.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of bytes after those written before.
  virtual Status Append(std::string_view bytes) = 0;
  // Closes the file. Later calls do nothing and return OK.
  virtual Status Close() = 0;
};

// How other handles may share a file while this one is open.
enum class ShareMode {
  kExclusive,  // share mode 0: fails when any other handle is open on the file
  kRead,       // FILE_SHARE_READ | FILE_SHARE_WRITE: as other programs read files
};

struct FileVersion {
  uint16_t major = 0, minor = 0, release = 0, build = 0;  // VS_FIXEDFILEINFO file version
};

// CSIDL values the collectors ask SHGetSpecialFolderPath for.
namespace csidl {
inline constexpr int kDesktop = 0x0000;
inline constexpr int kPersonal = 0x0005;
inline constexpr int kAppData = 0x001A;
inline constexpr int kLocalAppData = 0x001C;
inline constexpr int kCommonAppData = 0x0023;
inline constexpr int kWindows = 0x0024;
inline constexpr int kSystem = 0x0025;
inline constexpr int kProgramFiles = 0x0026;
inline constexpr int kProgramFilesCommon = 0x002B;
inline constexpr int kCommonDocuments = 0x002E;
inline constexpr int kProgramFilesX86 = 0x002A;
}  // namespace csidl

// GetDriveType results.
namespace drive_type {
inline constexpr uint32_t kUnknown = 0;
inline constexpr uint32_t kNoRootDir = 1;
inline constexpr uint32_t kRemovable = 2;
inline constexpr uint32_t kFixed = 3;
inline constexpr uint32_t kRemote = 4;
inline constexpr uint32_t kCdRom = 5;
inline constexpr uint32_t kRamDisk = 6;
}  // namespace drive_type

// GetDiskFreeSpaceEx: bytes of a drive.
struct DiskSpace {
  uint64_t free_to_caller = 0;
  uint64_t total = 0;
  uint64_t total_free = 0;
};

// GetVolumeInformation: the volume's label and file-system name ("NTFS").
struct VolumeInfo {
  std::string volume_name;
  std::string file_system;
};

class Files {
 public:
  virtual ~Files() = default;

  // GetTempPath: the user's temporary folder, always ending in a backslash.
  virtual std::string TempPath() = 0;

  // True when path names an existing file (not a folder) (FileExists).
  virtual bool FileExists(const std::string& path) = 0;
  // True when path names an existing folder (DirectoryExists).
  virtual bool DirectoryExists(const std::string& path) = 0;

  // CreateDirectory of one level. AlreadyExists when it exists, NotFound
  // when the parent is missing.
  virtual Status CreateDirectory(const std::string& path) = 0;
  // DeleteFile of one file.
  virtual Status DeleteFile(const std::string& path) = 0;
  // RemoveDirectory of one empty folder.
  virtual Status RemoveDirectory(const std::string& path) = 0;
  // SHFileOperation FO_DELETE, silent, no recycle bin: deletes a folder (or
  // file) with everything in it. True when the operation reports success;
  // a missing path reports failure. Files held open by others stay.
  virtual bool DeleteTree(const std::string& path) = 0;
  // CopyFile: copies one file; with fail_if_exists an existing target is an
  // AlreadyExists error (COPY_FILE_FAIL_IF_EXISTS).
  virtual Status CopyFile(const std::string& source, const std::string& target,
                          bool fail_if_exists) = 0;
  // SHFileOperation FO_COPY with FOF_NOCONFIRMATION: target is a folder (the
  // file keeps its name) or a file path. True on success.
  virtual bool ShellCopy(const std::string& source, const std::string& target) = 0;

  // FindFirstFile/FindNextFile over folder\*: every entry, hidden and
  // system ones included, in the order the file system returns them ("." and
  // ".." first, as NTFS gives them for a folder that is not a drive root).
  // NotFound when the folder does not exist.
  virtual Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) = 0;
  // FindFirstFile on one path: the entry's facts. NotFound when missing.
  virtual Status FindFile(const std::string& path, DirEntry* entry) = 0;

  // CreateFile(GENERIC_READ, share, OPEN_EXISTING). With kExclusive the open
  // fails with SharingViolation while any other handle (of this or another
  // process) is open on the file; while the returned file lives, every other
  // open of it fails likewise.
  virtual Status OpenForRead(const std::string& path, ShareMode share,
                             std::unique_ptr<ReadableFile>* file) = 0;
  // Reads a whole file with shared access (as a text list loads a file),
  // through OpenForRead.
  virtual Status ReadFileBytes(const std::string& path, std::string* bytes);
  // Reads every member of the cabinet file `cabinet` into memory, in the
  // order stored, without starting the expander; names not marked UTF-8 are
  // decoded from codepages' ANSI code page. InvalidArgument, before a byte
  // is decoded, when a member declares more than max_member or all of them
  // together more than max_total. NotSupported where the port reads no
  // cabinets itself, or for a cabinet it does not read in memory (one of a
  // set, several in one file, a method other than stored or MSZIP, data that
  // do not decode cleanly): the caller then runs the expander, which also
  // says what is wrong with a damaged file.
  virtual Status ReadCabinet(const std::string& cabinet, CodePages& codepages, uint64_t max_member,
                             uint64_t max_total, std::vector<CabinetMemberData>* members);
  // Creates or empties path and opens it for writing. Fails as
  // WriteFileBytes does; while the returned file lives, every other open of
  // it fails with SharingViolation.
  virtual Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;
  // Creates or overwrites path with bytes, through OpenForWrite. Fails when
  // the folder is missing, the file is read-only or held open by another
  // process.
  virtual Status WriteFileBytes(const std::string& path, std::string_view bytes);
  // Creates or overwrites path with bytes so that only the current user can
  // read or write it (mode 0600; on Windows a protected DACL granting the
  // owner alone), for keys and other secrets. An existing file loses any
  // wider access it had. Fails like WriteFileBytes.
  virtual Status WritePrivateFileBytes(const std::string& path, std::string_view bytes) = 0;

  // GetFileVersionInfo + VerQueryValue("\"): the fixed file version of a PE
  // file's version resource. NotFound when there is none.
  virtual Status GetFileVersion(const std::string& path, FileVersion* version) = 0;
  // Closes file, which OpenForRead opened on path, and gives the version
  // GetFileVersion(path) gives. A port that reads the version through the
  // open file spares the file a second open; by default the file is closed
  // first and opened again by name.
  virtual Status CloseAndGetFileVersion(std::unique_ptr<ReadableFile> file, const std::string& path,
                                        FileVersion* version) {
    file.reset();
    return GetFileVersion(path, version);
  }

  // GetLongPathName (looked up in kernel32 at run time): the path of an
  // existing file or folder with every component in its long form as
  // stored, short 8.3 names expanded. NotFound when a component does not
  // exist; NotSupported when the system lacks the function.
  virtual Status LongPathName(const std::string& path, std::string* long_path) = 0;

  // SHGetSpecialFolderPath(csidl, create): the folder without a trailing
  // backslash; empty on failure.
  virtual std::string SpecialFolderPath(int csidl) = 0;
  // GetEnvironmentVariable; empty when unset.
  virtual std::string GetEnvironmentVariable(const std::string& name) = 0;
  // ExpandEnvironmentStrings: %NAME% replaced by its value; unknown names
  // stay as they are.
  virtual std::string ExpandEnvironmentStrings(const std::string& text) = 0;

  // SetCurrentDirectory / GetCurrentDirectory of the program; console
  // commands started afterwards run there.
  virtual Status SetCurrentDirectory(const std::string& path) = 0;
  virtual std::string GetCurrentDirectory() = 0;

  // ShellExecute(open, target, SW_SHOWNORMAL): a folder in the file browser,
  // a file with its program, or a program.
  virtual Status ShellOpen(const std::string& target) = 0;
  // ShellExecute(NULL verb, program, parameters, SW_SHOWNORMAL): starts a
  // program that shows a window of its own (found on the search path when
  // program has no folder) with its command-line parameters, and returns at
  // once without waiting for it.
  virtual Status ShellStart(const std::string& program, const std::string& parameters) = 0;

  // Conversion between the host's paths (given on a command line or chosen in
  // a dialog) and this machine's Windows paths. On Windows both are identity.
  virtual std::string HostToWindows(const std::string& host_path) = 0;
  virtual std::string WindowsToHost(const std::string& windows_path) = 0;

  // Drives.
  // GetLogicalDrives: bit 0 set for A:, bit 1 for B:, ... bit 25 for Z:.
  virtual uint32_t LogicalDrives() = 0;
  // GetDriveType of a drive root ("C:\"): a drive_type value;
  // drive_type::kNoRootDir for a letter the machine does not have.
  virtual uint32_t DriveType(const std::string& root) = 0;
  // GetDiskFreeSpaceEx of a drive root. Fails (ERROR_NOT_READY) for a drive
  // without a medium, NotFound for a letter the machine does not have.
  virtual Status DiskFreeSpace(const std::string& root, DiskSpace* space) = 0;
  // GetVolumeInformation of a drive root. Fails like DiskFreeSpace.
  virtual Status VolumeInformation(const std::string& root, VolumeInfo* info) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_FILES_H_
