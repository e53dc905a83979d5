/*
 * Turns ordinary host folders into a simulated Windows machine for a test. Settings gather in
 * memory as ordered sections, while registry texts, files and folders go to disk at once, into a
 * profile folder or a separate one standing for the machine's Temp. Prepare() writes the gathered
 * settings out as machine.ini, and Open() does that first and then opens the machine. File() and
 * Folder() find their place through HostPath(), which reads the Drives and Folders settings, so a
 * test that changes those must do it before adding files.
 */
#include "tests/support/test_machine.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// The sizes are compared first because std::equal reads b as far as a is long. The unsigned char
// parameters keep UTF-8 bytes above 127 within the range tolower accepts.
bool SameAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Splits a Windows path into its components (either separator).
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    // Empty components are dropped, so leading, doubled and trailing separators do not count:
    // "C:\Temp\" gives "C:" and "Temp".
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Makes every folder under root writable again so it can be removed.
void MakeWritable(const std::string& root) {
  std::error_code ec;
  // The root comes first because a folder that cannot be read cannot be listed. In the loop each
  // folder likewise gets its permissions before increment() descends into it.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/kvtest-XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overloads do not throw on file system errors, which would end the program from
  // a destructor. Permissions come back first because entries of a read-only folder cannot be
  // removed.
  std::error_code ec;
  MakeWritable(path_);
  fs::remove_all(path_, ec);
}

// The qualified name is needed: inside the class, ShellPath means the member that sets the path.
// The defaults go through Set(), so a test replaces one by setting the same key again.
MachineBuilder::MachineBuilder() : shell_path_(kvtest::ShellPath()) {
  Set("Machine", "ComputerName", "WS-TEST");
  Set("Machine", "UserName", "user");
  Set("Machine", "Administrator", "1");
  Set("Machine", "Is64Bit", "1");
  Set("Machine", "AnsiCodePage", "1251");
  Set("Machine", "OemCodePage", "866");
  Set("Machine", "ShortDateFormat", "dd.MM.yyyy");
  Set("Machine", "LongTimeFormat", "H:mm:ss");
  Set("Machine", "TimeZone", "180");
  Set("Drives", "C", "drives/C");
  Set("Folders", "Temp", "C:\\Users\\user\\AppData\\Local\\Temp");
}

MachineBuilder& MachineBuilder::Set(const std::string& section, const std::string& key,
                                    const std::string& value) {
  auto sec = std::find_if(ini_.begin(), ini_.end(),
                          [&](const auto& s) { return SameAscii(s.first, section); });
  if (sec == ini_.end()) {
    ini_.emplace_back(section, Entries{});
    // emplace_back may move the sections, so the iterator is taken anew.
    sec = ini_.end() - 1;
  }
  auto entry = std::find_if(sec->second.begin(), sec->second.end(),
                            [&](const auto& e) { return SameAscii(e.first, key); });
  if (entry == sec->second.end()) {
    sec->second.emplace_back(key, value);
  } else {
    entry->second = value;
  }
  return *this;
}

// A missing key and an empty value both give "", which HostPath() takes as a drive not mapped yet.
std::string MachineBuilder::Get(const std::string& section, const std::string& key) const {
  for (const auto& [name, entries] : ini_) {
    if (!SameAscii(name, section)) continue;
    for (const auto& [k, v] : entries) {
      if (SameAscii(k, key)) return v;
    }
  }
  return "";
}

MachineBuilder& MachineBuilder::Registry(const std::string& reg_text_utf8) {
  char name[32];
  // The counter rises before use and is padded with zeros, giving 001.reg, 002.reg and so on, so
  // that up to 999 files sort by name in the order they were added.
  std::snprintf(name, sizeof(name), "%03d.reg", ++reg_files_);
  WriteHostFile(profile_.path() + "/registry/" + name, reg_text_utf8);
  return *this;
}

std::string MachineBuilder::HostPath(const std::string& windows_path) {
  std::vector<std::string> parts = Components(windows_path);
  if (parts.empty() || parts[0].size() != 2 || parts[0][1] != ':') {
    ADD_FAILURE() << "not an absolute Windows path: " << windows_path;
    // The path handed back is still a usable one inside the temporary folder, so the caller can go
    // on after the failure is recorded.
    return temp_.path() + "/invalid";
  }
  // Whole components are compared, ignoring case, so a sibling such as ...\Local\Temp2 is not
  // taken for the temporary folder. With the default Temp of six components,
  // ...\Local\Temp\KV_Temp\a.txt becomes KV_Temp/a.txt under temp_.
  const std::vector<std::string> temp = Components(Get("Folders", "Temp"));
  bool in_temp = parts.size() >= temp.size() && !temp.empty();
  for (size_t i = 0; in_temp && i < temp.size(); ++i) in_temp = SameAscii(parts[i], temp[i]);
  std::string host;
  size_t first;
  if (in_temp) {
    host = temp_.path();
    first = temp.size();
  } else {
    const std::string letter(1, static_cast<char>(std::toupper(parts[0][0])));
    std::string root = Get("Drives", letter);
    // A drive used for the first time is mapped here, so d:\Data\a.txt lands in
    // drives/D/Data/a.txt of the profile. The new mapping reaches machine.ini at the next
    // Prepare().
    if (root.empty()) {
      root = "drives/" + letter;
      Set("Drives", letter, root);
    }
    // A root that starts with a slash is a host path of its own; others are relative to the
    // profile.
    host = root[0] == '/' ? root : profile_.path() + "/" + root;
    first = 1;
  }
  for (size_t i = first; i < parts.size(); ++i) host += "/" + parts[i];
  return host;
}

MachineBuilder& MachineBuilder::File(const std::string& windows_path, const std::string& bytes) {
  WriteHostFile(HostPath(windows_path), bytes);
  return *this;
}

MachineBuilder& MachineBuilder::Folder(const std::string& windows_path) {
  std::error_code ec;
  fs::create_directories(HostPath(windows_path), ec);
  if (ec) ADD_FAILURE() << "cannot create " << windows_path << ": " << ec.message();
  return *this;
}

MachineBuilder& MachineBuilder::ShellPath(const std::string& shell_path) {
  shell_path_ = shell_path;
  return *this;
}

kv::MachineOptions MachineBuilder::Prepare() {
  std::string text;
  for (const auto& [section, entries] : ini_) {
    text += "[" + section + "]\r\n";
    for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
    text += "\r\n";
  }
  WriteHostFile(profile_.path() + "/machine.ini", text);
  // Every mapped drive exists, even when the test put nothing on it.
  for (const auto& [section, entries] : ini_) {
    if (!SameAscii(section, "Drives")) continue;
    for (const auto& [letter, root] : entries) {
      std::error_code ec;
      if (!root.empty())
        fs::create_directories(root[0] == '/' ? root : profile_.path() + "/" + root, ec);
    }
  }
  kv::MachineOptions options;
  options.profile_dir = profile_.path();
  options.temp_dir = temp_.path();
  options.shell_path = shell_path_;
  return options;
}

// The folders belong to the builder and go with it, so the builder must outlive the machine.
std::unique_ptr<kv::SimulatedMachine> MachineBuilder::Open() {
  std::unique_ptr<kv::SimulatedMachine> machine;
  kv::Status s = kv::SimulatedMachine::Open(Prepare(), &machine);
  if (!s.ok()) {
    ADD_FAILURE() << "cannot open the test machine: " << s.ToString();
    return nullptr;
  }
  return machine;
}

// An empty file and an unreadable one both give "", so a caller cannot tell them apart by the
// result.
std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteHostFile(const std::string& host_path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(host_path).parent_path(), ec);
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << host_path;
}

std::string ShellPath() { return std::string(KV_BINARY_DIR) + "/kvinta-shell"; }

}  // namespace kvtest
