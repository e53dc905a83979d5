// MD5 message digest (RFC 1321) of files, and its text form: 32 upper-case
// hexadecimal characters. File inventories carry it for every listed file.

#ifndef KVINTA_FORMATS_MD5_H_
#define KVINTA_FORMATS_MD5_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace kv {

// The 16 digest bytes in RFC 1321 order.
using Md5Digest = std::array<uint8_t, 16>;

// The running state of one digest: the four chaining words, the message
// length in bits (low word first) and the partial block not yet processed.
struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];
  uint8_t buffer[64];
};

// Starts a digest: the RFC 1321 chaining values, no bytes counted.
void Md5Init(Md5Context& context);
// Feeds count bytes. Any count is accepted (0 included); a partial block is
// kept in the context, whole blocks are processed straight from bytes.
void Md5Update(Md5Context& context, const void* bytes, size_t count);
// Pads, appends the bit length and returns the digest. The context is filled
// with zero bytes afterwards; Md5Init it again before further use.
Md5Digest Md5Final(Md5Context& context);

// Bytes asked for by each read of a file digest. Large reads keep the
// per-call cost of the system small against the hashing itself; the buffer
// is one per thread, never the whole file.
inline constexpr size_t kMd5ReadSize = 256 * 1024;

// Digest of the whole content of an open file, whatever its current position:
// notes size and position, reads from offset 0 in kMd5ReadSize chunks through
// one fixed buffer until a read returns nothing or the noted size has been read,
// then seeks back to the noted position (also when a read fails).
// Raises Error (error_kind::kInOut) when reading or seeking fails.
Md5Digest Md5OfStream(ReadableFile& file);

// Opens path for reading with share mode 0 (no other handle may be open on
// it) and returns Md5OfStream of it; the file is closed again in every case.
// Raises Error (error_kind::kFileOpen) when the open fails: missing, locked,
// held open by another process, no access.
Md5Digest Md5OfFile(Files& files, const std::string& path);

// The digest as 32 upper-case hexadecimal characters, no separators.
std::string Md5ToText(const Md5Digest& digest);

}  // namespace kv

#endif  // KVINTA_FORMATS_MD5_H_
