/*
 * Resolves Windows paths to host paths and back. Map first tries a table of folders resolved
 * earlier. When that does not serve, ParseWindowsPath splits the text without looking at the host,
 * and MapOnDrive starts from the temporary folder or the drive's root and looks up one component
 * after another. That walk stores the last component's parent in folders_, under a mutex, so the
 * next file of the same folder takes the short way. Entries stay until ForgetResolvedFolders or
 * the size bound clears them, so a change of folders on the host must be followed by that call.
 * HostToWindows goes the other way by comparing path text with the configured roots.
 */
#include "platform/simulated/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/ascii.h"
#include "platform/posix/system_messages.h"

namespace kv {
namespace {

// Folding can change a name's length ("ß" becomes "ss"), so lengths tell nothing before both sides
// are folded. Bytes that are not valid UTF-8 become U+FFFD.
icu::UnicodeString Folded(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), s.size()));
  u.foldCase();
  return u;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAscii(std::string_view s) {
  // Unsigned on purpose: as signed char, bytes from 0x80 up would be negative and pass for ASCII.
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits on both separators, dropping empty components.
std::vector<std::string> SplitComponents(std::string_view s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSeparator(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !IsSeparator(s[j])) ++j;
    // After a trailing separator i is already at the end and the slice is empty, so nothing is
    // added and the loop ends. "\\a//b\" gives "a", "b".
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return parts;
}

bool HasForbiddenCharacter(std::string_view name) {
  // Unsigned, so that the bytes of UTF-8 letters do not count as control characters below 0x20.
  for (unsigned char c : name) {
    if (c < 0x20) return true;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '|':
      case '?':
      case '*':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Applies "." and ".." and Windows' dropping of trailing dots and blanks to
// components appended to base; ".." never removes the drive (base[0]).
Status AppendComponents(const std::vector<std::string>& parts, std::vector<std::string>* base) {
  for (std::string part : parts) {
    // "." and ".." are tested before the trimming below, which would otherwise reduce ".." to
    // nothing and lose the step up. From {"C:", "Data"}, the parts "..", "..", "x. " give {"C:",
    // "x"}. On an error, base keeps what was appended so far.
    if (part == ".") continue;
    if (part == "..") {
      if (base->size() > 1) base->pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    // A part made up of dots and blanks, such as "...", ends up empty and is dropped like a
    // doubled separator.
    if (part.empty()) continue;
    if (HasForbiddenCharacter(part)) return StatusFromSystemError(win_error::kInvalidName);
    base->push_back(std::move(part));
  }
  return Status::OK();
}

bool IsDirectory(const std::string& host) {
  // stat follows symbolic links, so a link to a folder counts as a folder.
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host) {
  // lstat looks at the entry itself, so a link whose target is gone still exists as a name.
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  // The host root already ends in a slash; "/" and "etc" must give "/etc", not "//etc".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The host name in folder matching name without regard to case: the exact
// name when it exists, otherwise the byte-wise smallest of the matches so
// that two names differing only in case resolve the same way every time.
bool FindEntryNoCase(const std::string& folder, const std::string& name, std::string* found) {
  if (Exists(JoinHost(folder, name))) {
    *found = name;
    return true;
  }
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be read counts as having no match, and the caller then keeps the name as
  // written.
  if (dir == nullptr) return false;
  const icu::UnicodeString want = Folded(name);
  bool any = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string candidate = e->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (Folded(candidate) != want) continue;
    // readdir promises no order, so the whole folder is read before the answer is settled. For
    // "readme" with "ReadMe" and "README" present, "README" wins because 'E' sorts before 'e'.
    if (!any || candidate < *found) *found = candidate;
    any = true;
  }
  ::closedir(dir);
  return any;
}

}  // namespace

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Case folding maps ASCII only to ASCII, and only letters; other names
  // need the full folding (the Kelvin sign folds to "k").
  if (IsAscii(a) && IsAscii(b)) {
    // The sizes must be compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return AsciiLower(x) == AsciiLower(y);
           });
  }
  return Folded(a) == Folded(b);
}

std::u16string NtfsNameKey(std::string_view name) {
  std::u16string key;
  if (IsAscii(name)) {
    key.reserve(name.size());
    for (char c : name) key += static_cast<char16_t>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    return key;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()));
  // The root locale keeps the key independent of the host's language settings; under Turkish rules
  // "i" would not become "I". The result may be longer than the name, as "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  // The length is passed along because ICU's buffer need not end in a NUL.
  key.assign(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
  return key;
}

bool NtfsNameLess(std::string_view a, std::string_view b) {
  // Code-unit order of the upper-case names, as NTFS's upcase table sorts.
  const int c = NtfsNameKey(a).compare(NtfsNameKey(b));
  if (c != 0) return c < 0;
  // Names with equal keys fall back to byte order, so "A.txt" comes before "a.txt" and two
  // different names never compare as equivalent.
  return a < b;
}

std::string NormalizeHostPath(std::string_view host_path) {
  std::filesystem::path p{std::string(host_path)};
  // An empty path is relative too and so becomes the working folder. If the working folder cannot
  // be read, current_path returns an empty path and the result stays relative.
  if (p.is_relative()) {
    std::error_code ec;
    p = std::filesystem::current_path(ec) / p;
  }
  // This works on the text alone and does not follow links. lexically_normal keeps a final slash
  // ("/a/c/"), which the loop below removes, except from "/" itself.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool HostPathWithin(std::string_view p, std::string_view root) {
  // "/" needs its own case: the character after it is the start of a name, not a slash.
  if (root == "/") return !p.empty() && p.front() == '/';
  if (p.size() < root.size() || p.substr(0, root.size()) != root) return false;
  // The prefix has to end at a component boundary: "/data" holds "/data/x" but not "/database",
  // where a 'b' follows the prefix.
  return p.size() == root.size() || p[root.size()] == '/';
}

// Brings the configuration into the form the other methods compare against: upper-case drive
// letters and normalised host folders. A temp_windows that does not start with "X:" leaves
// temp_parts_ empty, which switches the temporary folder's mapping off.
PathMap::PathMap(PathMapConfig config) : config_(std::move(config)) {
  for (PathMapConfig::Drive& d : config_.drives) {
    d.letter = UpperLetter(d.letter);
    d.host_root = NormalizeHostPath(d.host_root);
  }
  for (std::string& r : config_.read_only_roots) r = NormalizeHostPath(r);
  // The test for empty matters, as NormalizeHostPath would turn an empty string into the working
  // folder.
  if (!config_.temp_host.empty()) config_.temp_host = NormalizeHostPath(config_.temp_host);
  if (!config_.temp_windows.empty()) {
    std::vector<std::string> parts = SplitComponents(config_.temp_windows);
    if (!parts.empty() && parts[0].size() == 2 && parts[0][1] == ':') {
      parts[0] = std::string(1, UpperLetter(parts[0][0])) + ":";
      temp_parts_.push_back(parts[0]);
      std::vector<std::string> rest(parts.begin() + 1, parts.end());
      // The drive is kept out of this call because its colon would be refused as a forbidden
      // character. On success temp_windows is rebuilt from the cleaned parts: "c:/Temp/../Tmp/"
      // becomes "C:\Tmp".
      if (AppendComponents(rest, &temp_parts_).ok()) {
        config_.temp_windows = temp_parts_[0] + "\\";
        for (size_t i = 1; i < temp_parts_.size(); ++i) {
          config_.temp_windows += temp_parts_[i];
          if (i + 1 < temp_parts_.size()) config_.temp_windows += "\\";
        }
      } else {
        // AppendComponents may have added some parts before it failed, and half a path would match
        // the wrong folder.
        temp_parts_.clear();
      }
    }
  }
}

bool PathMap::MapInResolvedFolder(std::string_view path, bool check_last, MappedPath* out) const {
  // The shortest path that can pass has four characters, "C:\x".
  if (path.size() < 4 || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') {
    return false;
  }
  const size_t slash = path.rfind('\\');
  // A backslash at index 2 means the name lies directly in the drive's root, which is never stored
  // in folders_. In "C:\Data\a.txt" the last one is at 7 and the folder is "C:\Data".
  if (slash <= 2) return false;
  const std::string_view name = path.substr(slash + 1);
  // "." and "..", trailing dots and blanks, forward slashes and forbidden
  // characters all take the full way.
  if (name.empty() || name.back() == '.' || name.back() == ' ' ||
      name.find('/') != std::string_view::npos || HasForbiddenCharacter(name)) {
    return false;
  }
  // The folders remembered are normalised, so a folder written otherwise is
  // simply not found; only the drive letter's case is made good here.
  std::string upper_drive;
  std::string_view folder = path.substr(0, slash);
  if (path[0] != UpperLetter(path[0])) {
    upper_drive = folder;
    upper_drive[0] = UpperLetter(path[0]);
    folder = upper_drive;
  }
  std::string host;
  bool in_temp = false;
  bool temp_ancestor = false;
  // A name in a folder above the temporary one may be the next step towards it, which changes the
  // host root or sets temp_child. Such paths are left to MapOnDrive.
  if (!HostInResolvedFolder(folder, name, &host, &in_temp, &temp_ancestor) || temp_ancestor) {
    return false;
  }
  if (check_last && !Exists(host)) return false;
  // drive_root and temp_child keep their defaults, which is right here because drive roots and
  // folders above the temporary one were turned away earlier.
  MappedPath m;
  m.windows = std::string(path);
  m.windows[0] = UpperLetter(path[0]);
  // Must come before host is moved from below.
  m.writable = Writable(host, in_temp);
  m.host = std::move(host);
  m.last_unchecked = !check_last;
  *out = std::move(m);
  return true;
}

bool PathMap::Writable(const std::string& host, bool in_temp) const {
  // Tested first, so the temporary folder stays writable even when its host folder lies inside a
  // read-only root.
  if (in_temp) return true;
  for (const std::string& root : config_.read_only_roots) {
    if (HostPathWithin(host, root)) return false;
  }
  return true;
}

Status ParseWindowsPath(std::string_view path, std::string_view current_dir,
                        WindowsPathParts* out) {
  std::string p(path);
  // Done before the prefixes are looked at, so "//?/C:/x" is recognised as well.
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  // Long-path and device prefixes name the same files.
  if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0) {
    // Without this, "\\.\C:\x" would be read as a UNC path to a server named ".". What remains of
    // "\\?\UNC\srv\s" is "UNC\srv\s", which becomes "\\srv\s" below.
    p = p.substr(4);
    if (p.size() >= 4 && (p.compare(0, 4, "UNC\\") == 0 || p.compare(0, 4, "unc\\") == 0)) {
      p = "\\\\" + p.substr(4);
    }
  }

  // Collected in a local, so *out is untouched when an error is returned.
  WindowsPathParts parsed;
  std::vector<std::string>& parts = parsed.components;
  if (p.rfind("\\\\", 0) == 0) {
    std::vector<std::string> unc = SplitComponents(p);
    if (unc.empty()) return StatusFromSystemError(win_error::kBadNetPath);
    parsed.unc = true;
    parsed.server = unc[0];
    if (unc.size() >= 2) parsed.share = unc[1];
    if (unc.size() > 2) parts.assign(unc.begin() + 2, unc.end());
  } else {
    std::vector<std::string> base = SplitComponents(current_dir);
    if (p.size() >= 2 && p[1] == ':' && IsDriveLetter(p[0])) {
      const std::string drive = std::string(1, UpperLetter(p[0])) + ":";
      std::string_view rest = std::string_view(p).substr(2);
      // "C:name" continues from the current folder when it is on that drive.
      const bool relative = rest.empty() || !IsSeparator(rest[0]);
      parts.push_back(drive);
      // With current folder "C:\Data", "C:x" gives "C:\Data\x"; with a current folder on D: it
      // gives "C:\x".
      if (relative && !base.empty() && SameNameNoCase(base[0], drive)) {
        Status s = AppendComponents(std::vector<std::string>(base.begin() + 1, base.end()), &parts);
        if (!s.ok()) return s;
      }
      Status s = AppendComponents(SplitComponents(rest), &parts);
      if (!s.ok()) return s;
    } else {
      // Without a drive in the current folder, neither "\x" nor "x" has a starting point.
      if (base.empty() || base[0].size() != 2) {
        return StatusFromSystemError(win_error::kPathNotFound);
      }
      parts.push_back(std::string(1, UpperLetter(base[0][0])) + ":");
      // "\x" takes just the drive from the current folder. An empty path names the current folder
      // itself.
      if (p.empty() || !IsSeparator(p[0])) {
        Status s = AppendComponents(std::vector<std::string>(base.begin() + 1, base.end()), &parts);
        if (!s.ok()) return s;
      }
      Status s = AppendComponents(SplitComponents(p), &parts);
      if (!s.ok()) return s;
    }
  }
  *out = std::move(parsed);
  return Status::OK();
}

Status PathMap::Map(std::string_view path, std::string_view current_dir, MappedPath* out,
                    bool check_last) const {
  if (MapInResolvedFolder(path, check_last, out)) return Status::OK();
  WindowsPathParts parsed;
  if (Status s = ParseWindowsPath(path, current_dir, &parsed); !s.ok()) return s;
  if (!parsed.unc) return MapOnDrive(parsed.components, check_last, out);

  // A UNC path reaches this machine's shares only.
  const std::string& server = parsed.server;
  if (!SameNameNoCase(server, config_.computer_name) && !SameNameNoCase(server, "localhost") &&
      server != "127.0.0.1" && server != ".") {
    return StatusFromSystemError(win_error::kBadNetPath);
  }
  const std::string& share = parsed.share;
  if (share.empty()) return StatusFromSystemError(win_error::kBadNetName);
  std::string target;
  // "d$" becomes "D:\" whether or not that drive is configured; MapOnDrive reports an unknown one.
  if (share.size() == 2 && share[1] == '$' && IsDriveLetter(share[0])) {
    target = std::string(1, UpperLetter(share[0])) + ":\\";
  } else {
    for (const auto& [name, folder] : config_.shares) {
      if (SameNameNoCase(name, share)) {
        target = folder;
        break;
      }
    }
  }
  // Catches both a share that was not found, where target is still empty, and one whose folder
  // does not start with a drive.
  if (target.size() < 2 || target[1] != ':') return StatusFromSystemError(win_error::kBadNetName);
  std::vector<std::string> parts = {std::string(1, UpperLetter(target[0])) + ":"};
  // The drive is put into parts by hand and cut off here, since AppendComponents would refuse its
  // colon.
  Status s = AppendComponents(SplitComponents(std::string_view(target).substr(2)), &parts);
  if (!s.ok()) return s;
  s = AppendComponents(parsed.components, &parts);
  if (!s.ok()) return s;
  return MapOnDrive(parts, check_last, out);
}

// Succeeds even when the file does not exist: the components that are missing are appended as
// written, which gives the place where it would be created.
Status PathMap::MapOnDrive(const std::vector<std::string>& parts, bool check_last,
                           MappedPath* out) const {
  // parts[0] is "X:"; one of ".." components may have removed it.
  if (parts.empty() || parts[0].size() != 2 || parts[0][1] != ':') {
    return StatusFromSystemError(win_error::kInvalidName);
  }
  const PathMapConfig::Drive* drive = nullptr;
  for (const PathMapConfig::Drive& d : config_.drives) {
    // There is no break, so if a letter is configured twice the last entry counts.
    if (d.letter == parts[0][0]) drive = &d;
  }
  if (drive == nullptr) return StatusFromSystemError(win_error::kPathNotFound);

  MappedPath m;
  // Built from the names as given, so it keeps the caller's spelling while host takes the spelling
  // found on disk.
  m.windows = parts[0] + "\\";
  for (size_t i = 1; i < parts.size(); ++i) {
    m.windows += parts[i];
    if (i + 1 < parts.size()) m.windows += "\\";
  }
  m.drive_root = parts.size() == 1;

  // The temporary folder's mapping wins over the drive.
  size_t matched = 0;
  while (matched < temp_parts_.size() && matched < parts.size() &&
         SameNameNoCase(temp_parts_[matched], parts[matched])) {
    ++matched;
  }
  std::string host;
  size_t next;
  const bool in_temp = !temp_parts_.empty() && matched == temp_parts_.size();
  if (in_temp) {
    host = config_.temp_host;
    next = temp_parts_.size();
  } else {
    host = drive->host_root;
    next = 1;
    // The path ran out before the temporary folder's components did, so it is a folder above it,
    // and temp_parts_[matched] is the next step down.
    if (!temp_parts_.empty() && matched == parts.size()) m.temp_child = temp_parts_[matched];
  }
  // The folder of the last component, when it lies below the mapped root.
  const bool has_folder = parts.size() >= next + 2;
  // has_folder needs a component between the mapped root and the last one: "C:\Data\a.txt" has
  // three parts and qualifies with next at 1, "C:\a.txt" does not. This text is the key under
  // which the folder is stored.
  const std::string windows_folder =
      has_folder ? m.windows.substr(0, m.windows.find_last_of('\\')) : std::string();
  bool resolved = false;
  if (has_folder) {
    std::string candidate;
    if (HostInResolvedFolder(windows_folder, parts.back(), &candidate)) {
      // A name missing as written takes the full resolution below.
      if (!check_last || Exists(candidate)) {
        host = candidate;
        resolved = true;
        m.last_unchecked = !check_last;
      }
    }
  }
  // Turns false at the first missing component. Nothing below it can be found, so the rest is
  // joined without further lookups.
  bool resolving = true;
  for (size_t i = next; !resolved && i < parts.size(); ++i) {
    std::string name = parts[i];
    if (resolving) {
      // A name that exists as written is found with one lstat (its folder
      // is then a folder); only a miss needs the folder checked and read.
      if (!Exists(JoinHost(host, parts[i]))) {
        std::string found;
        if (IsDirectory(host) && FindEntryNoCase(host, parts[i], &found)) {
          name = found;
        } else {
          resolving = false;
        }
      }
    }
    host = JoinHost(host, name);
    if (resolving && has_folder && i + 2 == parts.size()) {
      RememberFolder(windows_folder,
                     ResolvedDir{host, in_temp, !in_temp && matched + 1 >= parts.size()});
    }
  }
  m.host = host;
  m.writable = Writable(m.host, in_temp);
  *out = std::move(m);
  return Status::OK();
}

// Can be const because folders_ is a mutable cache; dropping it costs repeated lookups but changes
// no configuration.
void PathMap::ForgetResolvedFolders() const {
  std::lock_guard<std::mutex> lock(folders_mu_);
  folders_.clear();
}

bool PathMap::HostInResolvedFolder(std::string_view windows_folder, std::string_view name,
                                   std::string* host, bool* in_temp, bool* temp_ancestor) const {
  // Held until the copy is done, since another thread may clear the table and invalidate the
  // entry.
  std::lock_guard<std::mutex> lock(folders_mu_);
  // Looks up by string_view without building a string. The match is exact in case, so "C:\Data"
  // and "C:\DATA" have an entry each.
  const auto it = folders_.find(windows_folder);
  if (it == folders_.end()) return false;
  const ResolvedDir& dir = it->second;
  host->reserve(dir.host.size() + name.size() + 1);
  *host = dir.host;
  if (host->empty() || host->back() != '/') *host += '/';
  *host += name;
  if (in_temp != nullptr) *in_temp = dir.in_temp;
  if (temp_ancestor != nullptr) *temp_ancestor = dir.temp_ancestor;
  return true;
}

void PathMap::RememberFolder(const std::string& windows_folder, ResolvedDir dir) const {
  // A walk needs only the folders it is in; the bound keeps a long run's
  // memory flat.
  constexpr size_t kMaxFolders = 4096;
  std::lock_guard<std::mutex> lock(folders_mu_);
  // Everything goes at once; a folder still in use is stored again the next time it is resolved in
  // full.
  if (folders_.size() >= kMaxFolders) folders_.clear();
  folders_[windows_folder] = std::move(dir);
}

std::string PathMap::HostToWindows(std::string_view host_path) const {
  const std::string host = NormalizeHostPath(host_path);
  auto join = [&](std::string prefix, const std::string& root) {
    // With root "/srv/c" on drive C, "/srv/c/a/b" leaves "/a/b", then "a/b", then "a\b", and the
    // result is "C:\a\b".
    std::string rest = host.substr(root == "/" ? 1 : root.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    if (rest.empty()) return prefix;
    // Drive prefixes end in a backslash, the temporary folder normally does not. back() needs a
    // prefix that is not empty, which the temp_parts_ test below ensures.
    if (prefix.back() != '\\') prefix += '\\';
    return prefix + rest;
  };
  if (!config_.temp_host.empty() && !temp_parts_.empty() &&
      HostPathWithin(host, config_.temp_host)) {
    return join(config_.temp_windows, config_.temp_host);
  }
  const PathMapConfig::Drive* best = nullptr;
  for (const PathMapConfig::Drive& d : config_.drives) {
    if (!HostPathWithin(host, d.host_root)) continue;
    // With roots "/srv" and "/srv/d", a file under "/srv/d" belongs to the second. For equal roots
    // the drive listed first stays.
    if (best == nullptr || d.host_root.size() > best->host_root.size()) best = &d;
  }
  if (best == nullptr) return "";
  return join(std::string(1, best->letter) + ":\\", best->host_root);
}

}  // namespace kv
