// Fuzzes the UTF-8/UTF-16 conversion: any bytes convert without reading
// past their end, the result is valid UTF-8 that converts to itself, and
// UTF-16 from either byte order round-trips through UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Arbitrary bytes read as UTF-8 come out as valid UTF-8.
  const std::string once = kv::Utf16ToUtf8(kv::Utf8ToUtf16(bytes));
  if (kv::Utf16ToUtf8(kv::Utf8ToUtf16(once)) != once) std::abort();
  if (kv::Utf16Length(once) != kv::Utf8ToUtf16(once).size()) std::abort();
  std::string stepped;
  for (size_t pos = 0; pos < once.size();) kv::AppendUtf8(kv::DecodeUtf8(once, &pos), &stepped);
  if (stepped != once) std::abort();

  // Arbitrary bytes read as UTF-16 in either order give UTF-8 that goes
  // back to the same units, lone surrogates replaced.
  for (const bool big_endian : {false, true}) {
    const std::string text = kv::Utf16BytesToUtf8(bytes, big_endian);
    const std::string units = kv::Utf8ToUtf16Bytes(text, big_endian);
    if (kv::Utf16BytesToUtf8(units, big_endian) != text) std::abort();
  }
  return 0;
}
