#include "platform/posix/icu_utf.h"

#include <unicode/ustring.h>

#include "platform/utf.h"

namespace kv {

std::u16string IcuUtf8ToUtf16(std::string_view utf8) {
  // A UTF-8 sequence never gives more UTF-16 units than it has bytes.
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string IcuUtf16ToUtf8(std::u16string_view utf16) {
  // A UTF-16 unit never gives more than three UTF-8 bytes.
  std::string out(utf16.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string IcuValidUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return IcuUtf16ToUtf8(IcuUtf8ToUtf16(text));
}

}  // namespace kv
