/*
 * Carries out file, folder, shell, environment and drive requests with the wide Windows functions,
 * turning text to UTF-16 on the way in and back on the way out. File paths mostly pass through
 * FilePath, while shell, environment and volume calls take plain Wide text. Failures become a
 * Status made from the last Windows error, or an empty string, false or the unchanged input where
 * a method returns a plain value. Opened files are handed out as objects that own their handle.
 * The current folder and the environment belong to the whole process, so they affect all later
 * calls.
 */
#include "platform/win32/win32_files.h"

#include "platform/win32/win32_common.h"

#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kv {
namespace {

using win32::FilePath;
using win32::LastError;
using win32::Narrow;
using win32::Wide;

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. The
// result counts 100-nanosecond steps since 1601.
FileTime ToFileTime(const FILETIME& t) {
  return FileTime{
      static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime)};
}

DirEntry EntryOf(const WIN32_FIND_DATAW& data) {
  DirEntry e;
  e.name = Narrow(data.cFileName);
  e.attributes = data.dwFileAttributes;
  // Folders report size 0. For files the two halves join into 64 bits: high 1 and low 5 give
  // 4294967301.
  e.size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? 0
               : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  e.last_write = ToFileTime(data.ftLastWriteTime);
  return e;
}

// Gives INVALID_FILE_ATTRIBUTES on any failure, a missing path or a denied one alike.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(FilePath(path).c_str()); }

// Starts a folder's listing without the short 8.3 names (nothing reads
// them: long names are looked up by path) and with large reads of the
// folder, so a big folder takes fewer trips to the file system. Systems
// before Windows 7 reject both values with ERROR_INVALID_PARAMETER; there the
// plain FindFirstFile lists the folder, with the errors it always gave.
HANDLE FindFirstEntry(const std::wstring& pattern, WIN32_FIND_DATAW* data) {
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // Only this error leads to the second try; others return with the last error intact for
  // ListDirectory to read.
  if (find == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
    find = FindFirstFileW(pattern.c_str(), data);
  }
  return find;
}

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, other functions as null; neither may be
  // closed.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Reads from a position it keeps itself and passes with each request, so Seek needs no system
// call.
class Win32ReadableFile : public ReadableFile {
 public:
  explicit Win32ReadableFile(HANDLE h) : handle_(h) {}

  // Fills scratch until n bytes are in or the file ends. Reaching the end is OK with *got below n,
  // so callers must compare the two. After an error, *got still counts the bytes read before it.
  Status Read(size_t n, char* scratch, size_t* got) override {
    *got = 0;
    while (n > 0) {
      // ReadFile takes a 32-bit length, so large reads go in pieces of at most 1 GiB: 2.5 GiB
      // takes three.
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
      OVERLAPPED at = {};
      // The offset is split into 32-bit halves: position 4294967301 gives Offset 5 and OffsetHigh
      // 1.
      at.Offset = static_cast<DWORD>(position_);
      at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
      DWORD read = 0;
      if (!ReadFile(handle_.get(), scratch + *got, chunk, &read, &at)) {
        const DWORD error = GetLastError();
        // With an explicit offset, a read that starts at the end fails with this error instead of
        // returning zero bytes.
        if (error == ERROR_HANDLE_EOF) break;
        return win32::StatusFromError(error);
      }
      position_ += read;
      *got += read;
      n -= read;
      // A short piece means the end was reached, which saves one more call.
      if (read < chunk) break;
    }
    return Status::OK();
  }
  // The offset isn't checked: past the end, the next Read gives OK and no bytes.
  Status Seek(uint64_t offset) override {
    position_ = offset;
    return Status::OK();
  }
  uint64_t Position() const override { return position_; }
  Status Size(uint64_t* size) override {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(handle_.get(), &n)) return LastError();
    *size = static_cast<uint64_t>(n.QuadPart);
    return Status::OK();
  }

 private:
  Handle handle_;
  uint64_t position_ = 0;
};

// SHFileOperation takes lists ended by two NULs.
std::wstring DoubleNulList(const std::string& path) {
  std::wstring list = Wide(path);
  // The first NUL ends the path, the second the list; without it the shell would look for another
  // name after the path.
  list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

// Tells ShellOpen which targets are not paths. The rfind from 0 matches only at the start, so
// "mailto:" further inside doesn't count.
bool IsUrl(const std::string& target) {
  return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

}  // namespace

std::string Win32Files::TempPath() {
  // A buffer of 1023 characters, as the program has always asked with.
  wchar_t buffer[1024] = {};
  const DWORD n = GetTempPathW(1023, buffer);
  // On success n is the length without the terminator; a larger n is the size needed, and the
  // buffer then holds no usable path.
  if (n == 0 || n > 1023) return "";
  return Narrow(std::wstring_view(buffer, n));
}

// False also when the attributes can't be read, so it doesn't prove that the name is free.
bool Win32Files::FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32Files::DirectoryExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Status Win32Files::CreateDirectory(const std::string& path) {
  if (!CreateDirectoryW(FilePath(path).c_str(), nullptr)) return LastError();
  return Status::OK();
}

Status Win32Files::DeleteFile(const std::string& path) {
  if (!DeleteFileW(FilePath(path).c_str())) return LastError();
  return Status::OK();
}

Status Win32Files::RemoveDirectory(const std::string& path) {
  // Windows removes only empty folders here; DeleteTree takes one with contents.
  if (!RemoveDirectoryW(FilePath(path).c_str())) return LastError();
  return Status::OK();
}

bool Win32Files::DeleteTree(const std::string& path) {
  // SHFileOperation does not take the "\\?\" form; it gets the path as the
  // program built it.
  const std::wstring from = DoubleNulList(path);
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // No undo flag is set, so the tree is deleted for good and not moved to the recycle bin.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // The shell can return 0 although part of the work was aborted, so both are checked.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

Status Win32Files::CopyFile(const std::string& source, const std::string& target,
                            bool fail_if_exists) {
  if (!CopyFileExW(FilePath(source).c_str(), FilePath(target).c_str(), nullptr, nullptr, nullptr,
                   fail_if_exists ? COPY_FILE_FAIL_IF_EXISTS : 0)) {
    return LastError();
  }
  return Status::OK();
}

bool Win32Files::ShellCopy(const std::string& source, const std::string& target) {
  // Both lists must stay alive until the call ends, because op holds only pointers into them.
  const std::wstring from = DoubleNulList(source);
  const std::wstring to = DoubleNulList(target);
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  // FOF_NOCONFIRMMKDIR lets the shell create missing target folders without asking.
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// Lists all that Windows reports, "." and ".." included, in the order it gives. If the listing
// breaks off, the error is returned and entries keeps what was read so far.
Status Win32Files::ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  std::string pattern = folder;
  // Avoids a doubled separator: "C:\" becomes "C:\*" and "C:\Temp" becomes "C:\Temp\*".
  if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstEntry(FilePath(pattern), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty drive root has no entries at all.
    if (error == ERROR_NO_MORE_FILES) return Status::OK();
    // A path that names a file, not a folder.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY) {
      // The same error can mean a file or a missing path, so the attributes decide: a file gives
      // ERROR_DIRECTORY, nothing there gives ERROR_PATH_NOT_FOUND, and a real folder keeps the
      // first error.
      const DWORD a = Attributes(folder);
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return win32::StatusFromError(ERROR_DIRECTORY);
      }
      if (a == INVALID_FILE_ATTRIBUTES) return win32::StatusFromError(ERROR_PATH_NOT_FOUND);
    }
    return win32::StatusFromError(error);
  }
  do {
    entries->push_back(EntryOf(data));
  } while (FindNextFileW(find, &data));
  // Read before FindClose, which may change it. ERROR_NO_MORE_FILES is the normal end of the loop.
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return win32::StatusFromError(error);
  return Status::OK();
}

Status Win32Files::FindFile(const std::string& path, DirEntry* entry) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(FilePath(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A single name was asked for, so "no more files" is reported as "not found".
    return win32::StatusFromError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
  }
  FindClose(find);
  *entry = EntryOf(data);
  return Status::OK();
}

Status Win32Files::OpenForRead(const std::string& path, ShareMode share,
                               std::unique_ptr<ReadableFile>* file) {
  // Exclusive keeps out every other open while the file is held. The other mode lets others read
  // and write, but not delete or rename it.
  const DWORD share_mode = share == ShareMode::kExclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_READ, share_mode, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  *file = std::make_unique<Win32ReadableFile>(h);
  return Status::OK();
}

// Writes all of bytes to an open file, in pieces WriteFile can take.
static Status WriteAll(HANDLE file, std::string_view bytes) {
  // An empty view writes nothing and gives OK. Each turn goes on from what was really written, not
  // from what was asked.
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return LastError();
    done += written;
  }
  return Status::OK();
}

namespace {

// Owns its handle; INVALID_HANDLE_VALUE marks the file as closed, after which Append fails and
// Close does nothing.
class Win32WritableFile : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE h) : h_(h) {}
  // A close error is lost here; callers that need to know of it must call Close themselves.
  ~Win32WritableFile() override { (void)Close(); }

  Status Append(std::string_view bytes) override {
    if (h_ == INVALID_HANDLE_VALUE) return win32::StatusFromError(ERROR_INVALID_HANDLE);
    return WriteAll(h_, bytes);
  }
  Status Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return Status::OK();
    HANDLE h = h_;
    // Cleared before closing, so the destructor can't close the handle a second time, even when
    // CloseHandle fails.
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? Status::OK() : LastError();
  }

 private:
  HANDLE h_;
};

}  // namespace

// Empties an existing file at once and shares it with nobody until it is closed.
Status Win32Files::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  *file = std::make_unique<Win32WritableFile>(h);
  return Status::OK();
}

Status Win32Files::WritePrivateFileBytes(const std::string& path, std::string_view bytes) {
  // A protected DACL with one entry: full access for the file's owner.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return LastError();
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // A new file takes the descriptor; an existing one is replaced, not reused.
  const std::wstring name = FilePath(path);
  // The result is ignored because a missing file is fine. If an old one can't be deleted,
  // CREATE_NEW fails below, so the bytes never land in a file with other access rights.
  DeleteFileW(name.c_str());
  Handle h(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  // The descriptor is needed only while the file is created; attributes points into it until then.
  LocalFree(descriptor);
  if (!h.valid()) return LastError();
  return WriteAll(h.get(), bytes);
}

Status Win32Files::GetFileVersion(const std::string& path, FileVersion* version) {
  const std::wstring name = FilePath(path);
  // Each call reads the file anew. A buffer that holds any usual version
  // resource is tried first, so a file takes one read instead of two (size,
  // then data); the resource's own length, its first word, tells whether
  // it was cut, and only then is the size asked for.
  constexpr DWORD kUsualSize = 16 * 1024;
  std::string data(kUsualSize, '\0');
  if (!GetFileVersionInfoW(name.c_str(), 0, kUsualSize, data.data())) return LastError();
  uint16_t length_word = 0;
  std::memcpy(&length_word, data.data(), sizeof length_word);
  // The limit is 8192, half the buffer: a length of 5000 keeps the first read, 9000 leads to a
  // second one at full size.
  if (length_word > kUsualSize / 2) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0) return LastError();
    data.assign(size, '\0');
    if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return LastError();
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return win32::StatusFromError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  // fixed points into data, so the numbers are copied out while it lives. Each DWORD holds two:
  // 0x00060001 is major 6, minor 1.
  version->major = HIWORD(fixed->dwFileVersionMS);
  version->minor = LOWORD(fixed->dwFileVersionMS);
  version->release = HIWORD(fixed->dwFileVersionLS);
  version->build = LOWORD(fixed->dwFileVersionLS);
  return Status::OK();
}

Status Win32Files::LongPathName(const std::string& path, std::string* long_path) {
  // Looked up at run time: Windows before 98/2000 lacks the function.
  using Fn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
  // kernel32 is loaded in every process, and this handle isn't counted, so nothing has to be
  // freed.
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto get_long = kernel == nullptr ? nullptr
                                          : reinterpret_cast<Fn>(reinterpret_cast<void*>(
                                                GetProcAddress(kernel, "GetLongPathNameW")));
  if (get_long == nullptr) return win32::StatusFromError(ERROR_CALL_NOT_IMPLEMENTED);
  const std::wstring name = Wide(path);
  const std::wstring result = win32::GrowingBuffer(
      [&](wchar_t* buffer, DWORD n) { return get_long(name.c_str(), buffer, n); });
  if (result.empty()) return LastError();
  *long_path = Narrow(result);
  return Status::OK();
}

std::string Win32Files::SpecialFolderPath(int csidl) {
#ifdef _WIN64
  // The program reads the machine as a 32-bit program does: its program
  // files folders are the (x86) ones.
  if (csidl == CSIDL_PROGRAM_FILES) csidl = CSIDL_PROGRAM_FILESX86;
  if (csidl == CSIDL_PROGRAM_FILES_COMMON) csidl = CSIDL_PROGRAM_FILES_COMMONX86;
#endif
  wchar_t buffer[MAX_PATH + 1] = {};
  // FALSE means a missing folder is not created.
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return "";
  return Narrow(buffer);
}

std::string Win32Files::GetEnvironmentVariable(const std::string& name) {
  const std::wstring wname = Wide(name);
  return Narrow(win32::GrowingBuffer(
      [&](wchar_t* buffer, DWORD n) { return GetEnvironmentVariableW(wname.c_str(), buffer, n); }));
}

// Unknown variables stay in the text as written. If expansion fails, the text comes back
// unchanged.
std::string Win32Files::ExpandEnvironmentStrings(const std::string& text) {
  if (text.empty()) return text;
  const std::wstring source = Wide(text);
  std::wstring buffer(source.size() + 256, L'\0');
  // When the buffer is too small, n is the size needed. A 300-character result doesn't fit 264, so
  // the buffer grows to 301 and the next turn succeeds. The limit ends the loop if the environment
  // keeps changing.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n =
        ExpandEnvironmentStringsW(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return text;
    if (n <= buffer.size()) {
      buffer.resize(n - 1);  // n counts the terminator
      return Narrow(buffer);
    }
    buffer.resize(n);
  }
  return text;
}

Status Win32Files::SetCurrentDirectory(const std::string& path) {
  if (!SetCurrentDirectoryW(Wide(path).c_str())) return LastError();
  return Status::OK();
}

std::string Win32Files::GetCurrentDirectory() {
  return Narrow(win32::GrowingBuffer(
      [](wchar_t* buffer, DWORD n) { return GetCurrentDirectoryW(n, buffer); }));
}

Status Win32Files::ShellOpen(const std::string& target) {
  // A missing file is reported with its own error before the shell is asked; web and mail targets
  // have no attributes to check.
  if (!IsUrl(target) && Attributes(target) == INVALID_FILE_ATTRIBUTES) return LastError();
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute returns above 32 on success; smaller values are error codes, with 0 for lack of
  // memory.
  if (result <= 32)
    return win32::StatusFromError(static_cast<DWORD>(result == 0 ? ERROR_OUTOFMEMORY : result));
  return Status::OK();
}

Status Win32Files::ShellStart(const std::string& program, const std::string& parameters) {
  if (program.empty()) return Status::InvalidArgument("No program to start");
  const std::wstring params = Wide(parameters);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, nullptr, Wide(program).c_str(),
                    params.empty() ? nullptr : params.c_str(), nullptr, SW_SHOWNORMAL));
  if (result <= 32)
    return win32::StatusFromError(static_cast<DWORD>(result == 0 ? ERROR_OUTOFMEMORY : result));
  return Status::OK();
}

std::string Win32Files::HostToWindows(const std::string& host_path) {
  // The host's paths are Windows paths; a relative one is made full here,
  // before the program changes its current folder.
  if (host_path.empty()) return host_path;
  const std::wstring wide = Wide(host_path);
  const std::wstring full = win32::GrowingBuffer(
      [&](wchar_t* buffer, DWORD n) { return GetFullPathNameW(wide.c_str(), n, buffer, nullptr); });
  // If no full path can be made, the caller gets its own text back.
  return full.empty() ? host_path : Narrow(full);
}

// Host and program share the same path form here, so nothing is converted.
std::string Win32Files::WindowsToHost(const std::string& windows_path) { return windows_path; }

// Bit 0 stands for A:, so 12 (binary 1100) means C: and D:. Zero means failure.
uint32_t Win32Files::LogicalDrives() { return GetLogicalDrives(); }

uint32_t Win32Files::DriveType(const std::string& root) {
  return GetDriveTypeW(Wide(root).c_str());
}

Status Win32Files::DiskFreeSpace(const std::string& root, DiskSpace* space) {
  ULARGE_INTEGER caller, total, free;
  if (!GetDiskFreeSpaceExW(Wide(root).c_str(), &caller, &total, &free)) return LastError();
  // With disk quotas the caller's share can be smaller than total_free.
  space->free_to_caller = caller.QuadPart;
  space->total = total.QuadPart;
  space->total_free = free.QuadPart;
  return Status::OK();
}

Status Win32Files::VolumeInformation(const std::string& root, VolumeInfo* info) {
  wchar_t name[MAX_PATH + 1] = {};
  wchar_t file_system[MAX_PATH + 1] = {};
  // Windows wants the root with its trailing backslash, as in "C:\".
  if (!GetVolumeInformationW(Wide(root).c_str(), name, MAX_PATH + 1, nullptr, nullptr, nullptr,
                             file_system, MAX_PATH + 1)) {
    return LastError();
  }
  info->volume_name = Narrow(name);
  info->file_system = Narrow(file_system);
  return Status::OK();
}

}  // namespace kv
