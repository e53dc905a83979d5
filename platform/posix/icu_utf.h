// UTF-8 and UTF-16 converted through ICU, for the posix ports that hand text
// on to ICU or read it as ICU does. Malformed input becomes U+FFFD by ICU's
// rule, one for each maximal ill-formed subsequence; platform/utf.h's
// decoder gives one for each byte it cannot read, so the two differ on
// broken text.

#ifndef KVINTA_PLATFORM_POSIX_ICU_UTF_H_
#define KVINTA_PLATFORM_POSIX_ICU_UTF_H_

#include <string>
#include <string_view>

namespace kv {

// UTF-8 (NULs included) into UTF-16 code units; empty when ICU fails.
std::u16string IcuUtf8ToUtf16(std::string_view utf8);

// UTF-16 code units into UTF-8; an unpaired surrogate becomes U+FFFD.
std::string IcuUtf16ToUtf8(std::u16string_view utf16);

// Text claimed to be UTF-8 with every ill-formed sequence replaced by
// U+FFFD; ASCII text is returned as it is.
std::string IcuValidUtf8(std::string_view text);

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_ICU_UTF_H_
