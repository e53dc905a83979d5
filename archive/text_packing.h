// Node texts as the SQLite archive keeps them: deflated (zlib's raw
// deflate), each distinct text once. Logs and listings shrink several times,
// which keeps the archive near the size of the .kv files it holds.

#ifndef KVINTA_ARCHIVE_TEXT_PACKING_H_
#define KVINTA_ARCHIVE_TEXT_PACKING_H_

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kv {

// How a stored text is kept (texts.packed).
enum class TextPacking {
  kPlain = 0,
  kDeflated = 1,
  kDeflatedOnBase = 2,
  // A text or base longer than deflate's window, in pieces, each deflated
  // on the part of the base around the same place.
  kPiecesOnBase = 3,
};

// text packed into *packed, and how; kPlain (and *packed untouched) when
// packing would not make it shorter. With a base (another text of the same
// node, usually differing in a few names and dates), the base primes the
// window: what the two share costs a few bytes, so a node's later texts
// take little room.
TextPacking PackText(std::string_view text, std::string* packed, std::string_view base = {});

// A text deflated in one stream (kDeflated, or kDeflatedOnBase with its
// base); Corruption when packed is not a whole deflate stream or would
// unpack to more than max_size bytes.
[[nodiscard]] Status UnpackText(std::string_view packed, std::string* text,
                                std::string_view base = {}, size_t max_size = size_t{1} << 30);

// A stored text as it was given: body kept as packing says, on the base
// text kept as base_packing says (a base is never itself on a base).
[[nodiscard]] Status StoredText(int packing, std::string_view body, int base_packing,
                                std::string_view base_body, std::string* text);

// The digest a text is stored under: the first 16 of its MD5's upper-case
// hex digits. Texts are found by it and then compared, so two texts that
// share it are told apart (the archive keeps it once for each text, in the
// table and in its index: the whole MD5 would take a third of the room
// texts take). Archives of schema 3 keep texts under all 32 digits.
inline constexpr size_t kTextDigestLength = 16;
std::string TextDigest(std::string_view text);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_TEXT_PACKING_H_
