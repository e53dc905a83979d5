// Conversion between UTF-8 (the program's strings) and UTF-16 (the Windows
// API's strings, UTF-16 files), and stepping through UTF-8 text one code
// point at a time. The one place the program decodes and encodes Unicode by
// hand; everything else calls these.

#ifndef KVINTA_PLATFORM_UTF_H_
#define KVINTA_PLATFORM_UTF_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at *pos and moves *pos past it. A malformed
// sequence (a stray continuation byte, a truncated or overlong sequence, a
// surrogate, a value above U+10FFFF) gives U+FFFD and advances by one byte.
// REQUIRES: *pos < text.size().
char32_t DecodeUtf8(std::string_view text, size_t* pos);

// Appends the UTF-8 bytes of cp; a surrogate or a value above U+10FFFF is
// appended as U+FFFD.
void AppendUtf8(char32_t cp, std::string* out);

// UTF-8 into UTF-16; malformed input becomes U+FFFD as DecodeUtf8 reads it.
// NUL characters are kept.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 into UTF-8; an unpaired surrogate becomes U+FFFD. NUL units are
// kept.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every byte of the text is below 0x80: ASCII reads the same in
// UTF-8 and in every single-byte code page.
bool IsAscii(std::string_view text);

// The number of UTF-16 code units of the text (as Windows counts lengths).
size_t Utf16Length(std::string_view utf8);

// Little- and big-endian UTF-16 bytes (no byte-order mark) and back; an odd
// trailing byte is dropped.
std::string Utf8ToUtf16Bytes(std::string_view utf8, bool big_endian);
std::string Utf16BytesToUtf8(std::string_view bytes, bool big_endian);

}  // namespace kv

#endif  // KVINTA_PLATFORM_UTF_H_
