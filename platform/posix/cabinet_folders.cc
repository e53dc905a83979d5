/*
 * Decodes cabinet folders from a read-only mapping of the file and hands out ranges of the decoded
 * bytes. Open parses the header and folder records; Extract and Read both go through Decode, which
 * calls DecodeBlock until the wanted range lies in buffer_ and then passes it to a sink. One
 * position and one buffer serve both, so ranges taken in rising order share a pass, while a range
 * that begins before buffer_start_ starts the folder over. That state has no lock, so calls on one
 * object must not overlap.
 */
#include "platform/posix/cabinet_folders.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace kv {
namespace {

constexpr uint16_t kPreviousCabinet = 0x01;
constexpr uint16_t kNextCabinet = 0x02;
constexpr uint16_t kReservePresent = 0x04;
constexpr uint32_t kStored = 0;
constexpr uint32_t kMszip = 1;
// An MSZIP block decodes to at most 32 KiB and refers back at most 32 KiB.
constexpr size_t kWindow = 32768;
// Decoded data are written from a buffer of this size plus the window.
constexpr size_t kBufferSize = (size_t{1} << 20) + kWindow;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  // The casts come before the shifts, since p[3] << 24 as an int could reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The data block checksum: the bytes as little-endian 32-bit words XORed
// together, a tail of one to three bytes taken as the high bytes first.
uint32_t Checksum(const uint8_t* data, size_t bytes, uint32_t sum) {
  size_t words = bytes / 4;
  for (; words > 0; --words, data += 4) sum ^= Get32(data);
  // With a sum of 0, the bytes 01 02 03 04 05 06 give the word 0x04030201 and the tail 0x0506,
  // together 0x04030707.
  uint32_t tail = 0;
  switch (bytes & 3) {
    case 3:
      tail |= static_cast<uint32_t>(*data++) << 16;
      [[fallthrough]];
    case 2:
      tail |= static_cast<uint32_t>(*data++) << 8;
      [[fallthrough]];
    case 1:
      tail |= *data;
      break;
    default:
      break;
  }
  return sum ^ tail;
}

// Writes all of data to fd.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data; the loop goes on with the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

struct CabinetFolders::Inflater {
  z_stream stream{};
  bool ready = false;
  // Negative window bits select raw deflate data, without zlib's header and trailer.
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

CabinetFolders::~CabinetFolders() {
  // Also runs when Open gives up after mapping, so its early returns need no munmap.
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
}

std::unique_ptr<CabinetFolders> CabinetFolders::Open(const std::string& host_path,
                                                     uint64_t base_offset) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* map = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return nullptr;
  std::unique_ptr<CabinetFolders> folders(new CabinetFolders());
  folders->data_ = static_cast<const uint8_t*>(map);
  folders->size_ = static_cast<size_t>(st.st_size);
  madvise(map, folders->size_, MADV_SEQUENTIAL);

  const uint8_t* d = folders->data_;
  const uint64_t size = folders->size_;
  uint64_t at = base_offset;
  if (at + 36 > size || std::memcmp(d + at, "MSCF", 4) != 0) return nullptr;
  const uint16_t count = Get16(d + at + 26);
  const uint16_t flags = Get16(d + at + 30);
  // A cabinet of a set keeps its neighbours' names ahead of the folder records, and the steps
  // below do not skip them.
  if ((flags & (kPreviousCabinet | kNextCabinet)) != 0) return nullptr;
  at += 36;
  uint32_t folder_reserve = 0;
  if ((flags & kReservePresent) != 0) {
    if (at + 4 > size) return nullptr;
    // The bytes 14 00 08 04 mean 20 reserved bytes in the header, 8 in each folder record and 4 in
    // each data block: at advances by 24, and each folder record then takes 16 bytes.
    folder_reserve = d[at + 2];
    folders->data_reserve_ = d[at + 3];
    at += 4 + Get16(d + at);
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (at + 8 + folder_reserve > size) return nullptr;
    const uint32_t method = Get16(d + at + 6) & 0x0F;
    if (method != kStored && method != kMszip) return nullptr;
    // Block offsets count from the cabinet's start, not the file's. They are compared with the
    // file size only when DecodeBlock gets there.
    folders->folders_.push_back({base_offset + Get32(d + at), Get16(d + at + 4), method == kMszip});
    at += 8 + folder_reserve;
  }
  folders->inflater_ = std::make_unique<Inflater>();
  if (!folders->inflater_->ready) return nullptr;
  return folders;
}

bool CabinetFolders::StartFolder(size_t folder) {
  current_ = folder;
  next_block_ = 0;
  next_block_at_ = folders_[folder].first_block;
  if (buffer_.empty()) buffer_.resize(kBufferSize);
  filled_ = 0;
  buffer_start_ = 0;
  return true;
}

bool CabinetFolders::DecodeBlock() {
  const Folder& folder = folders_[current_];
  if (next_block_ >= folder.blocks) return false;
  const uint64_t at = next_block_at_;
  if (at + 8 + data_reserve_ > size_) return false;
  const uint32_t sum = Get32(data_ + at);
  const uint16_t packed = Get16(data_ + at + 4);
  const uint16_t unpacked = Get16(data_ + at + 6);
  const uint64_t data_at = at + 8 + data_reserve_;
  // The upper limit on unpacked is what lets a window and one more block fit the buffer.
  if (data_at + packed > size_ || unpacked == 0 || unpacked > kWindow) return false;
  const uint8_t* data = data_ + data_at;
  // The checksum of the packed data seeds the one over the two size fields. A stored sum of 0
  // skips the comparison.
  if (sum != 0 && Checksum(data_ + at + 4, 4, Checksum(data, packed, 0)) != sum) return false;

  // Room for the block: the last window of the buffer moves to its front.
  if (filled_ + unpacked > buffer_.size()) {
    std::memmove(buffer_.data(), buffer_.data() + filled_ - kWindow, kWindow);
    buffer_start_ += filled_ - kWindow;
    filled_ = kWindow;
  }
  uint8_t* out = buffer_.data() + filled_;
  if (!folder.mszip) {
    if (packed != unpacked) return false;
    std::memcpy(out, data, unpacked);
  } else {
    if (packed < 2 || data[0] != 'C' || data[1] != 'K') return false;
    z_stream& z = inflater_->stream;
    if (inflateReset(&z) != Z_OK) return false;
    // Each block is a deflate stream of its own that refers back into the
    // data decoded before it.
    const size_t history = filled_ < kWindow ? filled_ : kWindow;
    // The history lies directly before out in the buffer. A folder's first block has none; after
    // 20000 decoded bytes it is those 20000.
    if (history > 0 &&
        inflateSetDictionary(&z, out - history, static_cast<uInt>(history)) != Z_OK) {
      return false;
    }
    z.next_in = const_cast<Bytef*>(data + 2);
    z.avail_in = packed - 2u;
    z.next_out = out;
    z.avail_out = unpacked;
    // The stream must end and fill exactly unpacked bytes; a shorter or longer result counts as
    // damage.
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_out != 0) return false;
  }
  filled_ += unpacked;
  ++next_block_;
  next_block_at_ = data_at + packed;
  return true;
}

CabinetFolders::Outcome CabinetFolders::Decode(size_t folder, uint64_t offset, uint64_t length,
                                               const Sink& sink) {
  if (folder >= folders_.size()) return Outcome::kFallBack;
  // An offset past the buffered data needs no restart: for offset 40000 and blocks of 32768 bytes,
  // the loop decodes two blocks and then hands over from position 40000. A length of 0 reaches
  // neither the sink nor DecodeBlock.
  if (folder != current_ || offset < buffer_start_) StartFolder(folder);
  const uint64_t end = offset + length;
  for (uint64_t pos = offset; pos < end;) {
    const uint64_t buffered_end = buffer_start_ + filled_;
    if (pos >= buffer_start_ && pos < buffered_end) {
      const uint64_t stop = end < buffered_end ? end : buffered_end;
      if (!sink(buffer_.data() + (pos - buffer_start_), stop - pos)) return Outcome::kFailed;
      pos = stop;
    } else if (!DecodeBlock()) {
      // Left to libmspack, which starts the folder over.
      current_ = SIZE_MAX;
      return Outcome::kFallBack;
    }
  }
  return Outcome::kDone;
}

CabinetFolders::Outcome CabinetFolders::Extract(size_t folder, uint64_t offset, uint64_t length,
                                                const std::string& host_target, Status* status) {
  // Checked before the open, which would already empty an existing target.
  if (folder >= folders_.size()) return Outcome::kFallBack;
  const int fd = open(host_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *status = Status::IOError("the file cannot be opened: " + host_target);
    return Outcome::kFailed;
  }
  Outcome outcome = Decode(folder, offset, length, [fd](const uint8_t* data, size_t size) {
    return WriteAll(fd, data, size);
  });
  // close can report a write error that came late. A fallback keeps its outcome, so that the
  // caller still tries libmspack.
  if (close(fd) != 0 && outcome == Outcome::kDone) outcome = Outcome::kFailed;
  if (outcome != Outcome::kDone) unlink(host_target.c_str());
  if (outcome == Outcome::kFailed)
    *status = Status::IOError("the target cannot be written: " + host_target);
  return outcome;
}

CabinetFolders::Outcome CabinetFolders::Read(size_t folder, uint64_t offset, uint64_t length,
                                             std::string* bytes) {
  bytes->clear();
  bytes->reserve(length);
  const Outcome outcome = Decode(folder, offset, length, [bytes](const uint8_t* data, size_t size) {
    bytes->append(reinterpret_cast<const char*>(data), size);
    // This sink never refuses data, so Decode has no cause to return kFailed here.
    return true;
  });
  if (outcome != Outcome::kDone) bytes->clear();
  return outcome;
}

}  // namespace kv
