// kvinta-cli open [--machine DIR] [--temp DIR] [--slot 1|2] [--force]
// FILE.kv: opens a result file (a host path) into slot 1 (the workspace) or
// slot 2, as "Загрузить информацию" does, waiting for the expander to end
// instead of pausing. Prints the slot's host folder.
//
// A file that cannot be opened (missing, unreadable, not a complete
// cabinet) leaves the slot as it was. Opening into slot 1 replaces the
// workspace; when that holds a collected result no packing has taken, the
// command asks first on a terminal and needs --force otherwise.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "app/workspace.h"
#include "cli/command.h"
#include "cli/host_path.h"
#include "cli/result_cache.h"
#include "cli/session.h"
#include "platform/console.h"
#include "resultfile/result_file.h"

namespace kv::cli {
namespace {

namespace fs = std::filesystem;

struct OpenArgs {
  MachineArgs machine;
  int slot = 1;
  bool force = false;
  std::string file;
};

// Makecab's report of the last packing; the result files written after it
// have not been packed.
constexpr char kPackingReport[] = "Archive.TXT";
constexpr char kExpanderListing[] = "Kvinta_ex.txt";

// Whether the workspace holds what a collection run wrote and no packing
// has taken since: result files, no expander listing (an opened result can
// be opened again from its file), none newer than the last packing.
bool HoldsUnpackedRun(Files& files, const std::string& workspace) {
  std::vector<DirEntry> entries;
  if (!files.ListDirectory(workspace, &entries).ok()) return false;
  const DirEntry* report = nullptr;
  int64_t newest = 0;
  bool results = false;
  for (const DirEntry& entry : entries) {
    if (entry.is_directory()) continue;
    if (entry.name == kExpanderListing) return false;
    if (entry.name == kPackingReport) {
      report = &entry;
      continue;
    }
    if (std::find(kNotPackedNames.begin(), kNotPackedNames.end(), entry.name) !=
        kNotPackedNames.end())
      continue;
    results = true;
    newest = std::max(newest, entry.last_write.ticks);
  }
  return results && (report == nullptr || newest > report->last_write.ticks);
}

// Asks on the terminal whether to replace the workspace; in a script the
// answer is --force.
bool MayReplaceWorkspace(const std::string& workspace, const OpenArgs& args) {
  if (args.force) return true;
  const std::string what =
      "the workspace " + workspace + " holds a collected result that was not packed";
  if (!StandardInputIsTerminal() || !StandardErrorIsTerminal()) {
    std::cerr << "kvinta-cli: " << what
              << "; pack it first (kvinta-cli pack DIR/) or give --force to "
              << "replace it\n";
    return false;
  }
  std::cerr << "kvinta-cli: " << what << ". Replace it with " << args.file << "? [y/N] "
            << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "д" || answer == "Д" ||
      answer == "да") {
    return true;
  }
  std::cerr << "kvinta-cli: nothing was opened\n";
  return false;
}

int RunOpen(const OpenArgs& args) {
  auto session = OpenSession(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  if (std::string why; !CheckResultFile(args.file, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  if (args.slot == 1) {
    Files& files = session->platform().files;
    const std::string workspace = SlotPath(files, kWorkspaceSlot);
    if (HoldsUnpackedRun(files, workspace) &&
        !MayReplaceWorkspace(files.WindowsToHost(workspace), args)) {
      return kExitFailure;
    }
  }
  const int status = OpenIntoSlot(*session, args.file, args.slot);
  // The log of an opening that failed would end in its "loaded" line.
  if (status == kExitOk) session->PrintNewLogLines(std::cerr);
  if (status == kExitOk) {
    Files& files = session->platform().files;
    std::cout << files.WindowsToHost(SlotPath(files, args.slot == 2 ? kSecondSlot : kWorkspaceSlot))
              << '\n';
  }
  return status;
}

}  // namespace

int OpenIntoSlot(Session& session, const std::string& host_file, int slot) {
  Files& files = session.platform().files;
  if (std::string why; !CheckResultFile(host_file, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  // The expander is given a path it can quote. A name it cannot (one with a
  // double quote) or a file outside the machine's folders is opened from a
  // copy in the cache folder, under the same name with the quotes replaced.
  std::string source = files.HostToWindows(host_file);
  fs::path copy;
  std::error_code ec;
  if (source.empty() || ExpandCommand(source, "").empty()) {
    std::string name = HostPathText(HostPath(host_file).filename());
    std::replace(name.begin(), name.end(), '"', '\'');
    copy = HostPath(ResultCache(session.platform()).root()) /
           ("open-" + std::to_string(std::random_device()())) / HostPath(name);
    fs::create_directories(copy.parent_path(), ec);
    fs::copy_file(HostPath(host_file), copy, ec);
    source = files.HostToWindows(HostPathText(copy));
  }
  const std::string slot_name = slot == 2 ? kSecondSlot : kWorkspaceSlot;
  OpenResultFile(session.ctx(), slot_name, source, nullptr, CommandWait::kProcessExit);
  if (!copy.empty()) fs::remove_all(copy.parent_path(), ec);
  // The expander's listing stays in the slot; a slot holding nothing else
  // means the file could not be opened.
  const std::string slot_dir = SlotPath(files, slot_name);
  std::vector<DirEntry> entries;
  (void)files.ListDirectory(slot_dir, &entries);
  int opened = 0;
  for (const DirEntry& e : entries) {
    if (!e.is_directory() && e.name != kExpanderListing) ++opened;
  }
  if (opened == 0) {
    // The expander's last words say why.
    std::string listing;
    (void)files.ReadFileBytes(slot_dir + "\\" + kExpanderListing, &listing);
    listing =
        session.platform().codepages.ToUtf8(listing, session.platform().codepages.OemCodePage());
    std::string said;
    for (size_t at = 0; at < listing.size();) {
      size_t end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      std::string line = listing.substr(at, end - at);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) said = line;
      at = end + 1;
    }
    std::cerr << "kvinta-cli: no file could be opened from " << host_file
              << (said.empty() ? "" : " (" + said + ")") << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

CommandRunner DefineOpenCommand(CLI::App& sub) {
  auto args = std::make_shared<OpenArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_option("--slot", args->slot, "Slot to open into: 1 (the workspace) or 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_flag("--force", args->force,
               "Replace a workspace that holds a collected result not yet packed without asking");
  sub.add_option("FILE", args->file, "The .kv file to open (a host path)")->required();
  return [args] { return RunOpen(*args); };
}

}  // namespace kv::cli
