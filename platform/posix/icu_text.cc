#include "platform/posix/icu_text.h"

#include <unicode/casemap.h>
#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

namespace kv {
namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Runs one of ICU's UTF-8 case functions, growing the buffer once when the
// result is longer than the input.
template <typename Fn>
std::string CaseConvert(std::string_view text, Fn fn) {
  std::string out(text.size() + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = fn(out.data(), static_cast<int32_t>(out.size()), text, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(length) + 1, '\0');
    status = U_ZERO_ERROR;
    length = fn(out.data(), static_cast<int32_t>(out.size()), text, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(length);
  return out;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  if (IsAscii(text)) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  return CaseConvert(text, [](char* dest, int32_t cap, std::string_view src, UErrorCode* status) {
    return icu::CaseMap::utf8Fold(0, src.data(), static_cast<int32_t>(src.size()), dest, cap,
                                  nullptr, *status);
  });
}

IcuText::IcuText(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  case_map_ = ucasemap_open(locale, 0, &status);
  status = U_ZERO_ERROR;
  collator_ = ucol_open(locale, &status);
  status = U_ZERO_ERROR;
  collator_no_case_ = ucol_open(locale, &status);
  if (collator_no_case_ != nullptr) ucol_setStrength(collator_no_case_, UCOL_SECONDARY);
  // ICU's Russian collation puts Cyrillic first; CompareString on a
  // Russian Windows keeps the Unicode order of the scripts: Latin first.
  const int32_t scripts[] = {USCRIPT_LATIN, USCRIPT_CYRILLIC};
  for (UCollator* c : {collator_, collator_no_case_}) {
    status = U_ZERO_ERROR;
    if (c != nullptr) ucol_setReorderCodes(c, scripts, 2, &status);
  }
}

IcuText::~IcuText() {
  if (case_map_ != nullptr) ucasemap_close(case_map_);
  if (collator_ != nullptr) ucol_close(collator_);
  if (collator_no_case_ != nullptr) ucol_close(collator_no_case_);
}

std::string IcuText::ToLower(std::string_view text) {
  if (IsAscii(text) || case_map_ == nullptr) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  return CaseConvert(text,
                     [this](char* dest, int32_t cap, std::string_view src, UErrorCode* status) {
                       return ucasemap_utf8ToLower(case_map_, dest, cap, src.data(),
                                                   static_cast<int32_t>(src.size()), status);
                     });
}

std::string IcuText::ToUpper(std::string_view text) {
  if (IsAscii(text) || case_map_ == nullptr) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
  }
  return CaseConvert(text,
                     [this](char* dest, int32_t cap, std::string_view src, UErrorCode* status) {
                       return ucasemap_utf8ToUpper(case_map_, dest, cap, src.data(),
                                                   static_cast<int32_t>(src.size()), status);
                     });
}

bool IcuText::EqualNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

int IcuText::Collate(std::string_view a, std::string_view b, bool ignore_case) {
  UCollator* coll = ignore_case ? collator_no_case_ : collator_;
  if (coll == nullptr) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = ucol_strcollUTF8(coll, a.data(), static_cast<int32_t>(a.size()),
                                              b.data(), static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

}  // namespace kv
