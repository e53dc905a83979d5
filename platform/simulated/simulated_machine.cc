/*
 * Builds a simulated machine and joins its ports into one Platform. Open picks one of two layouts:
 * the host's own facts when no profile folder is given, else the facts in the profile's
 * machine.ini. Either layout prepares the temporary host folder, builds the path map and fills a
 * Layout; MakePorts then creates the ports from these. That order is needed because MakePorts
 * dereferences paths_ and moves parts of the Layout into the ports. The first step that fails ends
 * the opening with its Status, and messages about machine.ini entries name the place in the file.
 */
#include "platform/simulated/simulated_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/simulated/ini_document.h"
#include "platform/simulated/machine_hardware.h"
#include "platform/simulated/machine_ini.h"
#include "platform/simulated/profile_file_dates.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Goes on searching behind the inserted text, so a replacement that itself contains the
// placeholder is not expanded again. what must not be empty: find would match at every position
// and the loop would not end.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Stops at three characters so that a drive root keeps its backslash: "C:\Temp\" becomes
// "C:\Temp", while "C:\" stays, since "C:" alone means the current folder of that drive.
std::string WithoutTrailingBackslash(std::string s) {
  while (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// The machine's folders by [Folders] key, defaults filled in.
class Folders {
 public:
  // Fills the rows in table order, and {P} and {W} are looked up among the rows already stored.
  // UserProfile and Windows must therefore stand in the table before any row whose fallback uses
  // them, or the placeholder becomes an empty string.
  Folders(const IniDocument* ini, const std::string& user, bool is_64bit) {
    // A 32-bit program sees "Program Files (x86)" on 64-bit Windows.
    const std::string program_files = is_64bit ? "C:\\Program Files (x86)" : "C:\\Program Files";
    for (const MachineFolderRow& row : MachineFolderRows()) {
      std::string value;
      // An empty value counts as a missing key. A value given in the ini is taken literally:
      // placeholders are expanded in fallbacks only.
      if (ini == nullptr || !ini->Get("Folders", row.key, &value) || value.empty()) {
        value = Replace(row.fallback, "{U}", user);
        value = Replace(value, "{P}", Get("UserProfile"));
        value = Replace(value, "{W}", Get("Windows"));
        value = Replace(value, "{F}", program_files);
      }
      values_.emplace_back(row.key, WithoutTrailingBackslash(value));
    }
  }
  // Keys compare with case. An unknown key gives an empty string, not an error, so a misspelt key
  // shows up only as an empty path.
  std::string Get(const std::string& key) const {
    for (const auto& [k, v] : values_) {
      if (k == key) return v;
    }
    return "";
  }
  // Changes a folder the table already has; an unknown key is ignored, not added. LayOutHost needs
  // this for Temp, whose Windows name is known only once the host folder has been prepared.
  void Set(const std::string& key, const std::string& value) {
    for (auto& [k, v] : values_) {
      if (k == key) v = value;
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

bool ReadHostFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  // An empty file counts as read: inserting nothing sets the fail bit of s, while in, whose buffer
  // is read directly, stays good.
  return static_cast<bool>(in) || in.eof();
}

// The whole text must be one decimal number: strtol skips leading blanks and takes a sign, but
// anything left behind the digits is refused. Text too long for a long is clamped by strtol and
// then fails the range check, which also keeps the cast to int lossless. *value is unchanged on
// failure.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || v < -100000 || v > 100000) return false;
  *value = static_cast<int>(v);
  return true;
}

// "major.minor.build", each a number from 0 to 100000 (GetVersionEx).
bool ParseWindowsVersion(const std::string& text, OsVersionInfo* version) {
  int parts[3] = {};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at a dot and the last takes all the rest. "6.1.7601" gives 6, 1 and
    // 7601; "6.1" fails for want of a second dot; "6.1.7601.0" fails because its last part,
    // "7601.0", is not all digits.
    const size_t dot = i < 2 ? text.find('.', start) : text.size();
    if (dot == std::string::npos) return false;
    const std::string part = text.substr(start, dot - start);
    // ParseInt alone would let a sign or leading blanks through, so the digits are checked first.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        !ParseInt(part, &parts[i])) {
      return false;
    }
    start = dot + 1;
  }
  // Stored only after all three parts have parsed, so a bad text leaves *version as it was.
  version->major = static_cast<uint32_t>(parts[0]);
  version->minor = static_cast<uint32_t>(parts[1]);
  version->build = static_cast<uint32_t>(parts[2]);
  return true;
}

// Resets *f before reading, so anything put into the facts earlier is lost: the other readers of
// the same facts must run after this one. Text keys fall back to the defaults SystemFacts starts
// with.
Status FactsFromIni(const IniDocument& ini, const std::string& ini_path, SystemFacts* f) {
  *f = SystemFacts();
  f->computer_name = ini.GetOr("Machine", "ComputerName", f->computer_name);
  f->user_name = ini.GetOr("Machine", "UserName", f->user_name);
  f->administrator = MachineIniBool(ini, "Machine", "Administrator", true);
  f->is_64bit = MachineIniBool(ini, "Machine", "Is64Bit", true);
  f->short_date_format = ini.GetOr("Machine", "ShortDateFormat", f->short_date_format);
  f->long_time_format = ini.GetOr("Machine", "LongTimeFormat", f->long_time_format);
  struct IntKey {
    const char* key;
    int min, max;
    int* out;
  };
  // The values that hold when the keys are absent or empty: the Cyrillic code pages of Windows and
  // of DOS.
  int ansi = 1251, oem = 866, zone = 0;
  // The time zone is in minutes, at most 14 hours either way: 180 is three hours, 841 is refused.
  const IntKey keys[] = {{"AnsiCodePage", 1, 65535, &ansi},
                         {"OemCodePage", 1, 65535, &oem},
                         {"TimeZone", -14 * 60, 14 * 60, &zone}};
  // Tells an absent TimeZone from one given as 0. Without it a profile that names no zone would be
  // forced to offset 0 instead of keeping the default of SystemFacts.
  bool zone_given = false;
  for (const IntKey& k : keys) {
    std::string text;
    if (!ini.Get("Machine", k.key, &text) || text.empty()) continue;
    // ParseInt writes through k.out before the range is checked. That does no harm, as the targets
    // are locals that reach *f only after every key has passed.
    if (!ParseInt(text, k.out) || *k.out < k.min || *k.out > k.max) {
      return Status::InvalidArgument(IniPlace(ini, ini_path, "Machine", k.key) + ": [Machine] " +
                                     k.key + " = " + text + " is not a number from " +
                                     std::to_string(k.min) + " to " + std::to_string(k.max));
    }
    if (k.out == &zone) zone_given = true;
  }
  f->ansi_code_page = static_cast<unsigned>(ansi);
  f->oem_code_page = static_cast<unsigned>(oem);
  if (zone_given) f->utc_offset_minutes = zone;
  f->desktop_composition = MachineIniBool(ini, "Machine", "DesktopComposition", false);
  if (std::string version; ini.Get("Machine", "WindowsVersion", &version) && !version.empty()) {
    if (!ParseWindowsVersion(version, &f->os_version)) {
      return Status::InvalidArgument(IniPlace(ini, ini_path, "Machine", "WindowsVersion") +
                                     ": [Machine] WindowsVersion = " + version +
                                     " is not major.minor.build");
    }
  }
  return Status::OK();
}

// The environment of a Windows session, then [Environment] on top.
std::vector<std::pair<std::string, std::string>> MakeEnvironment(const IniDocument* ini,
                                                                 const SystemFacts& f,
                                                                 const Folders& folders,
                                                                 const std::string& temp) {
  // The profile path is cut behind its drive for HOMEDRIVE and HOMEPATH: "C:\Users\Ann" gives "C:"
  // and "\Users\Ann". A bare "C:" gives "\" as the path.
  const std::string profile = folders.Get("UserProfile");
  const std::string system = folders.Get("System");
  std::vector<std::pair<std::string, std::string>> env = {
      {"ALLUSERSPROFILE", folders.Get("CommonAppData")},
      {"APPDATA", folders.Get("AppData")},
      {"CommonProgramFiles", folders.Get("ProgramFilesCommon")},
      {"COMPUTERNAME", f.computer_name},
      {"ComSpec", system + "\\cmd.exe"},
      {"HOMEDRIVE", profile.substr(0, 2)},
      {"HOMEPATH", profile.size() > 2 ? profile.substr(2) : "\\"},
      {"LOCALAPPDATA", folders.Get("LocalAppData")},
      {"NUMBER_OF_PROCESSORS", "4"},
      {"OS", "Windows_NT"},
      {"Path", system + ";" + folders.Get("Windows") + ";" + system + "\\Wbem"},
      {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
      {"PROCESSOR_ARCHITECTURE", "x86"},
      {"ProgramData", folders.Get("CommonAppData")},
      {"ProgramFiles", folders.Get("ProgramFiles")},
      {"PUBLIC", "C:\\Users\\Public"},
      {"SystemDrive", folders.Get("Windows").substr(0, 2)},
      {"SystemRoot", folders.Get("Windows")},
      {"TEMP", temp},
      {"TMP", temp},
      {"USERDOMAIN", f.computer_name},
      {"USERNAME", f.user_name},
      {"USERPROFILE", profile},
      {"windir", folders.Get("Windows")},
  };
  // What Windows shows a 32-bit program on a 64-bit system: PROCESSOR_ARCHITECTURE stays x86, and
  // the real processor and the 64-bit program folder appear under names of their own.
  if (f.is_64bit) {
    env.emplace_back("PROCESSOR_ARCHITEW6432", "AMD64");
    env.emplace_back("ProgramFiles(x86)", "C:\\Program Files (x86)");
    env.emplace_back("ProgramW6432", "C:\\Program Files");
  }
  if (ini != nullptr) {
    for (const auto& entry : ini->Entries("Environment")) {
      // Names match without case, as Windows treats them, so "PATH" in the ini replaces the value
      // of "Path" and keeps the latter's spelling. A plain append would leave two variables of one
      // name. Of repeated entries the last wins.
      auto it = std::find_if(env.begin(), env.end(),
                             [&](const auto& e) { return SameNameNoCase(e.first, entry.first); });
      if (it != env.end()) {
        it->second = entry.second;
      } else {
        env.push_back(entry);
      }
    }
  }
  return env;
}

// Relative or empty variables are passed over, as the folder would otherwise depend on where the
// program was started. The last resort carries the user id so that users of one host do not share
// a folder in /tmp.
std::string DefaultTempDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/kvinta/temp";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.cache/kvinta/temp";
  }
  return "/tmp/kvinta-" + std::to_string(getuid());
}

// An empty request means the default folder. *temp_dir is set only once the folder is known to
// exist and to be writable.
Status PrepareTempDir(const std::string& requested, std::string* temp_dir) {
  const std::string dir = NormalizeHostPath(requested.empty() ? DefaultTempDir() : requested);
  std::error_code ec;
  // The error is not judged here: the stat below decides whether there is a folder, and ec only
  // adds the reason to the message.
  fs::create_directories(dir, ec);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status::IOError("The temporary folder " + dir + " cannot be created" +
                           (ec ? ": " + ec.message() : std::string()));
  }
  // Making a file in a folder takes both the write and the search permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return Status::AccessDenied("The temporary folder " + dir + " is not writable");
  }
  *temp_dir = dir;
  return Status::OK();
}

// The profile's temp/ folder holds what lies in the machine's temporary
// folder before the program starts (logs other programs leave there). It is
// copied into the temporary host folder when the machine opens: a copy
// there bears the profile file's date, the time the file has on the
// machine, and is writable like any file there. A file already there with
// the profile's bytes only takes that date; one with other bytes and a later
// time was written on the machine and is left as it is, so the console
// processes that open the same machine while a run reads or writes these
// files never rewrite them; any other is copied over.
Status SeedTempDir(const std::string& profile_dir, const std::string& temp_dir,
                   const ProfileFileDates* dates) {
  const fs::path seed = fs::path(profile_dir) / "temp";
  std::error_code ec;
  // The temp folder is optional: a profile without one seeds nothing and is no error.
  if (!fs::is_directory(seed, ec)) return Status::OK();
  // The iterator gives a folder before its contents, so the target folder exists by the time its
  // files are copied. An error in ec ends the loop and is reported behind it.
  for (fs::recursive_directory_iterator it(seed, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = fs::path(temp_dir) / fs::relative(it->path(), seed, ec);
    if (ec) break;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    struct stat source_stat, target_stat;
    if (::stat(it->path().c_str(), &source_stat) != 0) continue;
    // The host file's own time is the fallback; a date the profile states for the file takes
    // precedence.
    timespec date = source_stat.st_mtim;
    if (FileTime t; dates != nullptr && dates->DateOf(it->path().string(), &t)) {
      date = FileTimeToHostTime(t);
    }
    const timespec times[2] = {date, date};
    if (::stat(target.c_str(), &target_stat) == 0) {
      const timespec& has = target_stat.st_mtim;
      std::string mine, theirs;
      // Sizes are compared first, so the two files are read only when they could be equal.
      if (target_stat.st_size == source_stat.st_size && ReadHostFile(it->path().string(), &mine) &&
          ReadHostFile(target.string(), &theirs) && mine == theirs) {
        // Touches the file only if its time differs, so opening the machine again changes nothing.
        if (has.tv_sec != date.tv_sec || has.tv_nsec != date.tv_nsec) {
          ::utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
        continue;
      }
      // Reached only when the bytes differ. With a profile date of 10:00, a target of 10:05 was
      // written on the machine and stays, while one of 10:00 or 9:55 is replaced.
      if (has.tv_sec > date.tv_sec || (has.tv_sec == date.tv_sec && has.tv_nsec > date.tv_nsec)) {
        continue;
      }
    }
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    // The copy takes over the permission bits of the profile's file, so one that is read-only
    // there would be read-only here too. The date is set last, because the copying itself gives
    // the target the current time.
    if (!ec) fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec) break;
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  }
  if (ec) {
    return Status::IOError("The temporary folder " + temp_dir + " cannot take the files of " +
                           seed.string() + ": " + ec.message());
  }
  return Status::OK();
}

// "HKEY_LOCAL_MACHINE\SOFTWARE\X" or "HKLM\SOFTWARE\X" -> root and path.
bool SplitRegistryPath(const std::string& full, RegRoot* root, std::string* path) {
  struct Short {
    const char* name;
    RegRoot root;
  };
  static constexpr Short kShort[] = {{"HKCR", RegRoot::kClassesRoot},
                                     {"HKCU", RegRoot::kCurrentUser},
                                     {"HKLM", RegRoot::kLocalMachine},
                                     {"HKU", RegRoot::kUsers},
                                     {"HKCC", RegRoot::kCurrentConfig}};
  // "HKLM\SOFTWARE\X" splits into "HKLM" and "SOFTWARE\X". Without a backslash the whole text is
  // the head and the path is empty, meaning the root key itself. *path is written even when the
  // root turns out to be unknown.
  const size_t slash = full.find('\\');
  const std::string head = full.substr(0, slash);
  *path = slash == std::string::npos ? "" : full.substr(slash + 1);
  // Walks the roots by their numeric value from 0 to kDynData, so a root numbered above kDynData
  // would not be recognised by its long name.
  for (int i = 0; i <= static_cast<int>(RegRoot::kDynData); ++i) {
    const RegRoot r = static_cast<RegRoot>(i);
    if (SameNameNoCase(head, RegRootName(r))) {
      *root = r;
      return true;
    }
  }
  for (const Short& s : kShort) {
    if (SameNameNoCase(head, s.name)) {
      *root = s.root;
      return true;
    }
  }
  return false;
}

Status LoadRegistry(const std::string& profile_dir, const IniDocument& ini,
                    const std::string& ini_path, unsigned ansi, MemoryRegistry* registry) {
  // The registry folder is optional, and the [RegistryAccess] entries are applied with or without
  // it.
  const fs::path folder = fs::path(profile_dir) / "registry";
  std::error_code ec;
  if (fs::is_directory(folder, ec)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
      const std::string ext = AsciiLower(e.path().extension().string());
      if (ext == ".reg" && e.is_regular_file(ec)) files.push_back(e.path());
    }
    if (ec) return Status::IOError(folder.string() + ": " + ec.message());
    // The order in which a folder lists its files is unspecified. Sorting makes the load order the
    // same on every host, so 10-base.reg is loaded before 20-user.reg.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::string bytes;
      if (!ReadHostFile(file.string(), &bytes)) {
        return Status::IOError(file.string() + ": cannot be read");
      }
      Status s = registry->Load(bytes, file.string(), ansi);
      // Whatever code the loader gives, the caller sees Corruption; only the message is kept.
      if (!s.ok()) return Status::Corruption(s.message());
    }
  }
  for (const auto& [key, value] : ini.Entries("RegistryAccess")) {
    RegRoot root;
    std::string path;
    if (!SplitRegistryPath(key, &root, &path)) {
      return Status::InvalidArgument(IniPlace(ini, ini_path, "RegistryAccess", key) +
                                     ": [RegistryAccess] " + key + ": unknown root key");
    }
    bool on = false;
    // Both the word Administrator and a true switch restrict the key; any other value leaves its
    // access as it is.
    if (SameNameNoCase(value, "Administrator") || (ParseIniBool(value, &on) && on)) {
      registry->RequireAdministrator(root, path);
    }
  }
  return Status::OK();
}

}  // namespace

SimulatedMachine::~SimulatedMachine() = default;

// What the layout step hands to MakePorts. It lives only during Open, and MakePorts moves
// files_config, materials and network out of it, so those must not be read afterwards.
struct SimulatedMachine::Layout {
  IniDocument ini;       // of a profile
  std::string ini_path;  // of a profile
  SystemFacts facts;
  NetworkFacts network;
  MaterialsServerAnswer materials;
  // Stays null for the host machine, whose files then bear the host's dates.
  std::shared_ptr<const ProfileFileDates> file_dates;
  FilesConfig files_config;
};

namespace {

// Host paths outside every drive are reached through a drive of the host's
// root, as Wine's Z: does (the profile stays read-only through it too): the
// last free letter from Z down to D, unless config has such a drive.
void AddHostRootDrive(PathMapConfig* config) {
  const bool has_root_drive = std::any_of(config->drives.begin(), config->drives.end(),
                                          [](const auto& d) { return d.host_root == "/"; });
  if (!has_root_drive) {
    // With Z and Y taken the root gets X. Letters are compared in upper case, so config must hold
    // them that way. If all from Z to D are taken, no drive is added.
    for (char letter = 'Z'; letter >= 'D'; --letter) {
      if (std::none_of(config->drives.begin(), config->drives.end(),
                       [&](const auto& d) { return d.letter == letter; })) {
        config->drives.push_back({letter, "/"});
        break;
      }
    }
  }
}

// The machine's folders as the files port and the system facts know them.
void TakeFolders(const Folders& folders, const IniDocument* ini, const PathMap& paths,
                 SystemFacts* facts, FilesConfig* files_config) {
  // The computer and user names must already be in *facts and paths must be built, as the
  // environment made at the end takes its names and TEMP from them.
  facts->windows_directory = folders.Get("Windows");
  facts->system_directory = folders.Get("System");
  facts->program_path = folders.Get("Program");
  for (const MachineFolderRow& row : MachineFolderRows()) {
    // A negative csidl marks a folder that has no shell number; it is known by its key only.
    if (row.csidl >= 0) files_config->special_folders.emplace_back(row.csidl, folders.Get(row.key));
  }
  files_config->environment = MakeEnvironment(ini, *facts, folders, paths.temp_windows());
}

}  // namespace

// The host machine: the host's own facts and drives, its temporary folder
// named through the root drive, the program where it runs from.
Status SimulatedMachine::LayOutHost(const MachineOptions& options, Layout* layout) {
  SystemFacts& facts = layout->facts;
  facts = SimulatedSystem::HostFacts();
  layout->network.host = true;
  if (Status s = PrepareTempDir(options.temp_dir, &temp_dir_); !s.ok()) return s;

  PathMapConfig config;
  config.computer_name = facts.computer_name;
  AddHostRootDrive(&config);
  Folders folders(nullptr, facts.user_name, facts.is_64bit);
  // The folder's Windows name is needed to build the final map, yet only a map can give it. A
  // throwaway map that knows just the drives breaks the circle: /tmp/x is named through the root
  // drive, as Z:\tmp\x, and that name then goes into config.
  const std::string temp = PathMap(config).HostToWindows(temp_dir_);
  folders.Set("Temp", temp);
  config.temp_windows = temp;
  config.temp_host = temp_dir_;
  paths_ = std::make_unique<PathMap>(config);

  FilesConfig& files_config = layout->files_config;
  TakeFolders(folders, nullptr, *paths_, &facts, &files_config);
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Must follow TakeFolders, which sets program_path from the folder table; that value stays if
  // the link to the running program cannot be read.
  if (!ec) facts.program_path = paths_->HostToWindows(self.string());
  files_config.current_directory = paths_->HostToWindows(fs::current_path(ec).string());
  files_config.drives = HostDrives(config.drives);
  return Status::OK();
}

// A machine profile: machine.ini's facts, drives, shares and folders, its
// temp/ folder seeded into the temporary host folder.
Status SimulatedMachine::LayOutProfile(const MachineOptions& options, Layout* layout) {
  IniDocument& ini = layout->ini;
  std::string& ini_path = layout->ini_path;
  SystemFacts& facts = layout->facts;
  profile_dir_ = NormalizeHostPath(options.profile_dir);
  struct stat st;
  if (::stat(profile_dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status::NotFound("The machine profile folder " + profile_dir_ + " does not exist",
                            win_error::kPathNotFound);
  }
  ini_path = profile_dir_ + "/machine.ini";
  std::string text;
  if (::stat(ini_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !ReadHostFile(ini_path, &text)) {
    return Status::NotFound("The machine profile " + profile_dir_ + " holds no machine.ini (" +
                            ini_path + ")");
  }
  if (Status s = ParseMachineIni(text, ini_path, &ini); !s.ok()) return s;
  if (Status s = FactsFromIni(ini, ini_path, &facts); !s.ok()) return s;
  // Runs after FactsFromIni, which resets the facts this call adds to.
  if (Status s = HardwareFromIni(ini, ini_path, &facts, &layout->network); !s.ok()) return s;
  if (Status s = MaterialsServerAnswerFromIni(ini, ini_path, &layout->materials); !s.ok()) {
    return s;
  }
  // Takes the time zone offset, so the facts must have been read by now.
  if (Status s = ProfileFileDates::FromIni(ini, ini_path, profile_dir_, facts.utc_offset_minutes,
                                           &layout->file_dates);
      !s.ok()) {
    return s;
  }
  if (Status s = PrepareTempDir(options.temp_dir, &temp_dir_); !s.ok()) return s;
  // Checked before the seeding, which would otherwise write into the very profile it reads and
  // which is to stay read-only.
  if (HostPathWithin(temp_dir_, profile_dir_)) {
    return Status::InvalidArgument("The temporary folder " + temp_dir_ +
                                   " lies inside the machine profile " + profile_dir_);
  }
  if (Status s = SeedTempDir(profile_dir_, temp_dir_, layout->file_dates.get()); !s.ok()) {
    return s;
  }

  // Drives, shares and the temporary folder's mapping.
  PathMapConfig config;
  config.computer_name = facts.computer_name;
  Folders folders(&ini, facts.user_name, facts.is_64bit);
  for (const auto& [key, value] : ini.Entries("Drives")) {
    // Only single letters name drives; other keys and empty values are skipped. The casts are
    // needed because isalpha and toupper are undefined for negative char values.
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
    if (value.empty()) continue;
    // A relative root lies inside the profile: "D = disks/d" means disks/d under the profile
    // folder. An absolute one is used as given.
    const std::string root = value[0] == '/' ? value : profile_dir_ + "/" + value;
    config.drives.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))),
                             NormalizeHostPath(root)});
  }
  if (config.drives.empty()) config.drives.push_back({'C', profile_dir_ + "/drives/C"});
  config.shares = ini.Entries("Shares");
  config.temp_windows = folders.Get("Temp");
  config.temp_host = temp_dir_;
  // The rule that keeps the profile read-only by whichever drive it is reached, the added root
  // drive included.
  config.read_only_roots.push_back(profile_dir_);
  // The disk queries see the profile's own drives, not a host root drive
  // added for the front ends.
  const std::vector<PathMapConfig::Drive> machine_drives = config.drives;
  AddHostRootDrive(&config);
  paths_ = std::make_unique<PathMap>(config);

  FilesConfig& files_config = layout->files_config;
  files_config.file_dates = layout->file_dates;
  TakeFolders(folders, &ini, *paths_, &facts, &files_config);
  // The program starts in its own folder when the machine has it, else in
  // the temporary folder.
  std::string start = facts.program_path.substr(0, facts.program_path.find_last_of('\\'));
  // The program's path loses its last component: "C:\App\app.exe" gives "C:\App". It is mapped
  // with an empty current folder, since none exists yet.
  MappedPath mapped;
  if (!paths_->Map(start, "", &mapped).ok() || !fs::is_directory(mapped.host)) {
    start = paths_->temp_windows();
  }
  files_config.current_directory = start;
  return DrivesFromIni(ini, ini_path, machine_drives, &files_config.drives);
}

// The order follows the dependencies: the files port needs the path map and the locks, the profile
// and process ports need the files port, and the materials server needs the registry. The Platform
// comes last, as it takes them all.
Status SimulatedMachine::MakePorts(const MachineOptions& options, Layout* layout) {
  const SystemFacts& facts = layout->facts;
  locks_ = std::make_unique<FileLocks>();
  files_ = std::make_unique<SimulatedFiles>(*paths_, *locks_, std::move(layout->files_config));

  MemoryRegistry::Options registry_options;
  registry_options.is_64bit = facts.is_64bit;
  registry_options.administrator = facts.administrator;
  registry_ = std::make_unique<MemoryRegistry>(registry_options);
  // An empty profile_dir_ marks the host machine, which has no registry files and no locks to
  // load.
  if (!profile_dir_.empty()) {
    const IniDocument& ini = layout->ini;
    if (Status s = LoadRegistry(profile_dir_, ini, layout->ini_path, facts.ansi_code_page,
                                registry_.get());
        !s.ok()) {
      return s;
    }
    for (const auto& [path, value] : ini.Entries("Locks")) {
      if (!MachineIniBool(ini, "Locks", path, true)) continue;
      MappedPath locked;
      if (Status s = paths_->Map(path, "", &locked); !s.ok()) {
        return Status::InvalidArgument(IniPlace(ini, layout->ini_path, "Locks", path) +
                                       ": [Locks] " + path + ": " + s.message());
      }
      // The lease is kept with the machine, so the file counts as in use by another program for as
      // long as the machine exists.
      profile_locks_.push_back(locks_->HoldForeign(locked.host));
    }
  }

  codepages_ = std::make_unique<IcuCodePages>(facts.ansi_code_page, facts.oem_code_page);
  text_ = std::make_unique<IcuText>();
  profile_ = std::make_unique<SimulatedProfile>(*files_, *codepages_);
  PosixProcesses::Launch launch;
  launch.shell_path = options.shell_path;
  // Without a given path the shell is expected beside the running program. If that program's link
  // cannot be read, the path stays empty.
  if (launch.shell_path.empty()) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) launch.shell_path = (self.parent_path() / "kvinta-shell").string();
  }
  // The resolved folders are passed, not the options' text, so a console process that opens the
  // same machine gets the same temporary folder even when it was chosen by default.
  launch.profile_dir = profile_dir_;
  launch.temp_dir = temp_dir_;
  launch.files = files_.get();
  processes_ = std::make_unique<PosixProcesses>(launch);
  std::shared_ptr<const ComPlusModel> complus;
  if (Status s = LoadComPlusModel(profile_dir_, &complus); !s.ok()) return s;
  complus_ = std::make_unique<SimulatedComPlus>(std::move(complus), facts.administrator);
  materials_server_ =
      std::make_unique<SimulatedMaterialsServer>(*registry_, std::move(layout->materials));
  network_ = std::make_unique<SimulatedNetwork>(std::move(layout->network));
  system_ = std::make_unique<SimulatedSystem>(facts);
  // The ports are bound by position, so this order must match the members of Platform.
  platform_ = std::unique_ptr<Platform>(new Platform{*files_, *registry_, *processes_, *system_,
                                                     *codepages_, *text_, *profile_, *network_,
                                                     *complus_, *materials_server_});
  return Status::OK();
}

// *machine is set only when every step has succeeded. On failure the partly built machine is
// destroyed here, with the ports and leases it already had.
Status SimulatedMachine::Open(const MachineOptions& options,
                              std::unique_ptr<SimulatedMachine>* machine) {
  std::unique_ptr<SimulatedMachine> m(new SimulatedMachine());
  Layout layout;
  const Status laid_out = options.profile_dir.empty() ? m->LayOutHost(options, &layout)
                                                      : m->LayOutProfile(options, &layout);
  if (!laid_out.ok()) return laid_out;
  if (Status s = m->MakePorts(options, &layout); !s.ok()) return s;
  *machine = std::move(m);
  return Status::OK();
}

// Relative paths are resolved against the program's current folder, unlike those in [Locks]. A
// path that cannot be mapped gives a default lease instead of an error, and whether the file
// exists is not checked here.
FileLocks::Lease SimulatedMachine::HoldOpen(const std::string& windows_path) {
  MappedPath mapped;
  if (!files_->Map(windows_path, &mapped).ok()) return FileLocks::Lease();
  return locks_->HoldForeign(mapped.host);
}

// Offers the machine through the general Machine interface, so callers need not know the simulated
// type. *machine is left alone on failure.
Status OpenMachine(const MachineOptions& options, std::unique_ptr<Machine>* machine) {
  std::unique_ptr<SimulatedMachine> m;
  if (Status s = SimulatedMachine::Open(options, &m); !s.ok()) return s;
  *machine = std::move(m);
  return Status::OK();
}

}  // namespace kv
