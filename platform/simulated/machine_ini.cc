/*
 * Checks a profile's machine.ini line by line against tables of known sections and keys, then
 * hands the accepted text to IniDocument. ParseMachineIni finds a header's row in Sections(),
 * matches the keys that follow against that row and has CheckValue test the values that must be
 * boolean; the first line that breaks a rule ends the parse with an error. The folder table serves
 * twice, as the defaults MachineFolderRows gives out and as the key list of [Folders].
 * MachineIniBool and IniPlace work on the finished document.
 */
#include "platform/simulated/machine_ini.h"

#include <cctype>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/posix/icu_text.h"
#include "platform/simulated/path_map.h"

namespace kv {
namespace {

// A row added here also becomes an accepted [Folders] key, because FolderKeys copies the key
// column. Placeholders build on other folders: for user Ann with no overrides, {P} is C:\Users\Ann
// and Temp is C:\Users\Ann\AppData\Local\Temp.
constexpr MachineFolderRow kFolders[] = {
    {-1, "UserProfile", "C:\\Users\\{U}"},
    {-1, "Temp", "{P}\\AppData\\Local\\Temp"},
    {csidl::kWindows, "Windows", "C:\\Windows"},
    {csidl::kSystem, "System", "{W}\\system32"},
    {csidl::kDesktop, "Desktop", "{P}\\Desktop"},
    {csidl::kPersonal, "Personal", "{P}\\Documents"},
    {csidl::kAppData, "AppData", "{P}\\AppData\\Roaming"},
    {csidl::kLocalAppData, "LocalAppData", "{P}\\AppData\\Local"},
    {csidl::kCommonAppData, "CommonAppData", "C:\\ProgramData"},
    {csidl::kProgramFiles, "ProgramFiles", "{F}"},
    {csidl::kProgramFilesX86, "ProgramFilesX86", "{F}"},
    {csidl::kProgramFilesCommon, "ProgramFilesCommon", "{F}\\Common Files"},
    {csidl::kCommonDocuments, "CommonDocuments", "C:\\Users\\Public\\Documents"},
    {-1, "Program", "{F}\\Zelvant\\Kvinta\\Kvinta.exe"},
};

// What a value must be. kChecked values are parsed, and their errors
// reported, by the code that reads them (numbers, dates, drive types...).
enum class Kind { kText, kBool, kChecked, kAdministrator };

struct KeyRow {
  const char* key;
  Kind kind;
};

constexpr KeyRow kMachineKeys[] = {
    {"ComputerName", Kind::kText},       {"UserName", Kind::kText},
    {"Administrator", Kind::kBool},      {"Is64Bit", Kind::kBool},
    {"AnsiCodePage", Kind::kChecked},    {"OemCodePage", Kind::kChecked},
    {"ShortDateFormat", Kind::kText},    {"LongTimeFormat", Kind::kText},
    {"TimeZone", Kind::kChecked},        {"WindowsVersion", Kind::kChecked},
    {"DesktopComposition", Kind::kBool}, {"ThousandSeparator", Kind::kText},
};

constexpr KeyRow kHardwareKeys[] = {
    {"Processors", Kind::kChecked},
    {"MemoryTotal", Kind::kChecked},
    {"MemoryAvailable", Kind::kChecked},
    {"MemoryLoad", Kind::kChecked},
    {"ScreenWidth", Kind::kChecked},
    {"ScreenHeight", Kind::kChecked},
    {"Dpi", Kind::kChecked},
    {"WorkArea", Kind::kChecked},
    {"DisplayDevices", Kind::kText},
    {"Network", Kind::kBool},
    {"HostName", Kind::kText},
    {"IpAddress", Kind::kText},
    {"MacAddress", Kind::kChecked},
};

constexpr KeyRow kMaterialsServerKeys[] = {
    {"Status", Kind::kChecked},
    {"Error", Kind::kText},
    {"Interface", Kind::kText},
};

// [Drives]: "C" (the drive's folder) or "C.Type", "C.Size", ... (its facts).
bool IsDriveKey(std::string_view key) {
  if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0]))) return false;
  if (key.size() == 1) return true;
  // "C.Size" leaves the field "Size" and passes; "CD" has no dot in second place and "C." leaves
  // an empty field, so both are refused.
  if (key[1] != '.') return false;
  const std::string_view field = key.substr(2);
  for (const char* known : {"Type", "Size", "Free", "FileSystem", "Label"}) {
    if (SameNameNoCase(field, known)) return true;
  }
  return false;
}

// One row of Sections(). When keys is not empty it decides alone, and free_kind and key_ok are not
// consulted; a null key_ok accepts any key name.
struct SectionRow {
  const char* name;
  std::span<const KeyRow> keys;                    // empty: the keys are free-form
  Kind free_kind;                                  // the kind of a free-form key's value
  bool (*key_ok)(std::string_view key) = nullptr;  // free-form keys that must match a shape
};

// The [Folders] keys are the folder table's.
std::span<const KeyRow> FolderKeys() {
  // Built once, on the first call, and never changed after, so the span that Sections() stores in
  // its own static row stays valid.
  static const std::vector<KeyRow> keys = [] {
    std::vector<KeyRow> rows;
    for (const MachineFolderRow& f : kFolders) rows.push_back({f.key, Kind::kText});
    return rows;
  }();
  return keys;
}

std::span<const SectionRow> Sections() {
  static const SectionRow rows[] = {
      {"Machine", kMachineKeys, Kind::kText},
      {"Drives", {}, Kind::kChecked, IsDriveKey},
      {"Folders", FolderKeys(), Kind::kText},
      {"Hardware", kHardwareKeys, Kind::kText},
      {"Environment", {}, Kind::kText},              // variable names
      {"Shares", {}, Kind::kText},                   // share names
      {"RegistryAccess", {}, Kind::kAdministrator},  // registry keys
      {"Locks", {}, Kind::kBool},                    // Windows paths of files
      {"Acl", {}, Kind::kText},                      // Windows paths (cacls)
      {"MaterialsServer", kMaterialsServerKeys, Kind::kText},
      {"FileDates", {}, Kind::kChecked},  // Default and profile paths
  };
  return rows;
}

// A value as IniDocument gives it: one pair of enclosing quotes removed.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

std::string Line(const std::string& ini_path, int number) {
  return ini_path + ":" + std::to_string(number) + ": ";
}

// The where argument starts the message: place, section and key. kText and kChecked values pass
// untested. An empty value passes for every kind, and since the caller unquotes first, Is64Bit =
// "" counts as empty too.
Status CheckValue(Kind kind, std::string_view value, const std::string& where) {
  if (value.empty()) return Status::OK();
  bool b = false;
  if (kind == Kind::kBool && !ParseIniBool(value, &b)) {
    return Status::InvalidArgument(where + " = " + std::string(value) +
                                   " is not a boolean (0, 1, true, false, yes or no)");
  }
  if (kind == Kind::kAdministrator && !SameNameNoCase(value, "Administrator") &&
      !ParseIniBool(value, &b)) {
    return Status::InvalidArgument(where + " = " + std::string(value) +
                                   " is not Administrator or a boolean");
  }
  return Status::OK();
}

}  // namespace

std::span<const MachineFolderRow> MachineFolderRows() { return kFolders; }

// Returns whether the text was understood, not the boolean itself: "no" returns true with *value
// false. Other text, the empty string included, returns false and leaves *value as it was.
bool ParseIniBool(std::string_view text, bool* value) {
  for (const char* yes : {"1", "true", "yes"}) {
    if (SameNameNoCase(text, yes)) return *value = true;
  }
  for (const char* no : {"0", "false", "no"}) {
    if (SameNameNoCase(text, no)) {
      *value = false;
      return true;
    }
  }
  return false;
}

// Text that is not a boolean gives def as well. ParseMachineIni rules that out for kBool keys, but
// a [RegistryAccess] value may be the word Administrator, which comes back from here as def.
bool MachineIniBool(const IniDocument& ini, std::string_view section, std::string_view key,
                    bool def) {
  std::string text;
  bool value = def;
  if (!ini.Get(section, key, &text) || !ParseIniBool(text, &value)) return def;
  return value;
}

std::string IniPlace(const IniDocument& ini, const std::string& ini_path, std::string_view section,
                     std::string_view key) {
  const int line = ini.LineOf(section, key);
  return line > 0 ? ini_path + ":" + std::to_string(line) : ini_path;
}

// A single pass does the checking and copies the lines into normalized, which IniDocument parses
// once the last line has passed. *ini is assigned only then, so a failure leaves the caller's
// document as it was.
Status ParseMachineIni(std::string_view text, const std::string& ini_path, IniDocument* ini) {
  // With the mark left in place, a first line such as [Machine] would not begin with '[' and would
  // be refused as an unknown line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Comments starting with '#' become ';' ones for IniDocument, which reads
  // the Windows profile functions' syntax; the lines stay where they were.
  std::string normalized;
  normalized.reserve(text.size() + 16);
  struct Seen {
    std::string folded;
    int line;
  };
  std::vector<Seen> sections, keys;
  const SectionRow* section = nullptr;
  std::string section_name;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    // CR, LF and CR LF each end a line. In "a\r\nb" the CR is at 1 and the next line starts at 3,
    // so the pair counts once. For a last line without a line break, next is one past the size,
    // which leaves ending empty and stops the loop.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    size_t next = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    const std::string_view ending = text.substr(end, next - end);
    start = next;
    ++number;

    const std::string_view t = TrimBlanks(raw);
    if (!t.empty() && t.front() == '#') {
      normalized.append(";").append(raw).append(ending);
      continue;
    }
    normalized.append(raw).append(ending);
    if (t.empty() || t.front() == ';') continue;
    const std::string context = section == nullptr ? "" : "[" + section_name + "] ";
    if (t.front() == '[') {
      // A lone "[" fails here, since its last character is not ']'; past this test t has at least
      // two characters, so size() - 2 below cannot wrap. "[]" gives an empty name, which is an
      // unknown section.
      if (t.back() != ']') {
        return Status::InvalidArgument(Line(ini_path, number) + context + std::string(t) +
                                       ": unknown line (not [section], key = value or a comment)");
      }
      section_name = std::string(TrimBlanks(t.substr(1, t.size() - 2)));
      section = nullptr;
      for (const SectionRow& row : Sections()) {
        if (SameNameNoCase(section_name, row.name)) section = &row;
      }
      if (section == nullptr) {
        return Status::InvalidArgument(Line(ini_path, number) + "[" + section_name +
                                       "]: unknown section");
      }
      const std::string folded = FoldCase(section_name);
      for (const Seen& s : sections) {
        if (s.folded == folded) {
          return Status::InvalidArgument(Line(ini_path, number) + "[" + section_name +
                                         "]: section given twice (first on line " +
                                         std::to_string(s.line) + ")");
        }
      }
      sections.push_back({folded, number});
      // Duplicates are looked for within one section, and a section cannot come back later, so the
      // earlier keys are no longer needed.
      keys.clear();
      continue;
    }
    // The first '=' splits the line, so a value may contain more of them. A line without '=' and
    // one that starts with it both get an empty key and fail below.
    const size_t eq = t.find('=');
    const std::string_view key =
        eq == std::string_view::npos ? std::string_view() : TrimBlanks(t.substr(0, eq));
    if (key.empty()) {
      return Status::InvalidArgument(Line(ini_path, number) + context + std::string(t) +
                                     ": unknown line (not [section], key = value or a comment)");
    }
    if (section == nullptr) {
      return Status::InvalidArgument(Line(ini_path, number) + std::string(key) +
                                     ": key before the first section");
    }
    const std::string where = Line(ini_path, number) + context + std::string(key);
    Kind kind = section->free_kind;
    // With a fixed list the kind comes from the matching row; otherwise it stays free_kind, once
    // key_ok, if set, has passed. In [Locks] a file path is thus accepted as a key and its value
    // must be boolean.
    if (!section->keys.empty()) {
      const KeyRow* found = nullptr;
      for (const KeyRow& row : section->keys) {
        if (SameNameNoCase(key, row.key)) found = &row;
      }
      if (found == nullptr) return Status::InvalidArgument(where + ": unknown key");
      kind = found->kind;
    } else if (section->key_ok != nullptr && !section->key_ok(key)) {
      return Status::InvalidArgument(where + ": unknown key");
    }
    const std::string folded = FoldCase(key);
    for (const Seen& k : keys) {
      if (k.folded == folded) {
        return Status::InvalidArgument(where + ": key given twice (first on line " +
                                       std::to_string(k.line) + ")");
      }
    }
    keys.push_back({folded, number});
    // Trimming and unquoting first lets the check see the value as IniDocument gives it later:
    // Network = "yes" is tested as yes.
    if (Status s = CheckValue(kind, Unquote(TrimBlanks(t.substr(eq + 1))), where); !s.ok())
      return s;
  }
  *ini = IniDocument::Parse(normalized);
  return Status::OK();
}

}  // namespace kv
