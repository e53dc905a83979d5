// Node texts as the SQLite archive keeps them: deflated (zlib's raw
// deflate), each distinct text once. Logs and listings shrink several times,
// which keeps the archive near the size of the .kv files it holds.

#ifndef KVINTA_ARCHIVE_TEXT_PACKING_H_
#define KVINTA_ARCHIVE_TEXT_PACKING_H_

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kv {

// text deflated; false (and *packed untouched) when deflating would not
// make it shorter. With a base (another text of the same node, usually
// differing in a few names and dates), the base primes the window: what the
// two share costs a few bytes, so a node's later texts take little room.
bool PackText(std::string_view text, std::string* packed, std::string_view base = {});

// The text PackText packed (with the same base); Corruption when packed is
// not a whole deflate stream or would unpack to more than max_size bytes.
[[nodiscard]] Status UnpackText(std::string_view packed, std::string* text,
                                std::string_view base = {}, size_t max_size = size_t{1} << 30);

// How a stored text is kept (texts.packed).
enum class TextPacking { kPlain = 0, kDeflated = 1, kDeflatedOnBase = 2 };

// A stored text as it was given: body kept as packing says, on the base
// text kept as base_packing says (a base is never itself on a base).
[[nodiscard]] Status StoredText(int packing, std::string_view body, int base_packing,
                                std::string_view base_body, std::string* text);

// The digest a text is stored under: its MD5 as 32 upper-case hex digits.
std::string TextDigest(std::string_view text);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_TEXT_PACKING_H_
