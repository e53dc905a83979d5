/*
 * Converts text between UTF-8 and Windows code pages with ICU. UTF-8, UTF-16 and, for other pages,
 * pure ASCII are handled without a converter; the rest uses converters opened on first use and
 * kept until the destructor. A converter carries state from call to call, so FromUtf8 and ToUtf8
 * hold mutex_ while using one and reset it before each text. For single-byte pages ToUtf8 looks
 * bytes up in a table built once from the converter.
 */
#include "platform/posix/icu_codepages.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/icu_utf.h"
#include "platform/utf.h"

namespace kv {
namespace {

// True when the page maps every ASCII byte to the same character, so pure
// ASCII text needs no conversion.
bool AsciiCompatible(unsigned code_page) {
  // In UTF-16 an "A" takes two bytes, 41 00 or 00 41.
  return code_page != code_page::kUtf16Le && code_page != code_page::kUtf16Be;
}

}  // namespace

std::string IcuConverterName(unsigned code_page) {
  switch (code_page) {
    case code_page::kUtf16Le:
      return "UTF-16LE";
    case code_page::kUtf16Be:
      return "UTF-16BE";
    case code_page::kUtf8:
      return "UTF-8";
    case 932:
      return "windows-31j";
    case 936:
      return "windows-936";
    case 949:
      return "windows-949";
    case 950:
      return "windows-950";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 28591:
      return "ISO-8859-1";
    case 28595:
      return "ISO-8859-5";
    default:
      break;
  }
  // Page 1251 is tried as windows-1251, ibm-1251 and cp1251, in that order.
  const std::string candidates[] = {"windows-" + std::to_string(code_page),
                                    "ibm-" + std::to_string(code_page),
                                    "cp" + std::to_string(code_page)};
  for (const std::string& name : candidates) {
    UErrorCode status = U_ZERO_ERROR;
    // Opened only to see whether ICU knows the name; Converter opens the one that is kept. An
    // empty result means that no name worked.
    UConverter* conv = ucnv_open(name.c_str(), &status);
    if (U_SUCCESS(status) && conv != nullptr) {
      ucnv_close(conv);
      return name;
    }
  }
  return std::string();
}

IcuCodePages::~IcuCodePages() {
  for (auto& [page, conv] : converters_) ucnv_close(conv);
}

UConverter* IcuCodePages::Converter(unsigned code_page) {
  auto it = converters_.find(code_page);
  if (it != converters_.end()) return it->second;
  std::string name = IcuConverterName(code_page);
  // An unknown page is converted as the ANSI page, and as windows-1252 if that cannot be opened
  // either. The result is kept under the number asked for, so the search is not repeated. Callers
  // must hold mutex_.
  if (name.empty()) name = IcuConverterName(ansi_);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    conv = ucnv_open("windows-1252", &status);
  }
  // Windows writes '?' for a character the page cannot hold.
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &status);
  converters_[code_page] = conv;
  return conv;
}

// Gives the UTF-8 text of each of the 256 bytes, or null when the page cannot be converted byte by
// byte. Callers must hold mutex_.
const std::array<std::string, 256>* IcuCodePages::ByteTable(unsigned code_page) {
  auto it = byte_tables_.find(code_page);
  if (it != byte_tables_.end()) return it->second.get();
  std::unique_ptr<std::array<std::string, 256>> table;
  UConverter* conv = Converter(code_page);
  UErrorCode status = U_ZERO_ERROR;
  // A single-byte converter keeps no state between bytes: a text converts
  // as its bytes one by one do.
  if (ucnv_getType(conv) == UCNV_SBCS) {
    table = std::make_unique<std::array<std::string, 256>>();
    for (int b = 0; b < 256 && table != nullptr; ++b) {
      const char byte = static_cast<char>(b);
      UChar wide[8];
      ucnv_resetToUnicode(conv);
      status = U_ZERO_ERROR;
      const int32_t length = ucnv_toUChars(conv, wide, 8, &byte, 1, &status);
      if (U_FAILURE(status)) {
        // One byte that fails ends the loop and drops the table, and texts in this page then go
        // through the converter.
        table.reset();
      } else {
        (*table)[b] = IcuUtf16ToUtf8(std::u16string_view(wide, static_cast<size_t>(length)));
      }
    }
  }
  // A null result is stored as well, so a multi-byte page is examined only once.
  return (byte_tables_[code_page] = std::move(table)).get();
}

std::string IcuCodePages::FromUtf8(std::string_view utf8, unsigned code_page) {
  if (code_page == code_page::kUtf8) return IcuValidUtf8(utf8);
  if (AsciiCompatible(code_page) && IsAscii(utf8)) return std::string(utf8);
  const std::u16string wide = IcuUtf8ToUtf16(utf8);
  // Written out by hand and without a byte order mark: U+20AC becomes AC 20 in little-endian and
  // 20 AC in big-endian order.
  if (code_page == code_page::kUtf16Le || code_page == code_page::kUtf16Be) {
    std::string out;
    out.reserve(wide.size() * 2);
    for (char16_t c : wide) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      if (code_page == code_page::kUtf16Le) {
        out += lo;
        out += hi;
      } else {
        out += hi;
        out += lo;
      }
    }
    return out;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  UConverter* conv = Converter(code_page);
  ucnv_resetFromUnicode(conv);
  // ICU's macro allows for ten extra characters: 5 units at up to 2 bytes each give (5 + 10) * 2 =
  // 30, and one more byte holds the terminating zero.
  std::string out(
      static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(wide.size(), ucnv_getMaxCharSize(conv))) +
          1,
      '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                         reinterpret_cast<const UChar*>(wide.data()),
                                         static_cast<int32_t>(wide.size()), &status);
  // A failed conversion gives an empty string, which the caller cannot tell from empty input.
  if (U_FAILURE(status)) return std::string();
  out.resize(length);
  return out;
}

std::string IcuCodePages::ToUtf8(std::string_view bytes, unsigned code_page) {
  if (code_page == code_page::kUtf8) return IcuValidUtf8(bytes);
  if (code_page == code_page::kUtf16Le || code_page == code_page::kUtf16Be) {
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::vector<UChar> wide(bytes.size() / 2);
    for (size_t i = 0; i < wide.size(); ++i) {
      const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
      const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
      wide[i] =
          static_cast<UChar>(code_page == code_page::kUtf16Le ? (b0 | b1 << 8) : (b1 | b0 << 8));
    }
    return IcuUtf16ToUtf8(std::u16string_view(wide.data(), wide.size()));
  }
  // Must come after the UTF-16 branch, whose bytes can all be below 0x80 and still need pairing,
  // as in 41 00.
  if (IsAscii(bytes)) return std::string(bytes);
  std::vector<UChar> wide;
  {
    // The lock covers only the table and the converter; the last step to UTF-8 works on the local
    // buffer after it is released.
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::array<std::string, 256>* table = ByteTable(code_page)) {
      size_t longest = 0;
      for (const std::string& utf8 : *table) longest = std::max(longest, utf8.size());
      // Sized for the worst case, so that the loop can copy without checking for room: 10 bytes
      // with a longest entry of 3 reserve 30, and the unused end is cut off afterwards.
      std::string out(bytes.size() * longest, '\0');
      char* end = out.data();
      for (unsigned char b : bytes) {
        const std::string& utf8 = (*table)[b];
        std::memcpy(end, utf8.data(), utf8.size());
        end += utf8.size();
      }
      out.resize(static_cast<size_t>(end - out.data()));
      return out;
    }
    UConverter* conv = Converter(code_page);
    ucnv_resetToUnicode(conv);
    // Room for two UTF-16 units per input byte and the terminating zero.
    wide.resize(bytes.size() * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::string();
    wide.resize(length);
  }
  return IcuUtf16ToUtf8(std::u16string_view(wide.data(), wide.size()));
}

}  // namespace kv
