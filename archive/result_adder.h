// Adding .kv files to the archive: a file is read once, named by the MD5
// digest of its bytes, opened through the cache of opened results, read as
// the viewer reads it and stored in one transaction.

#ifndef KVINTA_ARCHIVE_RESULT_ADDER_H_
#define KVINTA_ARCHIVE_RESULT_ADDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "platform/platform.h"

namespace kv {

struct AddedFile {
  std::string host_path;
  AddOutcome outcome = AddOutcome::kStored;
  int64_t id = 0;
};

// Adds the .kv file host_file. keep_path: store the file's absolute path
// instead of its bytes. On failure nothing of the file is stored and the
// status names the file and the reason (damaged, truncated, unreadable).
[[nodiscard]] Status AddResultFile(Platform& platform, ArchiveStore& store,
                                   const std::string& host_file, bool keep_path, AddedFile* added);

// Reads the result host_file as ReadArchivedResult reads an opened one, its
// members held in memory (Files::ReadCabinet) rather than unpacked into the
// cache. REQUIRES: result->digest is set. False when the port does not read
// it so (no reader of its own, a cabinet out of the ordinary, a damaged
// one, too large): the cache's expander then opens it and says what is
// wrong.
bool ReadResultInMemory(Platform& platform, const std::string& host_file, ArchivedResult* result);

// The .kv files an argument names: the file itself, or every *.kv file
// (letter case ignored) in the folder and its subfolders, in name order.
// A name that is neither is returned as it is, for AddResultFile to report.
std::vector<std::string> ResultFilesOf(const std::string& host_path);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_RESULT_ADDER_H_
