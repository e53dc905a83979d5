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

// Parses UTF-8 directive text. A malformed line (an unknown directive, an
// unterminated quote, ".Set" without "=") gives Corruption naming the line:
// "line 7: ...".
Status ParseMakecabDirectives(std::string_view text, MakecabDirectives* out);

}  // namespace kv

#endif  // KVINTA_PLATFORM_MAKECAB_DIRECTIVES_H_
