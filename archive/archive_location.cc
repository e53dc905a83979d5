/*
 * Picks the archive's location by asking the given lookup for one variable after another and
 * stopping at the first non-empty value.
 */
#include "archive/archive_location.h"

namespace kv {

std::string DefaultArchiveLocation(const std::function<std::string(const char*)>& environment) {
  // Returned unchanged, with no file name appended, because the value may name a server.
  if (std::string set = environment(kArchiveVariable); !set.empty()) return set;
  if (std::string local = environment("LOCALAPPDATA"); !local.empty())
    return local + kLocalArchiveFile;
  if (std::string data = environment("XDG_DATA_HOME"); !data.empty())
    return data + "/kvinta/archive.sqlite";
  return environment("HOME") + "/.local/share/kvinta/archive.sqlite";
}

}  // namespace kv
