// Where show, diff and nodes read a .kv file: the cache folder KV_Cache in
// the machine's temporary folder, beside the slots but never one of them, so
// looking at a result never touches a collected workspace.
//
// Each result is extracted once into a folder named after the MD5 digest of
// its content. An index entry per .kv path remembers the file's size, time
// and digest, so an unchanged file is found again without reading it. A new
// extraction goes into a private temporary folder that is renamed into place
// when complete; two commands extracting the same file at once both succeed
// and one of the two folders is kept. Folders not used for a while are
// removed once more than a few are kept.

#ifndef KVINTA_RESULTS_RESULT_CACHE_H_
#define KVINTA_RESULTS_RESULT_CACHE_H_

#include <string>

#include "platform/platform.h"
#include "settings/settings.h"

namespace kv {

// Whether host_file can be opened as a result: it exists, is a file that can
// be read, and starts as a complete cabinet. Otherwise *why is one line
// naming the file and the reason (the folder that does not exist, the
// permission that is lacking, how many bytes are missing).
bool CheckResultFile(const std::string& host_file, std::string* why);

// The settings saved in Kvinta.ini in the machine's temporary folder, read
// as the program reads them at start (the defaults where it has none).
Settings SavedSettings(Platform& platform);

class ResultCache {
 public:
  explicit ResultCache(Platform& platform);

  // Makes the contents of host_file available and sets *folder to the
  // Windows path of the folder holding them. On failure returns false and
  // sets *why to one line that names the file and the reason (missing, a
  // folder, not readable, not a cabinet, truncated by how many bytes, no
  // file extracted, a member declaring more than the settings allow or more
  // than the cache's drive has free).
  bool Open(const std::string& host_file, std::string* folder, std::string* why);

  // The cache's host folder.
  const std::string& root() const { return root_; }

 private:
  bool Extract(const std::string& host_file, const std::string& digest, std::string* why);
  void RemoveUnused();

  Platform& platform_;
  std::string root_;
  uint64_t max_member_;
};

}  // namespace kv

#endif  // KVINTA_RESULTS_RESULT_CACHE_H_
