// Fuzzes the whole way a result is opened: the cabinet's directory read and
// its declared sizes checked, every member extracted into a slot under its
// safe name, and each extracted file loaded as the catalogue's document,
// console output and table panes load it, within a small view limit. No
// crash, no hang, nothing written outside the slot, never more written than
// the checked directory declares, and memory bounded (-rss_limit_mb).

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/cabinet_names.h"
#include "platform/posix/cabinet_reader.h"
#include "platform/simulated/simulated_machine.h"
#include "resultfile/cabinet_directory.h"
#include "viewer/catalogue.h"
#include "viewer/slot_pane.h"

namespace {

// What the check allows here: small, so that a bomb is refused quickly.
constexpr uint64_t kMaxMember = uint64_t{8} << 20;
constexpr uint64_t kFreeSpace = (uint64_t{32} << 20) + kv::kFreeSpaceMargin;
constexpr uint64_t kViewLimit = uint64_t{1} << 20;

void RemoveTree(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

// The bytes of every file below path.
uint64_t TreeBytes(const std::string& path) {
  uint64_t total = 0;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      if (lstat(child.c_str(), &st) != 0) continue;
      total += S_ISDIR(st.st_mode) ? TreeBytes(child) : static_cast<uint64_t>(st.st_size);
    }
    closedir(d);
  }
  return total;
}

struct Host {
  Host() {
    char root_template[] = "/tmp/kvfuzz-open-XXXXXX";
    if (mkdtemp(root_template) == nullptr) __builtin_trap();
    root = root_template;
    mkdir((root + "/temp").c_str(), 0755);
    kv::MachineOptions options;
    options.temp_dir = root + "/temp";
    if (!kv::SimulatedMachine::Open(options, &machine).ok()) __builtin_trap();
  }
  std::string root;
  std::unique_ptr<kv::SimulatedMachine> machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host host;
  kv::Platform& platform = host.machine->platform();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string work = host.root + "/work";
  const std::string cab = work + "/input.kv";
  const std::string slot = work + "/slot";
  RemoveTree(work);
  mkdir(work.c_str(), 0755);
  mkdir(slot.c_str(), 0755);

  // The directory, read before anything is unpacked.
  kv::CabinetDirectory directory;
  const kv::ReadAt read_at = [&bytes](uint64_t offset, size_t n, std::string* out) {
    *out = offset < bytes.size() ? bytes.substr(offset, n) : "";
    return true;
  };
  // A file without a readable directory declares nothing: the expander
  // must then write nothing either.
  if (!kv::ReadCabinetDirectory(read_at, platform.codepages, 1251, &directory).empty()) {
    directory = {};
  }
  if (!kv::CheckDeclaredSizes(directory, {kMaxMember, kFreeSpace}, "input.kv").empty()) return 0;
  uint64_t declared = 0;
  for (const kv::DeclaredMember& member : directory.members) declared += member.size;

  if (FILE* f = std::fopen(cab.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // Extraction into the slot, as the expander does it.
  std::unique_ptr<kv::CabinetReader> reader;
  std::vector<std::string> extracted;
  if (kv::CabinetReader::Open(cab, platform.codepages, &reader).ok()) {
    for (size_t i = 0; i < reader->members().size() && i < 64; ++i) {
      std::string safe, note;
      if (!kv::SafeMemberPath(reader->members()[i].name, &safe, &note)) continue;
      std::string target = slot;
      size_t start = 0;
      for (size_t pos; (pos = safe.find('\\', start)) != std::string::npos; start = pos + 1) {
        target += "/" + safe.substr(start, pos - start);
        mkdir(target.c_str(), 0755);
      }
      target += "/" + safe.substr(start);
      if (reader->Extract(i, target).ok() && safe.find('\\') == std::string::npos) {
        extracted.push_back(safe);
      }
    }
  }
  // The expander never writes more than the checked directory declares.
  if (TreeBytes(slot) > declared) __builtin_trap();

  // The panes load what the catalogue's nodes would, within the limit.
  kv::SlotPane pane(platform, kv::kSlot1Folder);
  pane.SetFolder(platform.files.HostToWindows(slot));
  pane.SetViewLimit(kViewLimit);
  for (const std::string& name : extracted) {
    pane.ShowDocument(name);
    pane.ShowTableFile(name);
    (void)pane.ShownLines();
  }
  for (const kv::CatalogueNode& node : kv::CatalogueNodes()) {
    if (node.file == nullptr || *node.file == '\0' || !pane.FindFile(node.file)) continue;
    if (node.kind == kv::NodeKind::kTable) {
      pane.ShowTableFile(node.file);
    } else if (node.kind == kv::NodeKind::kConsole) {
      pane.ShowConsoleOutput(node.file, true);
    } else {
      pane.ShowDocument(node.file);
    }
  }

  // Nothing may appear beside the slot and the input.
  if (DIR* d = opendir(work.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "input.kv" && name != "slot") __builtin_trap();
    }
    closedir(d);
  }
  RemoveTree(work);
  return 0;
}
