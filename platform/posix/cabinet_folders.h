// Extraction of the common cabinet without libmspack's decoder: one
// cabinet (not part of a set) whose folders are stored or MSZIP. The
// cabinet file is mapped, each folder is decoded block by block with zlib
// into one large buffer, and member data are written from that buffer
// straight to their files. Anything out of the ordinary (a damaged block,
// a checksum or size that does not match, a member beyond its folder's
// data) is left to libmspack, which reads every cabinet and reports damage.

#ifndef KVINTA_PLATFORM_POSIX_CABINET_FOLDERS_H_
#define KVINTA_PLATFORM_POSIX_CABINET_FOLDERS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

class CabinetFolders {
 public:
  ~CabinetFolders();
  CabinetFolders(const CabinetFolders&) = delete;
  CabinetFolders& operator=(const CabinetFolders&) = delete;

  // Maps host_path and reads the folder records of the cabinet at
  // base_offset. Null when the file cannot be mapped or the cabinet is not
  // a single one whose folders are all stored or MSZIP.
  static std::unique_ptr<CabinetFolders> Open(const std::string& host_path, uint64_t base_offset);

  size_t folder_count() const { return folders_.size(); }

  enum class Outcome {
    kDone,      // the target holds the member's data
    kFallBack,  // not decoded here; nothing useful written
    kFailed,    // the target could not be written (status says why)
  };
  // Writes bytes [offset, offset + length) of folder's data to the host
  // file host_target (created or overwritten). Members of a folder taken
  // in order are decoded in one pass.
  Outcome Extract(size_t folder, uint64_t offset, uint64_t length, const std::string& host_target,
                  Status* status);
  // The same bytes into *bytes (kFailed is not returned).
  Outcome Read(size_t folder, uint64_t offset, uint64_t length, std::string* bytes);

 private:
  struct Folder {
    uint64_t first_block = 0;  // file offset of its first data block
    uint32_t blocks = 0;
    bool mszip = false;
  };

  CabinetFolders() = default;
  // Hands bytes [offset, offset + length) of folder's data to sink, piece
  // by piece; kFailed when sink returns false.
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  Outcome Decode(size_t folder, uint64_t offset, uint64_t length, const Sink& sink);
  // Starts decoding folder from its first block.
  bool StartFolder(size_t folder);
  // Decodes the next block of the current folder after the data in the
  // buffer; false when there is none or it does not decode cleanly.
  bool DecodeBlock();

  const uint8_t* data_ = nullptr;  // the mapped file
  size_t size_ = 0;
  uint32_t data_reserve_ = 0;  // reserved bytes in each data block's header
  std::vector<Folder> folders_;

  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  // The current folder's decoded data: buffer_[0, filled_) is the folder's
  // data from position buffer_start_ on; its last 32 KiB are the window
  // the next MSZIP block refers back to.
  size_t current_ = SIZE_MAX;
  uint32_t next_block_ = 0;
  uint64_t next_block_at_ = 0;
  std::vector<uint8_t> buffer_;
  size_t filled_ = 0;
  uint64_t buffer_start_ = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_CABINET_FOLDERS_H_
