// Maps the simulated machine's Windows paths to host paths and back.
//
// Drive letters stand for host folders; the machine's temporary folder
// stands for a separate writable host folder; UNC paths of the machine's own
// name reach its shares. Every component is matched against the host folder
// without regard to case, "." and ".." are resolved lexically and never
// climb above a drive's root, so no Windows path reaches a host file outside
// the mapped folders.
//
// Writes: a host path inside one of the read-only folders (the machine
// profile) is refused, except inside the temporary folder's host folder.

#ifndef KVINTA_PLATFORM_SIMULATED_PATH_MAP_H_
#define KVINTA_PLATFORM_SIMULATED_PATH_MAP_H_

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace kv {

struct PathMapConfig {
  struct Drive {
    char letter = 'C';      // upper case
    std::string host_root;  // absolute host folder, no trailing slash ("/" for the host root)
  };
  std::vector<Drive> drives;
  // Share name -> Windows folder ("Data" -> "C:\Data"); the administrative
  // shares "C$" and so on exist for every drive without being listed.
  std::vector<std::pair<std::string, std::string>> shares;
  // Names under which UNC paths reach this machine, besides "localhost",
  // "127.0.0.1" and ".".
  std::string computer_name;
  // The machine's temporary folder ("C:\Users\user\AppData\Local\Temp") and
  // the host folder that stands for it. Both empty: no separate mapping.
  std::string temp_windows;
  std::string temp_host;
  // Host folders nothing may be written into (the profile).
  std::vector<std::string> read_only_roots;
};

// A Windows path resolved to the host.
struct MappedPath {
  std::string windows;      // normalised: "C:\Data\a.txt", a drive root "C:\"
  std::string host;         // host path; case resolved for the entries that exist
  bool drive_root = false;  // the path names a drive's root folder
  bool writable = true;     // false inside a read-only folder
  // When the path is a folder above the temporary folder's mapping: the name
  // of its next component ("Temp" for C:\Users\user\AppData\Local), so the
  // mapped folder shows in listings even where the profile lacks it.
  std::string temp_child;
  // The last component was taken as written (Map's check_last).
  bool last_unchecked = false;
};

// A Windows path taken apart as Windows reads it, before anything on the
// host is looked at.
struct WindowsPathParts {
  // "\\server\share\rest": server and share as written; components are
  // the rest's names as written, since ".." in them applies below the
  // share's folder once that is known.
  bool unc = false;
  std::string server, share;
  // Otherwise the drive ("C:", upper case) and the names below its root,
  // with ".", "..", trailing dots and blanks applied.
  std::vector<std::string> components;
};

// Takes path apart: absolute ("C:\x"), drive-relative ("C:x", against
// current_dir when that is on the same drive), rooted ("\x") or relative
// ("x") against current_dir, UNC ("\\server\share\x"), with "\\?\",
// "\\.\" and "\\?\UNC\" prefixes and forward slashes accepted.
// InvalidArgument (123) for characters Windows forbids in names, NotFound (3)
// for a relative path without a current folder, NotFound (53) for "\\".
Status ParseWindowsPath(std::string_view path, std::string_view current_dir, WindowsPathParts* out);

class PathMap {
 public:
  explicit PathMap(PathMapConfig config);

  // Resolves path: absolute ("C:\x"), drive-relative ("C:x"), rooted ("\x")
  // or relative ("x"), the latter against current_dir (a normalised Windows
  // folder path). Forward slashes count as backslashes, empty components
  // (doubled backslashes) are dropped, trailing dots and blanks of a
  // component are dropped, "\\?\" and "\\.\" prefixes are accepted. NotFound
  // (3) for an unmapped drive, NotFound (53/67) for an unknown UNC server or
  // share, InvalidArgument (123) for characters Windows forbids in names.
  //
  // With check_last false, a path whose folder was resolved before takes
  // its last component as written without looking it up (last_unchecked is
  // then set): for opening a file the walk just listed, where a failed open
  // maps the path again in full.
  Status Map(std::string_view path, std::string_view current_dir, MappedPath* out,
             bool check_last = true) const;

  // The Windows path of a host path (made absolute against the host's
  // working folder and normalised lexically); the temporary folder's
  // mapping wins over the drives, the drive with the longest matching root
  // over the others. Empty when no drive holds it.
  std::string HostToWindows(std::string_view host_path) const;

  // The Windows path of the temporary folder, without a trailing backslash.
  const std::string& temp_windows() const { return config_.temp_windows; }
  const PathMapConfig& config() const { return config_; }

  // Forgets every resolved folder. Called whenever the program creates,
  // removes or copies folders, since a new folder can take over a name that
  // resolved to another spelling before.
  void ForgetResolvedFolders() const;

 private:
  // A normalised Windows folder whose every component was found.
  struct ResolvedDir {
    std::string host;
    bool in_temp = false;        // inside the temporary folder's mapping
    bool temp_ancestor = false;  // on the way to it: a name in it may be its next component
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // When windows_folder resolved before: true, with *host the host path of
  // name in it and the folder's flags (each may be null).
  bool HostInResolvedFolder(std::string_view windows_folder, std::string_view name,
                            std::string* host, bool* in_temp = nullptr,
                            bool* temp_ancestor = nullptr) const;
  void RememberFolder(const std::string& windows_folder, ResolvedDir dir) const;
  // Map's short way for the usual path of a walk: absolute, already in
  // normal form, its folder resolved before and its name plain. False when
  // the path needs the full resolution.
  bool MapInResolvedFolder(std::string_view path, bool check_last, MappedPath* out) const;
  bool Writable(const std::string& host, bool in_temp) const;
  // Map's resolution on the host of a path on a drive ("C:" first).
  Status MapOnDrive(const std::vector<std::string>& parts, bool check_last, MappedPath* out) const;

  PathMapConfig config_;
  std::vector<std::string> temp_parts_;  // the temporary folder's components, drive first
  // Resolving a folder's case costs a lookup per component; a walk over a
  // tree maps every file of a folder, so each folder is resolved once and
  // its files then need one lookup of their own name.
  mutable std::mutex folders_mu_;
  mutable std::unordered_map<std::string, ResolvedDir, NameHash, std::equal_to<>> folders_;
};

// True when a and b are the same name without regard to case (full Unicode
// case folding, Cyrillic included).
bool SameNameNoCase(std::string_view a, std::string_view b);

// NTFS listing order: names compared by their upper-case UTF-16 code units.
bool NtfsNameLess(std::string_view a, std::string_view b);

// The key NtfsNameLess compares first: the name's upper-case UTF-16 code
// units. Sorting a listing computes it once per name.
std::u16string NtfsNameKey(std::string_view name);

// Lexically normalised absolute host path ("/a/b/../c/" -> "/a/c").
std::string NormalizeHostPath(std::string_view host_path);

// True when host path p is root or lies inside it (both normalised).
bool HostPathWithin(std::string_view p, std::string_view root);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_PATH_MAP_H_
