// UTF-8 (the core's text) to and from UTF-16 (the Windows API's text).

#ifndef KVINTA_WINDOW_TEXT_H_
#define KVINTA_WINDOW_TEXT_H_

#include <string>
#include <string_view>

#include "platform/utf.h"

namespace kv::win {

// The locale (an LCID) stored on the clipboard with copied text: Russian,
// so that Windows offers the text to programs without Unicode in code
// page 1251.
inline constexpr unsigned long kClipboardLocale = 1049;

inline std::wstring W(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string U8(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// "\r" (the core's line break) as the "\r\n" an edit control shows.
inline std::wstring Lines(std::string_view utf8) {
  std::wstring out;
  for (wchar_t c : W(utf8)) {
    if (c == L'\r') {
      out += L"\r\n";
    } else if (c != L'\n') {
      out += c;
    }
  }
  return out;
}

}  // namespace kv::win

#endif  // KVINTA_WINDOW_TEXT_H_
