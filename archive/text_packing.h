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
// make it shorter.
bool PackText(std::string_view text, std::string* packed);

// The text PackText packed; Corruption when packed is not a whole deflate
// stream or would unpack to more than max_size bytes.
[[nodiscard]] Status UnpackText(std::string_view packed, std::string* text,
                                size_t max_size = size_t{1} << 30);

// The digest a text is stored under: its MD5 as 32 upper-case hex digits.
std::string TextDigest(std::string_view text);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_TEXT_PACKING_H_
