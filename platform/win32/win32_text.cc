#include "platform/win32/win32_text.h"

#include <algorithm>
#include <cstddef>

#include "platform/utf.h"
#include "platform/win32/win32_common.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

bool IsUtf16(unsigned code_page) {
  return code_page == code_page::kUtf16Le || code_page == code_page::kUtf16Be;
}

// Appends LCMapString's sort key of text by the user's locale, its final
// zero included, to *key; returns its length, 0 when the call fails (*key
// then as it was).
int AppendSortKey(const std::wstring& text, DWORD flags, std::string* key) {
  flags |= LCMAP_SORTKEY;
  // The empty text goes as a terminated one: the call takes no zero length.
  const wchar_t* source = text.empty() ? L"" : text.data();
  const int length = text.empty() ? -1 : static_cast<int>(text.size());
  const size_t kept = key->size();
  // Written straight into *key: most keys fit in four bytes per character
  // (two of weight, one of accent, one of case, beside the levels' ends);
  // a longer one, of letters that weigh as several, is measured first.
  int room = static_cast<int>(text.size()) * 4 + 16;
  key->resize(kept + static_cast<size_t>(room));
  int n = LCMapStringW(LOCALE_USER_DEFAULT, flags, source, length,
                       reinterpret_cast<wchar_t*>(key->data() + kept), room);
  if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    room = LCMapStringW(LOCALE_USER_DEFAULT, flags, source, length, nullptr, 0);
    if (room > 0) {
      key->resize(kept + static_cast<size_t>(room));
      n = LCMapStringW(LOCALE_USER_DEFAULT, flags, source, length,
                       reinterpret_cast<wchar_t*>(key->data() + kept), room);
    }
  }
  key->resize(kept + static_cast<size_t>(std::max(n, 0)));
  return std::max(n, 0);
}

// How many levels a sort key has: the 01 bytes of the empty text's key,
// which holds nothing else. -1 when that key cannot be had.
std::ptrdiff_t LevelCount() {
  static const std::ptrdiff_t count = [] {
    std::string key;
    if (AppendSortKey(std::wstring(), 0, &key) == 0) return std::ptrdiff_t{-1};
    return std::count(key.begin(), key.end(), '\x01');
  }();
  return count;
}

}  // namespace

unsigned Win32CodePages::AnsiCodePage() { return GetACP(); }

unsigned Win32CodePages::OemCodePage() { return GetOEMCP(); }

std::string Win32CodePages::FromUtf8(std::string_view utf8, unsigned code_page) {
  if (IsUtf16(code_page)) return Utf8ToUtf16Bytes(utf8, code_page == code_page::kUtf16Be);
  // Through UTF-16, so invalid UTF-8 is replaced as everywhere else.
  const std::wstring wide = Wide(utf8);
  if (code_page == code_page::kUtf8) return Narrow(wide);
  if (wide.empty()) return "";
  // A character the page cannot hold becomes '?', never a look-alike.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) {
    // A page the system does not know converts as the ANSI page.
    return code_page == GetACP() ? std::string() : FromUtf8(utf8, GetACP());
  }
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string Win32CodePages::ToUtf8(std::string_view bytes, unsigned code_page) {
  if (IsUtf16(code_page)) return Utf16BytesToUtf8(bytes, code_page == code_page::kUtf16Be);
  if (code_page == code_page::kUtf8) return Utf16ToUtf8(Utf8ToUtf16(bytes));
  if (bytes.empty()) return "";
  const int n =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return code_page == GetACP() ? std::string() : ToUtf8(bytes, GetACP());
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

std::string Win32Text::ToLower(std::string_view text) {
  std::wstring wide = Wide(text);
  if (!wide.empty()) CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Narrow(wide);
}

std::string Win32Text::ToUpper(std::string_view text) {
  std::wstring wide = Wide(text);
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Narrow(wide);
}

bool Win32Text::EqualNoCase(std::string_view a, std::string_view b) {
  const std::wstring wa = Wide(a);
  const std::wstring wb = Wide(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

int Win32Text::Collate(std::string_view a, std::string_view b, bool ignore_case) {
  const std::wstring wa = Wide(a);
  const std::wstring wb = Wide(b);
  const int r = CompareStringW(LOCALE_USER_DEFAULT, ignore_case ? NORM_IGNORECASE : 0, wa.data(),
                               static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()));
  return r == 0 ? 0 : r - CSTR_EQUAL;
}

bool Win32Text::AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) {
  const std::wstring wide = Wide(text);
  if (wide.size() > (1u << 24)) return false;
  const size_t kept = key->size();
  const int n = AppendSortKey(wide, ignore_case ? NORM_IGNORECASE : 0, key);
  const std::string_view bytes(key->data() + kept, key->size() - kept);
  // A sort key holds the weights of each level, every level ended by a 01
  // byte, and a final 00. The 00 is dropped, and so are the 01s that end
  // the key (last levels without weights): the key of a plain text then
  // begins the keys of its continuations. The order stays LCMapString's:
  // where a dropped 01 stood against a weight, the shorter key still sorts
  // first; and as every kept key has one 01 per level, no two keys differ
  // in trailing 01s alone. A key with a 00 or 01 among its weights would
  // break this, so that text is not keyed.
  if (n <= 0 || bytes.back() != '\0' || bytes.find('\0') != bytes.size() - 1 ||
      std::count(bytes.begin(), bytes.end(), '\x01') != LevelCount()) {
    key->resize(kept);
    return false;
  }
  size_t end = bytes.size() - 1;
  while (end > 0 && bytes[end - 1] == '\x01') --end;
  key->resize(kept + end);
  return true;
}

}  // namespace kv
