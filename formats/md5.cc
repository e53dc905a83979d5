/*
 * Computes MD5 digests incrementally and applies them to streams and named files. Md5Init, any
 * number of Md5Update calls and one Md5Final must run in that order on the same context. Md5Update
 * advances the bit count, completes a partly filled buffer and hands whole blocks to Transform;
 * Md5Final pads through Md5Update too, so one path does all the hashing. Md5OfFile opens the file
 * and leaves the rest to Md5OfStream, which drives that sequence and puts the file position back.
 * Failures of the file calls leave as Error exceptions, while the hashing itself has no failure
 * result.
 */
#include "formats/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/error.h"

namespace kv {
namespace {

// n must lie in 1..31: a shift by 32, which n = 0 would cause, is undefined for a 32-bit value.
// The steps below use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLe32(const uint8_t* p) {
  // memcpy rather than a pointer cast, because p may have any alignment: Md5Update passes the
  // caller's bytes straight through.
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
}

// Shifts give the low byte first on any host, so digest and length field need no byte-order
// branch.
inline void StoreLe32(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The four auxiliary functions of RFC 1321 in forms that need fewer
// operations: F selects with one xor-and-xor, G adds two disjoint masks
// (so both halves can be computed in parallel), I is unchanged.
#define KV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define KV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// ~ needs x, y and z to be uint32_t; a wider type would bring set high bits into the sum.
#define KV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Expands to two statements and names a, b and x more than once, so use it only as a full
// statement in a braced block, with plain variables as arguments. Sums wrap modulo 2^32, as MD5
// requires. The word passed as a is the only one changed.
#define KV_MD5_STEP(f, a, b, c, d, k, s, t) \
  a += f(b, c, d) + x[k] + (t);             \
  a = Rotl(a, s) + (b)

// (b & d) has bits only where d is 1 and (c & ~d) only where d is 0, so adding them cannot carry
// and equals OR.
#define KV_MD5_STEP_G(a, b, c, d, k, s, t)      \
  a += ((b) & (d)) + ((c) & ~(d)) + x[k] + (t); \
  a = Rotl(a, s) + (b)

// Processes n consecutive 64-byte blocks into state. The 64 steps are
// written out so the compiler keeps everything in registers.
void Transform(uint32_t state[4], const uint8_t* blocks, size_t n) {
  // The working words carry over from block to block and reach state only after the last one; n =
  // 0 leaves state as it was.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; n > 0; --n, blocks += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(blocks + 4 * i);
    // The values before this block, added back after the 64 steps; that addition feeds each
    // block's input state into the next.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round 1 takes the words in order. The roles rotate a, d, c, b, so four steps update each
    // word once, and each step reads the result of the one before: the lines cannot be reordered.
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, 0, 7, 0xd76aa478);
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, 1, 12, 0xe8c7b756);
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, 2, 17, 0x242070db);
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, 3, 22, 0xc1bdceee);
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, 4, 7, 0xf57c0faf);
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, 5, 12, 0x4787c62a);
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, 6, 17, 0xa8304613);
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, 7, 22, 0xfd469501);
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, 8, 7, 0x698098d8);
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, 9, 12, 0x8b44f7af);
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, 10, 17, 0xffff5bb1);
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, 11, 22, 0x895cd7be);
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, 12, 7, 0x6b901122);
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, 13, 12, 0xfd987193);
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, 14, 17, 0xa679438e);
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, 15, 22, 0x49b40821);

    // Round 2 starts at word 1 and advances by 5 modulo 16: 1, 6, 11, 0, 5 and so on, so each word
    // is used once.
    KV_MD5_STEP_G(a, b, c, d, 1, 5, 0xf61e2562);
    KV_MD5_STEP_G(d, a, b, c, 6, 9, 0xc040b340);
    KV_MD5_STEP_G(c, d, a, b, 11, 14, 0x265e5a51);
    KV_MD5_STEP_G(b, c, d, a, 0, 20, 0xe9b6c7aa);
    KV_MD5_STEP_G(a, b, c, d, 5, 5, 0xd62f105d);
    KV_MD5_STEP_G(d, a, b, c, 10, 9, 0x02441453);
    KV_MD5_STEP_G(c, d, a, b, 15, 14, 0xd8a1e681);
    KV_MD5_STEP_G(b, c, d, a, 4, 20, 0xe7d3fbc8);
    KV_MD5_STEP_G(a, b, c, d, 9, 5, 0x21e1cde6);
    KV_MD5_STEP_G(d, a, b, c, 14, 9, 0xc33707d6);
    KV_MD5_STEP_G(c, d, a, b, 3, 14, 0xf4d50d87);
    KV_MD5_STEP_G(b, c, d, a, 8, 20, 0x455a14ed);
    KV_MD5_STEP_G(a, b, c, d, 13, 5, 0xa9e3e905);
    KV_MD5_STEP_G(d, a, b, c, 2, 9, 0xfcefa3f8);
    KV_MD5_STEP_G(c, d, a, b, 7, 14, 0x676f02d9);
    KV_MD5_STEP_G(b, c, d, a, 12, 20, 0x8d2a4c8a);

    // Round 3 starts at word 5 and advances by 3 modulo 16: 5, 8, 11, 14, 1.
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, 5, 4, 0xfffa3942);
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, 8, 11, 0x8771f681);
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, 11, 16, 0x6d9d6122);
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, 14, 23, 0xfde5380c);
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, 1, 4, 0xa4beea44);
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9);
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60);
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, 10, 23, 0xbebfbc70);
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, 13, 4, 0x289b7ec6);
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, 0, 11, 0xeaa127fa);
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, 3, 16, 0xd4ef3085);
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, 6, 23, 0x04881d05);
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, 9, 4, 0xd9d4d039);
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, 12, 11, 0xe6db99e5);
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8);
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, 2, 23, 0xc4ac5665);

    // Round 4 starts at word 0 and advances by 7 modulo 16: 0, 7, 14, 5, 12.
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, 0, 6, 0xf4292244);
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, 7, 10, 0x432aff97);
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, 14, 15, 0xab9423a7);
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, 5, 21, 0xfc93a039);
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, 12, 6, 0x655b59c3);
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92);
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, 10, 15, 0xffeff47d);
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, 1, 21, 0x85845dd1);
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, 8, 6, 0x6fa87e4f);
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0);
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, 6, 15, 0xa3014314);
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, 13, 21, 0x4e0811a1);
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, 4, 6, 0xf7537e82);
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, 11, 10, 0xbd3af235);
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bb);
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, 9, 21, 0xeb86d391);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef KV_MD5_F
#undef KV_MD5_H
#undef KV_MD5_I
#undef KV_MD5_STEP
#undef KV_MD5_STEP_G

// Bytes of the partial block held in the context.
size_t Buffered(const Md5Context& context) { return (context.count[0] >> 3) & 0x3F; }

// Restores a file's position when the digest loop leaves, also by an error.
class PositionGuard {
 public:
  PositionGuard(ReadableFile& file, uint64_t position) : file_(file), position_(position) {}
  ~PositionGuard() {
    // The status is dropped because a destructor must not throw, least of all while another error
    // is unwinding.
    if (armed_) (void)file_.Seek(position_);
  }
  // Seeks back now and reports the outcome; the destructor then does nothing.
  Status Restore() {
    // Disarmed before the seek, so a failed seek is reported once and not tried again by the
    // destructor.
    armed_ = false;
    return file_.Seek(position_);
  }
  PositionGuard(const PositionGuard&) = delete;
  PositionGuard& operator=(const PositionGuard&) = delete;

 private:
  ReadableFile& file_;
  uint64_t position_;
  bool armed_ = true;
};

}  // namespace

void Md5Init(Md5Context& context) {
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
  context.count[0] = 0;
  context.count[1] = 0;
  // The digest does not depend on these zeros: the buffer is hashed only once all 64 bytes have
  // been filled.
  std::memset(context.buffer, 0, sizeof context.buffer);
}

void Md5Update(Md5Context& context, const void* bytes, size_t count) {
  if (count == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  // Must be read before the count is advanced below, since the fill level is derived from it.
  size_t used = Buffered(context);

  // The bit count is a 64-bit number kept as two words.
  const uint64_t bits = (static_cast<uint64_t>(context.count[1]) << 32 | context.count[0]) +
                        (static_cast<uint64_t>(count) << 3);
  // Example: 2^29 bytes are 2^32 bits, which gives count[0] = 0 and count[1] = 1.
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);

  if (used > 0) {
    // With used = 60 and count = 10, four bytes complete the block, it is hashed, and the other
    // six end up at the start of the buffer.
    const size_t take = std::min(count, 64 - used);
    std::memcpy(context.buffer + used, in, take);
    in += take;
    count -= take;
    used += take;
    if (used < 64) return;
    Transform(context.state, context.buffer, 1);
  }
  const size_t blocks = count / 64;
  if (blocks > 0) {
    Transform(context.state, in, blocks);
    in += blocks * 64;
    count -= blocks * 64;
  }
  // The buffer is empty here, either from the start or because its block was just hashed, so the
  // tail of at most 63 bytes goes to offset 0.
  if (count > 0) std::memcpy(context.buffer, in, count);
}

Md5Digest Md5Final(Md5Context& context) {
  uint8_t length[8];
  // Saved before padding, because the Md5Update calls below also advance the count and the trailer
  // must hold the message length alone.
  StoreLe32(context.count[0], length);
  StoreLe32(context.count[1], length + 4);

  // Pad with 0x80 and zeros to 56 modulo 64, then the bit length.
  static constexpr uint8_t kPadding[64] = {0x80};
  const size_t used = Buffered(context);
  // Always 1 to 64 bytes, so kPadding suffices: used = 55 gives 1, used = 56 gives 64, used = 63
  // gives 57. From 56 on, the length no longer fits and a further block is needed.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  Md5Update(context, kPadding, pad);
  // These eight bytes fill the block exactly, so the last Transform runs here and state is final.
  Md5Update(context, length, 8);

  Md5Digest digest;
  for (int i = 0; i < 4; ++i) StoreLe32(context.state[i], digest.data() + 4 * i);
  // Volatile stores keep the wipe from being optimised away.
  volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(&context);
  for (size_t i = 0; i < sizeof context; ++i) wipe[i] = 0;
  return digest;
}

Md5Digest Md5OfStream(ReadableFile& file) {
  Md5Context context;
  Md5Init(context);
  uint64_t size = 0;
  Status status = file.Size(&size);
  if (!status.ok()) throw Error(error_kind::kInOut, status);
  // The guard takes the position before the seek to 0; created later it would restore the wrong
  // place.
  PositionGuard guard(file, file.Position());
  status = file.Seek(0);
  if (!status.ok()) throw Error(error_kind::kInOut, status);

  // One buffer per thread, allocated on first use: inventories digest files
  // on several threads, and a fresh heap block per small file would cost
  // more than the read itself.
  thread_local std::unique_ptr<char[]> buffer;
  // Left uninitialised on purpose: only the first got bytes of it are hashed.
  if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kMd5ReadSize);
  uint64_t total = 0;
  for (;;) {
    size_t got = 0;
    status = file.Read(kMd5ReadSize, buffer.get(), &got);
    if (!status.ok()) throw Error(error_kind::kInOut, status);
    Md5Update(context, buffer.get(), got);
    total += got;
    // An empty file ends after one read of nothing, and a file that shrinks ends at got == 0. With
    // full reads, 600 KiB takes 256 + 256 + 88 and stops without a further read.
    if (got == 0 || total >= size) break;  // >=: a growing file cannot keep us reading
  }
  // An explicit restore on the success path lets a failed seek raise an error, which the
  // destructor would swallow.
  status = guard.Restore();
  if (!status.ok()) throw Error(error_kind::kInOut, status);
  return Md5Final(context);
}

Md5Digest Md5OfFile(Files& files, const std::string& path) {
  std::unique_ptr<ReadableFile> file;
  const Status status = files.OpenForRead(path, ShareMode::kExclusive, &file);
  if (!status.ok()) throw Error(error_kind::kFileOpen, status);
  return Md5OfStream(*file);
}

std::string Md5ToText(const Md5Digest& digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(32, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    // High half first: the byte 0x3F becomes "3F".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace kv
