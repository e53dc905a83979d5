// A computer's results over time: what changed from one result to the
// next, as diff of the two files reports it. The comparison needs both
// results opened; its answer is kept in the archive, found when a result is
// added (against the computer's results before and after it), so that
// reading a history compares nothing again.

#ifndef KVINTA_ARCHIVE_RESULT_HISTORY_H_
#define KVINTA_ARCHIVE_RESULT_HISTORY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace kv {

// A host .kv file holding archived result id: the archived bytes written
// once into the result cache's folder (named by their digest), or the kept
// path.
[[nodiscard]] Status ArchivedResultFile(Platform& platform, ArchiveStore& store, int64_t id,
                                        std::string* host_file);

// The catalogue nodes and other files that differ between two opened
// results (Windows paths of their folders), as diff reports them: digests
// only, dates ignored.
std::vector<std::string> ChangedNodes(Platform& platform, const std::string& folder1,
                                      const std::string& folder2);

// What changed from archived result previous to result: kept, or compared
// now and kept.
[[nodiscard]] Status ChangesSince(Platform& platform, ArchiveStore& store, int64_t previous,
                                  int64_t result, std::vector<std::string>* changed);

// An archived result's file at hand (the one it was just added from).
struct KnownFile {
  int64_t id = 0;
  std::string host_file;
};
[[nodiscard]] Status ChangesSince(Platform& platform, ArchiveStore& store, int64_t previous,
                                  int64_t result, const KnownFile& known,
                                  std::vector<std::string>* changed);

// After result id (of computer) was added from host_file: keeps what
// changed since the computer's result before it and what changed from it
// to the one after.
[[nodiscard]] Status KeepNeighbourChanges(Platform& platform, ArchiveStore& store, int64_t id,
                                          const std::string& computer,
                                          const std::string& host_file);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_RESULT_HISTORY_H_
