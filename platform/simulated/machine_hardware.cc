/*
 * Fills the simulated machine's hardware, network and drive facts from its INI document, and its
 * COM+ model from a file in the profile folder. Absent hardware numbers leave the caller's values
 * standing, so defaults must be set before HardwareFromIni runs. A value that is present but
 * malformed stops the load with an InvalidArgument naming the entry, and by then the output may be
 * partly filled. The parsing helpers at the top are strict: they accept digits only, within a
 * stated limit.
 */
#include "platform/simulated/machine_hardware.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/simulated/machine_ini.h"

namespace kv {
namespace {

// Blank items vanish, so "a; ;b" gives two items and a trailing separator adds none.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, separator)) {
    item = std::string(TrimSpace(item));
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value) {
  // Checking for digits first matters because strtoull itself would accept leading blanks and a
  // sign. The largest 64-bit number has 20 digits.
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  // strtoull reports overflow only through errno and never resets it, so a leftover value would
  // look like a failure.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || v > max) return false;
  *value = v;
  return true;
}

bool ParseSigned(const std::string& text, int32_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t v = 0;
  // The sign is cut off before the digit check, so "-" alone and "--5" are refused. The limit of
  // 1000000 either way keeps the result well inside 32 bits.
  if (!ParseUnsigned(negative ? text.substr(1) : text, 1000000, &v)) return false;
  *value = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  return true;
}

// For Dpi = abc the message ends in "[Hardware] Dpi = abc is not a number from 0 to 10000", after
// the place that IniPlace gives.
Status Malformed(const IniDocument& ini, const std::string& ini_path, const std::string& section,
                 const std::string& key, const std::string& value, const std::string& expected) {
  return Status::InvalidArgument(IniPlace(ini, ini_path, section, key) + ": [" + section + "] " +
                                 key + " = " + value + " is not " + expected);
}

// GetDriveType results by name, for "L.Type".
struct DriveTypeName {
  const char* name;
  uint32_t type;
};
constexpr DriveTypeName kDriveTypeNames[] = {
    {"Unknown", drive_type::kUnknown},     {"NoRootDir", drive_type::kNoRootDir},
    {"Removable", drive_type::kRemovable}, {"Fixed", drive_type::kFixed},
    {"Remote", drive_type::kRemote},       {"CDROM", drive_type::kCdRom},
    {"RAMDisk", drive_type::kRamDisk},
};

bool ParseDriveType(const std::string& text, uint32_t* type) {
  for (const DriveTypeName& n : kDriveTypeNames) {
    if (SameNameNoCase(text, n.name)) {
      *type = n.type;
      return true;
    }
  }
  // A text that is no known name may still be the number itself, and any 32-bit value is taken,
  // listed above or not.
  uint64_t v = 0;
  if (!ParseUnsigned(text, 0xFFFFFFFFull, &v)) return false;
  *type = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

Status HardwareFromIni(const IniDocument& ini, const std::string& ini_path, SystemFacts* facts,
                       NetworkFacts* network) {
  constexpr const char* kSection = "Hardware";
  HardwareFacts& hw = facts->hardware;
  struct NumberKey {
    const char* key;
    uint64_t max;
    uint64_t* out;
  };
  // ParseUnsigned writes 64-bit values, so the narrower fields pass through locals that start with
  // the present facts. The limits in the table make the casts back lossless.
  uint64_t processors = hw.processors, load = hw.memory.memory_load, width = hw.screen_width,
           height = hw.screen_height, dpi = hw.dpi;
  const NumberKey numbers[] = {
      {"Processors", 1024, &processors},
      {"MemoryTotal", UINT64_MAX, &hw.memory.total_phys},
      {"MemoryAvailable", UINT64_MAX, &hw.memory.avail_phys},
      {"MemoryLoad", 100, &load},
      {"ScreenWidth", 100000, &width},
      {"ScreenHeight", 100000, &height},
      {"Dpi", 10000, &dpi},
  };
  for (const NumberKey& k : numbers) {
    std::string text;
    // An empty entry counts as absent here, so the earlier value stays.
    if (!ini.Get(kSection, k.key, &text) || text.empty()) continue;
    if (!ParseUnsigned(text, k.max, k.out)) {
      return Malformed(ini, ini_path, kSection, k.key, text,
                       "a number from 0 to " + std::to_string(k.max));
    }
  }
  hw.processors = static_cast<uint32_t>(processors);
  hw.memory.memory_load = static_cast<uint32_t>(load);
  hw.screen_width = static_cast<int>(width);
  hw.screen_height = static_cast<int>(height);
  hw.dpi = static_cast<int>(dpi);
  // Without a WorkArea entry the area follows the screen size just read: 1024 by 768 gives 0, 0,
  // 1024, 728.
  hw.work_area = ScreenRect{0, 0, hw.screen_width, hw.screen_height - 40};
  if (std::string text; ini.Get(kSection, "WorkArea", &text) && !text.empty()) {
    const std::vector<std::string> parts = SplitAt(text, ',');
    int32_t v[4] = {};
    // Blank items were already dropped, so "0,,800,600" has three parts and is refused.
    bool ok = parts.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = ParseSigned(parts[i], &v[i]);
    if (!ok)
      return Malformed(ini, ini_path, kSection, "WorkArea", text, "left, top, right, bottom");
    hw.work_area = ScreenRect{v[0], v[1], v[2], v[3]};
  }
  // Unlike the numbers above, a missing entry does not keep the earlier list but empties it.
  hw.display_devices = SplitAt(ini.GetOr(kSection, "DisplayDevices", ""), ';');
  hw.network = MachineIniBool(ini, kSection, "Network", hw.network);
  if (std::string text; ini.Get("Machine", "ThousandSeparator", &text)) {
    facts->thousand_separator = text;
  }

  *network = NetworkFacts();
  // The computer name must be in facts before this call, as it stands in when HostName is missing.
  network->host_name = ini.GetOr(kSection, "HostName", facts->computer_name);
  network->addresses = SplitAt(ini.GetOr(kSection, "IpAddress", ""), ';');
  if (std::string text; ini.Get(kSection, "MacAddress", &text) && !text.empty()) {
    AdapterAddress mac;
    if (!ParseAdapterAddress(text, &mac)) {
      return Malformed(ini, ini_path, kSection, "MacAddress", text,
                       "six hexadecimal pairs (00-1A-2B-3C-4D-5E)");
    }
    network->mac = mac;
  }
  return Status::OK();
}

Status DrivesFromIni(const IniDocument& ini, const std::string& ini_path,
                     const std::vector<PathMapConfig::Drive>& mapped,
                     std::vector<DriveFacts>* drives) {
  drives->clear();
  // Finds the entry for a letter or appends one. The reference is good only until the next call,
  // since appending may move the vector's elements.
  auto facts_of = [&](char letter) -> DriveFacts& {
    for (DriveFacts& d : *drives) {
      if (d.letter == letter) return d;
    }
    DriveFacts d;
    d.letter = letter;
    drives->push_back(d);
    return drives->back();
  };
  // Mapped drives come first so that each has an entry even when no facts are given; a letter
  // known only from its facts is added below.
  for (const PathMapConfig::Drive& d : mapped) facts_of(d.letter).host_root = d.host_root;
  for (const auto& [key, value] : ini.Entries("Drives")) {
    // Keys have the form "C.Type": a letter, a dot and a field name. Others in the section, such
    // as a plain "C", are passed over, and so is an unknown field.
    if (key.size() < 3 || key[1] != '.' || !std::isalpha(static_cast<unsigned char>(key[0]))) {
      continue;
    }
    // Upper case makes "c.Size" and "C.Type" describe the same drive.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    const std::string field = key.substr(2);
    if (SameNameNoCase(field, "Type")) {
      uint32_t type = 0;
      if (!ParseDriveType(value, &type)) {
        return Malformed(ini, ini_path, "Drives", key, value,
                         "a drive type (Removable, Fixed, Remote, CDROM, RAMDisk or a number)");
      }
      facts_of(letter).type = type;
    } else if (SameNameNoCase(field, "Size") || SameNameNoCase(field, "Free")) {
      uint64_t bytes = 0;
      // An empty size is an error here, not a missing value.
      if (!ParseUnsigned(value, UINT64_MAX, &bytes)) {
        return Malformed(ini, ini_path, "Drives", key, value, "a number of bytes");
      }
      DriveFacts& d = facts_of(letter);
      (SameNameNoCase(field, "Size") ? d.total : d.free) = bytes;
    } else if (SameNameNoCase(field, "FileSystem")) {
      facts_of(letter).file_system = value;
    } else if (SameNameNoCase(field, "Label")) {
      facts_of(letter).label = value;
    }
  }
  std::sort(drives->begin(), drives->end(),
            [](const DriveFacts& a, const DriveFacts& b) { return a.letter < b.letter; });
  return Status::OK();
}

std::vector<DriveFacts> HostDrives(const std::vector<PathMapConfig::Drive>& mapped) {
  std::vector<DriveFacts> drives;
  for (const PathMapConfig::Drive& m : mapped) {
    DriveFacts d;
    d.letter = m.letter;
    d.host_root = m.host_root;
    // When the host type comes back empty, the DriveFacts default stays.
    if (std::string type = HostFileSystemType(m.host_root); !type.empty()) d.file_system = type;
    drives.push_back(d);
  }
  return drives;
}

Status LoadComPlusModel(const std::string& profile_dir,
                        std::shared_ptr<const ComPlusModel>* model) {
  // The model is built apart and handed over only on success, so a failed load leaves the caller's
  // pointer as it was.
  auto m = std::make_shared<ComPlusModel>();
  if (!profile_dir.empty()) {
    const std::string path = profile_dir + "/complus.ini";
    struct stat st;
    // No profile folder or no such file is not an error: the caller then gets a default-built
    // model.
    if (::stat(path.c_str(), &st) == 0) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      // A file that exists but could not be opened has its fail state set without end of file, and
      // is reported here.
      if (!in && !in.eof()) return Status::IOError(path + ": cannot be read");
      std::string bytes = text.str();
      // Removes a UTF-8 byte order mark, which would otherwise be parsed as part of the first
      // line.
      if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
      if (Status s = ParseComPlusCatalogue(bytes, m.get()); !s.ok()) {
        return Status::InvalidArgument(profile_dir + "/" + s.message());
      }
    }
  }
  *model = std::move(m);
  return Status::OK();
}

}  // namespace kv
