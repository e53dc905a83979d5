/*
 * Extracts the four-part file version from a PE image, reading just the fields it needs through a
 * ByteSource. ReadPeFileVersion goes from the DOS header to the PE headers, through the section
 * table to the resource tree, and down three levels to the version block. Addresses inside the
 * image are turned into file offsets by RvaToOffset before they are read. Every failure in the
 * parser, be it a short read or a wrong signature, gives the same status and leaves *version
 * untouched.
 */
#include "platform/simulated/pe_version.h"

#include <cstring>

#include "platform/posix/system_messages.h"

namespace kv {
namespace {

constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
// In a resource directory entry the top bit of the offset field marks a subdirectory, and the top
// bit of the name field marks a string name instead of a number.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";

// Puts little-endian values together byte by byte, so neither the host's byte order nor alignment
// matters. On a failed read *v keeps its value. The source is held by reference and must outlive
// the reader.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}
  bool U16(uint64_t offset, uint16_t* v) {
    unsigned char b[2];
    if (!source_.ReadAt(offset, 2, b)) return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint64_t offset, uint32_t* v) {
    unsigned char b[4];
    if (!source_.ReadAt(offset, 4, b)) return false;
    *v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }

 private:
  ByteSource& source_;
};

// The four fields of a 40-byte section header that address mapping needs, not in the order they
// have in the file.
struct Section {
  uint32_t virtual_address;
  uint32_t virtual_size;
  uint32_t raw_size;
  uint32_t raw_pointer;
};

Status NoVersion() { return StatusFromSystemError(win_error::kResourceTypeNotFound); }

// Maps an RVA to a file offset through the section table; false when no
// section's raw data holds it.
bool RvaToOffset(Reader& r, uint64_t section_table, uint16_t sections, uint32_t rva,
                 uint64_t* offset) {
  for (uint16_t i = 0; i < sections; ++i) {
    const uint64_t at = section_table + 40ull * i;
    Section s;
    if (!r.U32(at + 8, &s.virtual_size) || !r.U32(at + 12, &s.virtual_address) ||
        !r.U32(at + 16, &s.raw_size) || !r.U32(at + 20, &s.raw_pointer)) {
      return false;
    }
    // Some images leave the virtual size at zero; the raw size then stands for it.
    const uint64_t span = s.virtual_size != 0 ? s.virtual_size : s.raw_size;
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // rva.
    if (rva < s.virtual_address || rva - static_cast<uint64_t>(s.virtual_address) >= span) continue;
    const uint64_t delta = rva - s.virtual_address;
    // The address lies in the section but past its stored bytes, in the part that is zero-filled
    // in memory, so it has no file offset. Otherwise, with virtual address 0x3000 and raw pointer
    // 0x1200, rva 0x3010 maps to 0x1210.
    if (delta >= s.raw_size) return false;
    *offset = static_cast<uint64_t>(s.raw_pointer) + delta;
    return true;
  }
  return false;
}

// Finds in the resource directory at dir (offset within the file) the entry
// with id, or the first entry when any is true. *target receives the
// entry's OffsetToData.
bool FindEntry(Reader& r, uint64_t dir, bool any, uint32_t id, uint32_t* target) {
  // A directory is a 16-byte header, with the counts of named and numbered entries at 12 and 14,
  // followed by 8 bytes per entry. A count too large for the file ends in a failed read.
  uint16_t named = 0, ids = 0;
  if (!r.U16(dir + 12, &named) || !r.U16(dir + 14, &ids)) return false;
  const uint32_t count = static_cast<uint32_t>(named) + ids;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name = 0, data = 0;
    if (!r.U32(dir + 16 + 8ull * i, &name) || !r.U32(dir + 20 + 8ull * i, &data)) return false;
    if (any || ((name & kSubdirectoryBit) == 0 && name == id)) {
      *target = data;
      return true;
    }
  }
  return false;
}

}  // namespace

bool StringByteSource::ReadAt(uint64_t offset, size_t n, void* out) {
  // Written as a subtraction because offset + n could overflow. The first test keeps the
  // subtraction itself from wrapping.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

Status ReadPeFileVersion(ByteSource& source, FileVersion* version) {
  Reader r(source);
  uint16_t mz = 0;
  uint32_t pe_offset = 0, pe_sig = 0;
  if (!r.U16(0, &mz) || mz != 0x5A4D || !r.U32(0x3C, &pe_offset)) return NoVersion();
  if (!r.U32(pe_offset, &pe_sig) || pe_sig != 0x00004550) return NoVersion();
  // The COFF header follows the 4-byte signature and is 20 bytes long; the optional header comes
  // right after it.
  const uint64_t coff = static_cast<uint64_t>(pe_offset) + 4;
  uint16_t sections = 0, optional_size = 0, magic = 0;
  if (!r.U16(coff + 2, &sections) || !r.U16(coff + 16, &optional_size)) return NoVersion();
  const uint64_t optional = coff + 20;
  if (!r.U16(optional, &magic)) return NoVersion();
  uint64_t count_at, dirs_at;
  // 0x10B is PE32 and 0x20B is PE32+, whose wider fields put the data directories 16 bytes further
  // on.
  if (magic == 0x10B) {
    count_at = optional + 92;
    dirs_at = optional + 96;
  } else if (magic == 0x20B) {
    count_at = optional + 108;
    dirs_at = optional + 112;
  } else {
    return NoVersion();
  }
  uint32_t dir_count = 0, res_rva = 0, res_size = 0;
  // Entry 2 exists only if the count is at least 3.
  if (!r.U32(count_at, &dir_count) || dir_count <= 2) return NoVersion();
  // The resource directory is entry 2 and must lie within the optional header.
  if (dirs_at + 3 * 8 > optional + optional_size) return NoVersion();
  if (!r.U32(dirs_at + 16, &res_rva) || !r.U32(dirs_at + 20, &res_size)) return NoVersion();
  if (res_rva == 0 || res_size == 0) return NoVersion();
  // Found through the declared size of the optional header, not a fixed one, since that size
  // varies.
  const uint64_t section_table = optional + optional_size;
  uint64_t root = 0;
  if (!RvaToOffset(r, section_table, sections, res_rva, &root)) return NoVersion();

  // Type (RT_VERSION) -> name (first) -> language (first) -> data entry.
  uint32_t entry = 0;
  if (!FindEntry(r, root, false, kRtVersion, &entry) || !(entry & kSubdirectoryBit)) {
    return NoVersion();
  }
  // Offsets in the tree count from the resource root, not from the directory that holds them, so
  // root is added at every level.
  if (!FindEntry(r, root + (entry & ~kSubdirectoryBit), true, 0, &entry) ||
      !(entry & kSubdirectoryBit)) {
    return NoVersion();
  }
  // The language level must lead to a data entry, so here a set subdirectory bit is the failure.
  if (!FindEntry(r, root + (entry & ~kSubdirectoryBit), true, 0, &entry) ||
      (entry & kSubdirectoryBit)) {
    return NoVersion();
  }
  uint32_t data_rva = 0, data_size = 0;
  if (!r.U32(root + entry, &data_rva) || !r.U32(root + entry + 4, &data_size)) return NoVersion();
  uint64_t data = 0;
  // The data entry holds an RVA, unlike the offsets in the tree, and has to go through the section
  // table again.
  if (!RvaToOffset(r, section_table, sections, data_rva, &data)) return NoVersion();
  // The whole resource must be in the file, as the loader maps it.
  if (data > source.Size() || data_size > source.Size() - data) return NoVersion();

  // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padding
  // to a 32-bit boundary, then VS_FIXEDFILEINFO.
  uint16_t length = 0, value_length = 0;
  if (!r.U16(data, &length) || !r.U16(data + 2, &value_length)) return NoVersion();
  const uint64_t key_at = data + 6;
  // Comparing the NUL as well rejects a longer key that merely begins with this text.
  constexpr size_t kKeyChars = sizeof(kVersionKey) / sizeof(kVersionKey[0]);  // NUL included
  for (size_t i = 0; i < kKeyChars; ++i) {
    uint16_t c = 0;
    if (!r.U16(key_at + 2 * i, &c) || c != kVersionKey[i]) return NoVersion();
  }
  // The key has 16 characters with its NUL, so the header ends at 6 + 32 = 38 and is rounded up to
  // 40, counted from the start of the block.
  const uint64_t fixed = data + ((6 + 2 * kKeyChars + 3) & ~static_cast<uint64_t>(3));
  constexpr uint32_t kFixedSize = 52;
  // The fixed part has to fit both the length the block states for itself and the size given in
  // the data entry.
  if (value_length < kFixedSize || fixed + kFixedSize > data + length ||
      fixed + kFixedSize > data + data_size) {
    return NoVersion();
  }
  uint32_t signature = 0, ms = 0, ls = 0;
  if (!r.U32(fixed, &signature) || signature != kFixedSignature || !r.U32(fixed + 8, &ms) ||
      !r.U32(fixed + 12, &ls)) {
    return NoVersion();
  }
  // Each 32-bit value packs two numbers, the higher one first: 0x000A0002 gives major 10 and minor
  // 2.
  version->major = static_cast<uint16_t>(ms >> 16);
  version->minor = static_cast<uint16_t>(ms & 0xFFFF);
  version->release = static_cast<uint16_t>(ls >> 16);
  version->build = static_cast<uint16_t>(ls & 0xFFFF);
  return Status::OK();
}

// For contents already in memory; wrapping them as a source lets both overloads share one parser.
Status ReadPeFileVersion(std::string_view bytes, FileVersion* version) {
  StringByteSource source(bytes);
  return ReadPeFileVersion(source, version);
}

}  // namespace kv
