/*
 * Carries out Windows file calls on the host's file system. A path is first mapped to a
 * MappedPath, which gives its host path, its Windows path and whether it may be written; the
 * method then looks at the host file and reports failures as Windows errors. Reads, writes and
 * copies take a lease from locks_, which stands in for Windows share modes, and deletions ask it
 * as well. Methods that make or remove folders call ForgetFolders first. mu_ guards current_ and
 * shell_requests_, and since Map locks it too, it must not be held while calling Map.
 */
#include "platform/simulated/simulated_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/posix/cabinet_reader.h"
#include "platform/posix/system_messages.h"
#include "platform/simulated/pe_version.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

// The Unix epoch in FILETIME ticks of 100 nanoseconds, counted from 1601.
constexpr int64_t kUnixEpochInTicks = 116444736000000000;

// stat follows links: a link to a file counts as that file, and a dangling link as missing.
bool StatHost(const std::string& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

// Whether a path component has the form of an 8.3 short name: a name of one
// to eight characters, then at most one dot and one to three more, with no
// blanks and none of the characters short names exclude.
bool HasShortNameForm(std::string_view component) {
  size_t base = 0;
  size_t extension = 0;
  bool dot = false;
  for (size_t i = 0; i < component.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(component[i]);
    // Lengths are counted in characters, not bytes, so a Cyrillic name of eight letters still
    // fits.
    if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte
    if (c == '.') {
      if (dot) return false;
      dot = true;
      continue;
    }
    if (c <= ' ' ||
        std::string_view("\"*+,/:;<=>?[]|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
    ++(dot ? extension : base);
  }
  // "readme.txt" counts 6 and 3 and passes; "readme.html" fails with an extension of 4, ".git"
  // with a base of 0, and "a." with a dot but no extension.
  return base >= 1 && base <= 8 && extension <= 3 && (!dot || extension >= 1);
}

// The components of a Windows path, either separator, empty ones dropped.
std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the last component is stored too: "C:\a\\b/" gives "C:",
  // "a", "b". The parts are views, so the path must outlive them.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool IsHostDirectory(const std::string& host) {
  struct stat st;
  return StatHost(host, &st) && S_ISDIR(st.st_mode);
}

bool IsHostFile(const std::string& host) {
  struct stat st;
  return StatHost(host, &st) && S_ISREG(st.st_mode);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string HostParent(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string HostName(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Not found: ERROR_FILE_NOT_FOUND when the folder exists, ERROR_PATH_NOT_FOUND
// when the folder on the way is missing too, as Windows tells them apart.
Status Missing(const MappedPath& m) {
  return StatusFromSystemError(IsHostDirectory(HostParent(m.host)) ? win_error::kFileNotFound
                                                                   : win_error::kPathNotFound);
}

Status Denied() { return StatusFromSystemError(win_error::kAccessDenied); }

uint32_t AttributesOf(const std::string& name, const struct stat& st) {
  uint32_t a = S_ISDIR(st.st_mode) ? file_attribute::kDirectory : file_attribute::kArchive;
  // The owner's write bit stands for the read-only attribute. DeleteFile, CopyHostFile and
  // OpenForWrite test the same bit, so what a listing shows agrees with what they refuse.
  if ((st.st_mode & S_IWUSR) == 0) a |= file_attribute::kReadOnly;
  // Host dot-names stand for hidden files.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= file_attribute::kHidden;
  return a;
}

DirEntry EntryOf(const std::string& name, const struct stat& st) {
  DirEntry e;
  e.name = name;
  e.attributes = AttributesOf(name, st);
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  e.last_write = HostTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return e;
}

// The entry for a folder that is shown although the host has none; size and date keep their
// defaults.
DirEntry VirtualFolder(const std::string& name) {
  DirEntry e;
  e.name = name;
  e.attributes = file_attribute::kDirectory;
  return e;
}

// write may take only part of the bytes, so the loop goes on from done until all are out; a call
// interrupted by a signal is repeated.
Status WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return StatusFromErrno(errno);
    }
    done += static_cast<size_t>(n);
  }
  return Status::OK();
}

// Owns the descriptor and its lease. The position is kept here and read with pread, so the
// descriptor's own offset plays no part and an FdByteSource can read the same descriptor without
// disturbing it.
class PosixReadableFile : public ReadableFile {
 public:
  // size: the file's size at the open; an exclusive open keeps it, since
  // nobody else can open the file to change it.
  PosixReadableFile(int fd, FileLocks::Lease lease, ShareMode share, uint64_t size)
      : fd_(fd),
        lease_(std::move(lease)),
        exclusive_(share == ShareMode::kExclusive),
        size_(size) {}
  ~PosixReadableFile() override { ::close(fd_); }

  // Makes one successful pread, which may give fewer bytes than asked; 0 bytes with an OK status
  // is the end of the file. The position moves only on success.
  Status Read(size_t n, char* scratch, size_t* got) override {
    *got = 0;
    while (true) {
      const ssize_t r = ::pread(fd_, scratch, n, static_cast<off_t>(position_));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return StatusFromSystemError(win_error::kReadFault);
      *got = static_cast<size_t>(r);
      position_ += *got;
      return Status::OK();
    }
  }
  Status Seek(uint64_t offset) override {
    position_ = offset;
    return Status::OK();
  }
  uint64_t Position() const override { return position_; }
  Status Size(uint64_t* size) override {
    // Under a shared open the file may change, so its size is asked anew each time.
    if (!exclusive_) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return StatusFromErrno(errno);
      size_ = static_cast<uint64_t>(st.st_size);
    }
    *size = size_;
    return Status::OK();
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  FileLocks::Lease lease_;
  bool exclusive_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Owns the descriptor and its lease; fd_ = -1 marks the file closed. The destructor drops the
// result of Close, so a caller who needs to know of a failed close must call Close itself.
class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, FileLocks::Lease lease) : fd_(fd), lease_(std::move(lease)) {}
  ~PosixWritableFile() override { (void)Close(); }

  Status Append(std::string_view bytes) override {
    if (fd_ < 0) return StatusFromSystemError(win_error::kInvalidHandle);
    return WriteAll(fd_, bytes);
  }
  Status Close() override {
    if (fd_ < 0) return Status::OK();
    const int fd = fd_;
    // Cleared before the close, so a failed close is not tried again on a number the system may
    // have given to another file. The lease goes last, once the descriptor is closed.
    fd_ = -1;
    Status closed = ::close(fd) == 0 ? Status::OK() : StatusFromErrno(errno);
    lease_.Release();
    return closed;
  }

 private:
  int fd_;
  FileLocks::Lease lease_;
};

// Borrows the descriptor: whoever made the source must keep it open while reading and close it
// afterwards.
class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, size_t n, void* out) override {
    // Written as a subtraction so that offset + n cannot overflow. With size 100, offset 90 and n
    // 20, the test 20 > 10 refuses the read.
    if (offset > size_ || n > size_ - offset) return false;
    size_t done = 0;
    while (done < n) {
      const ssize_t r =
          ::pread(fd_, static_cast<char*>(out) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      // 0 means the file has become shorter than size_; a partial read counts as failure.
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

// Sorts a listing in NTFS order (NtfsNameLess), each name's key computed
// once rather than at every comparison.
void SortNtfs(std::vector<DirEntry>* entries) {
  // Each key carries the index of its entry, so the sort moves only the pairs and the entries are
  // moved once, at the end. Names with equal keys are ordered by their bytes, which keeps the
  // result independent of the order readdir gave.
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(entries->size());
  for (size_t i = 0; i < entries->size(); ++i)
    keys.emplace_back(NtfsNameKey((*entries)[i].name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    if (c != 0) return c < 0;
    return (*entries)[a.second].name < (*entries)[b.second].name;
  });
  std::vector<DirEntry> sorted;
  sorted.reserve(entries->size());
  for (const auto& key : keys) sorted.push_back(std::move((*entries)[key.second]));
  *entries = std::move(sorted);
}

bool IsUrl(const std::string& target) {
  return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

}  // namespace

FileTime HostTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
  // One second and 500 nanoseconds give 10000000 + 5 ticks above the epoch; a remainder under 100
  // nanoseconds is dropped.
  return FileTime{seconds * 10000000 + nanoseconds / 100 + kUnixEpochInTicks};
}

// drives_ is filled from config_, not from the parameter already moved from, so the class must
// declare config_ before drives_.
SimulatedFiles::SimulatedFiles(const PathMap& paths, FileLocks& locks, FilesConfig config)
    : paths_(paths), locks_(locks), config_(std::move(config)), drives_(config_.drives) {
  current_ = config_.current_directory;
  MappedPath m;
  // Brings the configured folder into its mapped Windows form; if it cannot be mapped, the text
  // stays as configured.
  if (!current_.empty() && paths_.Map(current_, "", &m).ok()) current_ = m.windows;
}

// Copies the current folder under the lock and maps without it, so a slow host lookup does not
// block other threads.
Status SimulatedFiles::Map(const std::string& path, MappedPath* mapped) {
  std::string current;
  {
    std::lock_guard<std::mutex> lock(mu_);
    current = current_;
  }
  return paths_.Map(path, current, mapped);
}

std::string SimulatedFiles::TempPath() { return paths_.temp_windows() + "\\"; }

bool SimulatedFiles::FileExists(const std::string& path) {
  MappedPath m;
  return Map(path, &m).ok() && IsHostFile(m.host);
}

bool SimulatedFiles::DirectoryExists(const std::string& path) {
  // GetFileAttributes("") fails: an empty path names no folder, not the
  // current one.
  if (path.empty()) return false;
  MappedPath m;
  if (!Map(path, &m).ok()) return false;
  return IsHostDirectory(m.host) || !m.temp_child.empty();
}

Status SimulatedFiles::CreateDirectory(const std::string& path) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  struct stat st;
  // An existing name is reported before missing write access. A folder with a temp_child counts as
  // existing even when the host has none, as in DirectoryExists.
  if (StatHost(m.host, &st) || !m.temp_child.empty()) {
    return StatusFromSystemError(win_error::kAlreadyExists);
  }
  if (!m.writable) return Denied();
  ForgetFolders();
  if (::mkdir(m.host.c_str(), 0777) != 0) {
    // mkdir makes one level only; a missing or non-folder parent becomes "path not found".
    if (errno == ENOENT || errno == ENOTDIR) return StatusFromSystemError(win_error::kPathNotFound);
    return StatusFromErrno(errno);
  }
  return Status::OK();
}

Status SimulatedFiles::DeleteFile(const std::string& path) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  struct stat st;
  if (!StatHost(m.host, &st)) return Missing(m);
  if (S_ISDIR(st.st_mode) || !m.writable) return Denied();
  // unlink needs rights on the folder, not on the file, so the host itself would let a read-only
  // file go.
  if ((st.st_mode & S_IWUSR) == 0) return Denied();  // read-only attribute
  // POSIX also removes a file that is still open; the lock table supplies the refusal Windows
  // gives.
  if (Status s = locks_.CheckUnused(m.host); !s.ok()) return s;
  if (::unlink(m.host.c_str()) != 0) return StatusFromErrno(errno);
  return Status::OK();
}

Status SimulatedFiles::RemoveDirectory(const std::string& path) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  struct stat st;
  if (!StatHost(m.host, &st)) return Missing(m);
  if (!S_ISDIR(st.st_mode)) return StatusFromSystemError(win_error::kDirectory);
  // Removing a drive root would take away the host folder the whole drive stands for.
  if (!m.writable || m.drive_root) return Denied();
  ForgetFolders();
  if (::rmdir(m.host.c_str()) != 0) return StatusFromErrno(errno);
  return Status::OK();
}

// Deletes as much as it can and tells whether everything went. lstat looks at a link itself, so
// the link is removed and the folder it points to is not entered.
bool SimulatedFiles::DeleteTreeHost(const std::string& host) {
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (!locks_.CheckUnused(host).ok()) return false;  // held open: it stays
    return ::unlink(host.c_str()) == 0;
  }
  bool all = true;
  if (DIR* dir = ::opendir(host.c_str())) {
    // The names are gathered first so that nothing is deleted while the folder is being read, and
    // no directory handle stays open during the recursion.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // The call stands before "&& all" so that the remaining names are still tried after a failure;
    // the other way round the first failure would stop the deletion.
    for (const std::string& name : names) all = DeleteTreeHost(host + "/" + name) && all;
  } else {
    return false;
  }
  return all && ::rmdir(host.c_str()) == 0;
}

bool SimulatedFiles::DeleteTree(const std::string& path) {
  MappedPath m;
  if (!Map(path, &m).ok() || !m.writable || m.drive_root) return false;
  ForgetFolders();
  return DeleteTreeHost(m.host);
}

// Copies contents and last-write time, replacing an existing target. The checks and both leases
// come before the target is opened, because O_TRUNC empties it at once.
Status SimulatedFiles::CopyHostFile(const std::string& source_host, const MappedPath& target) {
  struct stat source_stat;
  if (!StatHost(source_host, &source_stat)) return StatusFromSystemError(win_error::kFileNotFound);
  if (!target.writable) return Denied();
  // Opening the target would empty the source when both are one path.
  if (source_host == target.host) return StatusFromSystemError(win_error::kSharingViolation);
  struct stat target_stat;
  if (StatHost(target.host, &target_stat)) {
    if (S_ISDIR(target_stat.st_mode) || (target_stat.st_mode & S_IWUSR) == 0) return Denied();
  } else if (!IsHostDirectory(HostParent(target.host))) {
    return StatusFromSystemError(win_error::kPathNotFound);
  }
  FileLocks::Lease source_lease, target_lease;
  if (Status s = locks_.Open(source_host, ShareMode::kRead, &source_lease); !s.ok()) return s;
  if (Status s = locks_.Open(target.host, ShareMode::kExclusive, &target_lease); !s.ok()) return s;

  const int in = ::open(source_host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return StatusFromErrno(errno);
  const int out = ::open(target.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    // Saved because close may change errno.
    const int err = errno;
    ::close(in);
    return StatusFromErrno(err);
  }
  Status result;
  char buffer[65536];
  while (result.ok()) {
    const ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = StatusFromSystemError(win_error::kReadFault);
      break;
    }
    if (n == 0) break;
    result = WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)));
  }
  // CopyFile keeps the source's last-write time.
  timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
  // A date the profile gives for the source wins over the host's own, as in listings. The times
  // are set after the last write, which would otherwise change them again.
  if (FileTime date; config_.file_dates && config_.file_dates->DateOf(source_host, &date)) {
    times[1] = FileTimeToHostTime(date);
  }
  ::futimens(out, times);
  ::close(in);
  // close can still report a failed write; an earlier error is kept in preference to it.
  if (::close(out) != 0 && result.ok()) result = StatusFromErrno(errno);
  return result;
}

// Source errors are reported before target errors. st is reused for the target, so the source's
// data is gone after the fail_if_exists test.
Status SimulatedFiles::CopyFile(const std::string& source, const std::string& target,
                                bool fail_if_exists) {
  MappedPath from, to;
  if (Status s = Map(source, &from); !s.ok()) return s;
  struct stat st;
  if (!StatHost(from.host, &st)) return Missing(from);
  if (S_ISDIR(st.st_mode)) return Denied();
  if (Status s = Map(target, &to); !s.ok()) return s;
  if (fail_if_exists && StatHost(to.host, &st)) {
    return StatusFromSystemError(win_error::kFileExists);
  }
  return CopyHostFile(from.host, to);
}

bool SimulatedFiles::ShellCopy(const std::string& source, const std::string& target) {
  MappedPath from, to;
  if (!Map(source, &from).ok() || !Map(target, &to).ok()) return false;
  struct stat st;
  if (!StatHost(from.host, &st)) return false;
  // An existing target folder receives the source under its own name: copying "C:\a" to an
  // existing "C:\b" makes "C:\b\a", which is mapped anew.
  if (IsHostDirectory(to.host)) {
    const std::string name = HostName(from.host);
    if (!Map(JoinWindowsPath(to.windows, name), &to).ok()) return false;
  }
  if (!S_ISDIR(st.st_mode)) return CopyHostFile(from.host, to).ok();
  // A folder is copied with everything in it.
  if (!to.writable) return false;
  ForgetFolders();
  if (!IsHostDirectory(to.host) && ::mkdir(to.host.c_str(), 0777) != 0) return false;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(from.host.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  } else {
    return false;
  }
  bool all = true;
  for (const std::string& name : names) {
    // Goes on after a failure, as DeleteTreeHost does. Windows paths are passed down, so each
    // child is mapped again and has its own write access checked.
    all = ShellCopy(from.windows + "\\" + name, to.windows + "\\" + name) && all;
  }
  return all;
}

// Lists the host folder, adds the temp_child folder where there is one, sorts, and puts "." and
// ".." in front. The list is cleared first, so it is empty after a failure.
Status SimulatedFiles::ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  MappedPath m;
  if (Status s = Map(folder, &m); !s.ok()) return s;
  struct stat folder_stat;
  const bool exists = StatHost(m.host, &folder_stat);
  if (exists && !S_ISDIR(folder_stat.st_mode)) {
    return StatusFromSystemError(win_error::kDirectory);
  }
  // A folder the host lacks can still be listed when it has a temp_child to show.
  if (!exists && m.temp_child.empty()) return StatusFromSystemError(win_error::kPathNotFound);

  std::vector<DirEntry> found;
  if (exists) {
    DIR* dir = ::opendir(m.host.c_str());
    if (dir == nullptr) return StatusFromErrno(errno);
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // Relative to the open folder: no walk of the folder's path per entry.
      struct stat st;
      if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;  // a dangling link
      found.push_back(EntryOf(name, st));
    }
    ::closedir(dir);
    // The profile's files bear the profile's dates, not their checkout's.
    if (config_.file_dates && config_.file_dates->Covers(m.host)) {
      for (DirEntry& e : found) config_.file_dates->DateOf(m.host + "/" + e.name, &e.last_write);
    }
  }
  // Added only when the host folder has no entry of that name, so it does not show up twice.
  if (!m.temp_child.empty() && std::none_of(found.begin(), found.end(), [&](const DirEntry& e) {
        return SameNameNoCase(e.name, m.temp_child);
      })) {
    found.push_back(VirtualFolder(m.temp_child));
  }
  // Sorted before the dot entries are added, so these come first whatever the other names are.
  SortNtfs(&found);
  // A drive root has no "." and ".." entries on Windows. Elsewhere ".." repeats the attributes and
  // date of the folder itself, not those of its parent.
  if (!m.drive_root) {
    DirEntry dot = exists ? EntryOf(".", folder_stat) : VirtualFolder(".");
    if (exists && config_.file_dates) config_.file_dates->DateOf(m.host, &dot.last_write);
    DirEntry dotdot = dot;
    dotdot.name = "..";
    entries->push_back(std::move(dot));
    entries->push_back(std::move(dotdot));
  }
  entries->insert(entries->end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  return Status::OK();
}

Status SimulatedFiles::FindFile(const std::string& path, DirEntry* entry) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  // A drive root has no directory entry of its own, so a search for it finds nothing.
  if (m.drive_root) return StatusFromSystemError(win_error::kFileNotFound);
  struct stat st;
  const std::string name = HostName(m.host);
  if (StatHost(m.host, &st)) {
    *entry = EntryOf(name, st);
    if (config_.file_dates) config_.file_dates->DateOf(m.host, &entry->last_write);
    return Status::OK();
  }
  // The host has nothing here to describe, so the entry is a plain folder named after the last
  // part of the Windows path.
  if (!m.temp_child.empty()) {
    *entry = VirtualFolder(m.windows.substr(m.windows.find_last_of('\\') + 1));
    return Status::OK();
  }
  return Missing(m);
}

// Both caches are dropped together: a remembered path or folder handle could otherwise still stand
// for a folder that has since been removed or replaced.
void SimulatedFiles::ForgetFolders() {
  paths_.ForgetResolvedFolders();
  folder_handles_.Forget();
}

// On success the caller owns *fd and must close it, and holds the lease for as long as the file is
// in use. On failure *fd and *size are left alone, but m may be filled already, which
// GetFileVersion relies on.
Status SimulatedFiles::OpenHostFile(const std::string& path, ShareMode share, MappedPath* m,
                                    int* fd, FileLocks::Lease* lease, uint64_t* size) {
  // An absolute path needs no current folder.
  const bool absolute = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  std::string current;
  if (!absolute) {
    std::lock_guard<std::mutex> lock(mu_);
    current = current_;
  }
  // The usual case, an existing readable file in a folder resolved before,
  // takes one open and one fstat; a failed open maps the path in full and
  // looks at it to tell the cases apart in the order Windows reports them:
  // missing, a folder, in use, no access.
  if (Status s = paths_.Map(path, current, m, false); !s.ok()) return s;
  int opened = folder_handles_.Open(m->host, O_RDONLY | O_CLOEXEC);
  // The quick mapping did not check the last component, so this failure does not yet prove the
  // file missing; the full mapping may give another host path.
  if (opened < 0 && m->last_unchecked) {
    if (Status s = paths_.Map(path, current, m); !s.ok()) return s;
    opened = ::open(m->host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (opened < 0) {
    // Saved before the calls below can change errno; it is returned when none of them explains the
    // failure.
    const int err = errno;
    struct stat st;
    if (!StatHost(m->host, &st)) return Missing(*m);
    if (S_ISDIR(st.st_mode)) return Denied();
    // Taken only to learn whether the file is in use, which is reported ahead of missing access,
    // and given back at once.
    if (Status s = locks_.Open(m->host, share, lease); !s.ok()) return s;
    lease->Release();
    return StatusFromErrno(err);
  }
  struct stat st;
  // POSIX opens a folder for reading without complaint, so folders are turned away here.
  if (::fstat(opened, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(opened);
    return Denied();
  }
  // The lock may follow the open because a read-only open changes nothing. Writers must do it the
  // other way round.
  if (Status s = locks_.Open(m->host, share, lease); !s.ok()) {
    ::close(opened);
    return s;
  }
  *fd = opened;
  *size = static_cast<uint64_t>(st.st_size);
  return Status::OK();
}

// The descriptor and the lease pass to the file object, which closes and releases them.
Status SimulatedFiles::OpenForRead(const std::string& path, ShareMode share,
                                   std::unique_ptr<ReadableFile>* file) {
  MappedPath m;
  FileLocks::Lease lease;
  int fd = -1;
  uint64_t size = 0;
  if (Status s = OpenHostFile(path, share, &m, &fd, &lease, &size); !s.ok()) return s;
  *file = std::make_unique<PosixReadableFile>(fd, std::move(lease), share, size);
  return Status::OK();
}

// Reads every member into memory, but first holds all declared sizes against the limits, so
// nothing is unpacked from a cabinet that exceeds them.
Status SimulatedFiles::ReadCabinet(const std::string& cabinet, CodePages& codepages,
                                   uint64_t max_member, uint64_t max_total,
                                   std::vector<CabinetMemberData>* members) {
  members->clear();
  MappedPath m;
  if (Status s = Map(cabinet, &m); !s.ok()) return s;
  std::unique_ptr<CabinetReader> reader;
  if (Status s = CabinetReader::Open(m.host, codepages, &reader); !s.ok()) return s;
  uint64_t total = 0;
  for (const CabinetMember& member : reader->members()) {
    if (member.size > max_member)
      return Status::InvalidArgument(member.name + " declares " + std::to_string(member.size) +
                                     " bytes");
    total += member.size;
  }
  // Catches many members that are each small enough: with max_member 100 and max_total 150, two
  // members of 80 bytes pass the first test and fail here with 160.
  if (total > max_total)
    return Status::InvalidArgument("the members declare " + std::to_string(total) + " bytes");
  members->reserve(reader->members().size());
  for (size_t i = 0; i < reader->members().size(); ++i) {
    CabinetMemberData& member = members->emplace_back();
    member.name = reader->members()[i].name;
    if (Status s = reader->ReadMember(i, &member.bytes); !s.ok()) {
      // The caller gets all members or none.
      members->clear();
      return s;
    }
  }
  return Status::OK();
}

Status SimulatedFiles::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  struct stat st;
  if (StatHost(m.host, &st)) {
    if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return Denied();
  } else if (!IsHostDirectory(HostParent(m.host))) {
    return StatusFromSystemError(win_error::kPathNotFound);
  }
  if (!m.writable) return Denied();
  FileLocks::Lease lease;
  // The lease comes before the open because O_TRUNC would empty a file somebody else is using.
  if (Status s = locks_.Open(m.host, ShareMode::kExclusive, &lease); !s.ok()) return s;
  const int fd = ::open(m.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return StatusFromErrno(errno);
  *file = std::make_unique<PosixWritableFile>(fd, std::move(lease));
  return Status::OK();
}

// Writes a file only its owner may read or write, replacing earlier contents.
Status SimulatedFiles::WritePrivateFileBytes(const std::string& path, std::string_view bytes) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  if (!IsHostDirectory(HostParent(m.host))) return StatusFromSystemError(win_error::kPathNotFound);
  if (!m.writable || IsHostDirectory(m.host)) return Denied();
  FileLocks::Lease lease;
  if (Status s = locks_.Open(m.host, ShareMode::kExclusive, &lease); !s.ok()) return s;
  // O_NOFOLLOW: a link planted in the user's folder cannot redirect the key.
  const int fd =
      ::open(m.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return StatusFromErrno(errno);
  // The mode given to open applies only to a new file; an existing one keeps its old rights. They
  // are narrowed before the first byte is written, and if that fails nothing is written.
  Status result = ::fchmod(fd, 0600) == 0 ? WriteAll(fd, bytes) : StatusFromErrno(errno);
  if (::close(fd) != 0 && result.ok()) result = StatusFromErrno(errno);
  return result;
}

Status SimulatedFiles::GetFileVersion(const std::string& path, FileVersion* version) {
  MappedPath m;
  FileLocks::Lease lease;
  int fd = -1;
  uint64_t size = 0;
  if (Status s = OpenHostFile(path, ShareMode::kRead, &m, &fd, &lease, &size); !s.ok()) {
    // A folder has no version resource: NotFound, as for a missing file.
    return s.system_error() == win_error::kAccessDenied && IsHostDirectory(m.host) ? Missing(m) : s;
  }
  // The source borrows fd, so the close must wait until the version is read. The lease lasts until
  // the method returns.
  FdByteSource source(fd, size);
  Status result = ReadPeFileVersion(source, version);
  ::close(fd);
  return result;
}

// Reads the version through the descriptor already open, which saves mapping and opening the path
// again. That descriptor alone decides which file is read; path serves only the fallback. The file
// parameter closes the descriptor once the call is over.
Status SimulatedFiles::CloseAndGetFileVersion(std::unique_ptr<ReadableFile> file,
                                              const std::string& path, FileVersion* version) {
  auto* open = dynamic_cast<PosixReadableFile*>(file.get());
  // Another kind of ReadableFile has no descriptor to offer, so the general way of the base class
  // is taken.
  if (open == nullptr) return Files::CloseAndGetFileVersion(std::move(file), path, version);
  uint64_t size = 0;
  if (Status s = open->Size(&size); !s.ok()) return s;
  FdByteSource source(open->fd(), size);
  return ReadPeFileVersion(source, version);
}

Status SimulatedFiles::LongPathName(const std::string& path, std::string* long_path) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  if (!IsHostFile(m.host) && !IsHostDirectory(m.host)) return Missing(m);
  const std::string stored = paths_.HostToWindows(m.host);
  // A host path without a Windows name cannot be reported to the caller.
  if (stored.empty()) return Missing(m);
  // GetLongPathName looks up only the components that may be short names
  // and gives their names as stored; every other component comes back as
  // typed, and so does the path's form (relative, drive, separators). The
  // simulated machine has no short names: a component of that form simply
  // takes its stored case. Paths through "." or ".." are given as stored.
  const std::vector<std::string_view> typed = PathComponents(path);
  const std::vector<std::string_view> found = PathComponents(stored);
  const bool dotted = std::any_of(typed.begin(), typed.end(),
                                  [](std::string_view c) { return c == "." || c == ".."; });
  std::string result;
  // The typed components cannot be matched one to one with the stored ones here, so the whole
  // stored path is given.
  if (dotted || typed.empty() || typed.size() > found.size()) {
    result = stored;
  } else {
    // The typed components are the last ones of the stored path.
    size_t k = found.size() - typed.size();
    // For "app\README.TXT" stored as "C:\Program Files\App\Readme.txt", found has 4 parts and
    // typed 2, so k starts at 2 and the result is "App\Readme.txt". A typed "program files" has a
    // blank, hence no short form, and keeps its case.
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
      if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
      if (i > start) {
        const std::string_view component = std::string_view(path).substr(start, i - start);
        const bool drive = component.size() == 2 && component[1] == ':';
        result += !drive && HasShortNameForm(component) ? found[k] : component;
        ++k;
      }
      // Separators are copied as typed, so slashes and doubled backslashes survive.
      if (i < path.size()) result += path[i];
      start = i + 1;
    }
  }
  // Matters when the stored path was taken, which may lack the separator typed at the end. result
  // is not empty here: stored was checked above, and the loop copies the typed separator.
  if (!path.empty() && (path.back() == '\\' || path.back() == '/') && result.back() != '\\' &&
      result.back() != '/') {
    result += '\\';
  }
  *long_path = std::move(result);
  return Status::OK();
}

std::string SimulatedFiles::SpecialFolderPath(int csidl) {
  for (const auto& [id, folder] : config_.special_folders) {
    if (id == csidl) return folder;
  }
  return "";
}

// An unknown variable and one set to nothing both give an empty string.
std::string SimulatedFiles::GetEnvironmentVariable(const std::string& name) {
  for (const auto& [key, value] : config_.environment) {
    if (SameNameNoCase(key, name)) return value;
  }
  return "";
}

// Replaces %name% with its value in one pass; text that came from a value is not expanded again.
std::string SimulatedFiles::ExpandEnvironmentStrings(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    const std::string name = text.substr(open + 1, close - open - 1);
    bool known = false;
    if (!name.empty()) {
      for (const auto& [key, value] : config_.environment) {
        if (SameNameNoCase(key, name)) {
          out += value;
          known = true;
          break;
        }
      }
    }
    if (known) {
      i = close + 1;
    } else {
      // An unknown name stays as written; its closing % may open the next one.
      out.append(text, open, close - open);
      // With TEMP known and "no" unknown, "%no%TEMP%" first pairs 0 and 3, copies "%no" and goes
      // on at 3; then 3 and 8 enclose TEMP, which is replaced. close lies beyond the old i, so the
      // loop moves forward each time.
      i = close;
    }
  }
  // The rest after the last pair, including a single % without a partner.
  out.append(text, i, std::string::npos);
  return out;
}

Status SimulatedFiles::SetCurrentDirectory(const std::string& path) {
  MappedPath m;
  if (Status s = Map(path, &m); !s.ok()) return s;
  struct stat st;
  if (StatHost(m.host, &st)) {
    if (!S_ISDIR(st.st_mode)) return StatusFromSystemError(win_error::kDirectory);
  } else if (m.temp_child.empty()) {
    return Missing(m);
  }
  // Locked only now, because Map above takes the same mutex. A relative path was thus resolved
  // against the old current folder.
  std::lock_guard<std::mutex> lock(mu_);
  current_ = m.windows;
  return Status::OK();
}

std::string SimulatedFiles::GetCurrentDirectory() {
  std::lock_guard<std::mutex> lock(mu_);
  return current_;
}

// Opens nothing and only records the request. A path must exist or have a temp_child; a URL is
// recorded without a check.
Status SimulatedFiles::ShellOpen(const std::string& target) {
  if (!IsUrl(target)) {
    MappedPath m;
    if (Status s = Map(target, &m); !s.ok()) return s;
    struct stat st;
    if (!StatHost(m.host, &st) && m.temp_child.empty()) return Missing(m);
  }
  std::lock_guard<std::mutex> lock(mu_);
  shell_requests_.push_back(target);
  return Status::OK();
}

Status SimulatedFiles::ShellStart(const std::string& program, const std::string& parameters) {
  // Desktop programs (msinfo32 and the like) do not exist on this host; the
  // request is recorded as it would be handed to the shell.
  if (program.empty()) return Status::InvalidArgument("No program to start");
  std::lock_guard<std::mutex> lock(mu_);
  shell_requests_.push_back(parameters.empty() ? program : program + " " + parameters);
  return Status::OK();
}

// Returns a copy, so the caller can go through it while other threads add requests.
std::vector<std::string> SimulatedFiles::shell_requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return shell_requests_;
}

std::string SimulatedFiles::HostToWindows(const std::string& host_path) {
  return paths_.HostToWindows(host_path);
}

// An empty result means the path could not be mapped; whether anything exists there is not looked
// at.
std::string SimulatedFiles::WindowsToHost(const std::string& windows_path) {
  MappedPath m;
  return Map(windows_path, &m).ok() ? m.host : "";
}

}  // namespace kv
