// The directive file of the cabinet maker: ".Set Variable=Value" lines,
// comments after ';', and one line per file to pack (a name, quoted when it
// holds spaces, optionally followed by the name to store it under).

#ifndef KVINTA_PLATFORM_MAKECAB_DIRECTIVES_H_
#define KVINTA_PLATFORM_MAKECAB_DIRECTIVES_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kv {

struct MakecabFile {
  std::string source;  // as written (relative to the current directory, or a full path)
  std::string stored;  // the name in the cabinet: the given one, else the source's bare name
  int line = 0;
};

struct MakecabDirectives {
  // Variables set by ".Set", names folded to lower case; values unquoted.
  std::map<std::string, std::string> variables;
  std::vector<MakecabFile> files;

  // The variable's value, or def when it was not set.
  std::string Get(std::string_view name, std::string_view def) const;
  // "on", "yes", "1", "true" in any case count as on.
  bool IsOn(std::string_view name, bool def) const;
};

// The largest cabinet the directives allow, in bytes, as the system's
// makecab reads MaxDiskSize: a number of bytes, one of its standard sizes
// ("CDROM", "1.44M", "1.25M", "1.2M", "720K", "360K"), 0 for no limit, and
// 1.44M when unset. InvalidArgument for any other value.
Status MaxCabinetSize(const MakecabDirectives& directives, uint64_t* bytes);

// The cabinet makers of this program never split a cabinet over several
// "disks": the system's makecab would, and whoever takes the first cabinet
// would lose the rest without a word. So files of total_bytes (uncompressed,
// as the maker knows them before it starts) must fit the directives' limit;
// otherwise a clear refusal, before anything is packed.
Status CheckOneCabinet(const MakecabDirectives& directives, uint64_t total_bytes);

// The directive file named on the cabinet maker's command line ("/F file",
// the switch in either case); "/L folder" and "/D var=value" take the next
// argument with them, other switches only change how much is printed.
// Empty when no directive file is named.
std::string MakecabDirectiveFile(const std::vector<std::string>& args);

// What one run of the cabinet maker makes, worked out from its directives
// before anything is packed. Paths are Windows paths.
struct MakecabPlan {
  std::string disk_folder;   // DiskDirectory1, as seen from the current folder
  std::string cabinet_name;  // CabinetName1, else CabinetNameTemplate, else disk1.cab
  std::string cabinet_path;  // the two joined
  std::string label;         // DiskLabel1, else DiskLabel, else disk1
  bool compress = true;      // MSZIP unless Compress is off
  std::string report_path;   // RptFileName (setup.rpt), in the current folder
  std::string inf_path;      // InfFileName (setup.inf), in the disk folder
};

// The plan of directives run in current_folder. InvalidArgument with the
// message the listing shows for what no cabinet maker of this program makes:
// no cabinet (".Set Cabinet=off") or no file to pack.
Status PlanMakecab(const MakecabDirectives& directives, std::string_view current_folder,
                   MakecabPlan* out);

// The lines of the listing, the same whichever cabinet maker writes it.
std::string MakecabErrorLine(std::string_view message);
std::string MakecabParsingLine(std::string_view directive_file, size_t files);
// Starts with a line break: the dots printed while a file is compressed
// stand on a line of their own before it.
std::string MakecabProgressLine(uint64_t done_bytes, uint64_t total_bytes, std::string_view name,
                                size_t done, size_t count);
std::string MakecabSummary(const MakecabPlan& plan, size_t files, uint64_t bytes_before,
                           uint64_t bytes_after);
// The information file listing the cabinet and the names stored in it.
std::string MakecabInf(const MakecabPlan& plan, const std::vector<std::string>& stored_names);

// What the listing says when no directive file is named.
inline constexpr std::string_view kMakecabNoDirectiveFile =
    "no directive file given (use makecab /F file)";

// Parses UTF-8 directive text. A malformed line (an unknown directive, an
// unterminated quote, ".Set" without "=") gives Corruption naming the line:
// "line 7: ...".
Status ParseMakecabDirectives(std::string_view text, MakecabDirectives* out);

}  // namespace kv

#endif  // KVINTA_PLATFORM_MAKECAB_DIRECTIVES_H_
