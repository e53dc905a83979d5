/*
 * Default bodies for the files port: whole-file reading and writing run on the port's own open
 * calls.
 */
#include "platform/files.h"

namespace kv {

Status Files::ReadFileBytes(const std::string& path, std::string* bytes) {
  std::unique_ptr<ReadableFile> file;
  if (Status s = OpenForRead(path, ShareMode::kRead, &file); !s.ok()) return s;
  // Cleared only once the open has succeeded; if a later read fails, bytes holds the part read so
  // far.
  bytes->clear();
  char buffer[65536];
  while (true) {
    size_t got = 0;
    if (Status s = file->Read(sizeof(buffer), buffer, &got); !s.ok()) return s;
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return Status::OK();
}

Status Files::ReadCabinet(const std::string& /*cabinet*/, CodePages& /*codepages*/,
                          uint64_t /*max_member*/, uint64_t /*max_total*/,
                          std::vector<CabinetMemberData>* /*members*/) {
  return Status::NotSupported("no cabinet reader of its own");
}

Status Files::WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::unique_ptr<WritableFile> file;
  if (Status s = OpenForWrite(path, &file); !s.ok()) return s;
  Status result = file->Append(bytes);
  // Close runs even after a failed Append, and the first error is the one returned.
  if (Status closed = file->Close(); result.ok()) result = closed;
  return result;
}

}  // namespace kv
