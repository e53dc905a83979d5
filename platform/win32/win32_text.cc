#include "platform/win32/win32_text.h"

#include "platform/utf.h"
#include "platform/win32/win32_common.h"

namespace kv {
namespace {

using win32::Narrow;
using win32::Wide;

bool IsUtf16(unsigned code_page) {
  return code_page == code_page::kUtf16Le || code_page == code_page::kUtf16Be;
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

}  // namespace kv
