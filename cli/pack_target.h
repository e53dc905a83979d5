// Where kvinta-cli packs a result: the file named, or, for a folder, the
// name the save dialog proposes (computer name, date, time) in it.

#ifndef KVINTA_CLI_PACK_TARGET_H_
#define KVINTA_CLI_PACK_TARGET_H_

#include <string>

#include "platform/platform.h"

namespace kv::cli {

struct PackTarget {
  std::string host;     // the .kv file to write, as a host path
  std::string windows;  // the same as the machine names it
};

// Resolves host_file: an existing folder, or a name ending in "/", gets the
// proposed name with ".kv" in it. False, with *why naming the file and the
// reason, when the folder does not exist or cannot be written, the file
// exists already (it is never overwritten), or the machine cannot reach it.
bool ResolvePackTarget(Platform& platform, const std::string& host_file, PackTarget* target,
                       std::string* why);

}  // namespace kv::cli

#endif  // KVINTA_CLI_PACK_TARGET_H_
