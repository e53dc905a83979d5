#include "platform/posix/icu_text.h"

#include <unicode/casemap.h>
#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>

#include <algorithm>
#include <vector>

#include "platform/ascii.h"

namespace kv {
namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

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

// Lower-cases text into out (of text's size) by the simple mappings of
// ASCII and the basic Cyrillic block (U+0400..U+045F), which are what the
// locale's lowering does to them, in place of the same number of bytes.
// False at the first other character.
bool LowerAsciiCyrillic(std::string_view text, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      continue;
    }
    if (i + 1 == n || (p[i + 1] & 0xC0) != 0x80) return false;
    const unsigned char c = p[i + 1];
    unsigned char lead = b, trail = c;
    if (b == 0xD0) {
      if (c < 0x90) {  // U+0400..U+040F -> U+0450..U+045F
        lead = 0xD1;
        trail = static_cast<unsigned char>(c + 0x10);
      } else if (c < 0xA0) {  // U+0410..U+041F -> U+0430..U+043F
        trail = static_cast<unsigned char>(c + 0x20);
      } else if (c < 0xB0) {  // U+0420..U+042F -> U+0440..U+044F
        lead = 0xD1;
        trail = static_cast<unsigned char>(c - 0x20);
      }
    } else if (b != 0xD1 || c >= 0xA0) {
      return false;
    }
    out[i] = static_cast<char>(lead);
    out[i + 1] = static_cast<char>(trail);
    ++i;
  }
  return true;
}

// The characters a collation key may hold.
bool IsKeyCandidate(char32_t c) { return c < 0x80 || (c >= 0x400 && c < 0x460); }

// Removes from candidates the characters of every contraction (or prefix
// context) of the collator that consists of candidates only: within a
// keyed text such characters would not collate one by one.
void DropContractions(const USet* contractions, std::vector<char32_t>* candidates) {
  const int32_t items = uset_getItemCount(contractions);
  std::vector<UChar> buffer(64);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0, end = 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uset_getItem(contractions, i, &start, &end, buffer.data(),
                                  static_cast<int32_t>(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      buffer.resize(static_cast<size_t>(length) + 1);
      status = U_ZERO_ERROR;
      length = uset_getItem(contractions, i, &start, &end, buffer.data(),
                            static_cast<int32_t>(buffer.size()), &status);
    }
    if (U_FAILURE(status) || length <= 0) continue;  // a range of single code points
    std::vector<char32_t> chars;
    bool all_candidates = true;
    for (int32_t k = 0; k < length; ++k) {
      const char32_t c = buffer[k];
      if (!IsKeyCandidate(c)) all_candidates = false;
      chars.push_back(c);
    }
    if (!all_candidates) continue;
    std::erase_if(*candidates, [&chars](char32_t c) {
      return std::find(chars.begin(), chars.end(), c) != chars.end();
    });
  }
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
  auto icu_lower = [this](std::string_view part) {
    return CaseConvert(part,
                       [this](char* dest, int32_t cap, std::string_view src, UErrorCode* status) {
                         return ucasemap_utf8ToLower(case_map_, dest, cap, src.data(),
                                                     static_cast<int32_t>(src.size()), status);
                       });
  };
  // Line by line: lines of ASCII and basic Cyrillic are lowered by table,
  // runs of other lines by ICU. No lowering looks at context across a line
  // break (a final sigma's context stops at it), so the result is ICU's.
  std::string out;
  out.reserve(text.size());
  size_t run = std::string_view::npos;  // start of the lines left to ICU
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(start, end - start);
    const size_t at = out.size();
    out.resize(at + line.size());
    if (!LowerAsciiCyrillic(line, out.data() + at)) {
      out.resize(at);
      if (run == std::string_view::npos) run = start;
    } else if (run != std::string_view::npos) {
      out.insert(at, icu_lower(text.substr(run, start - run)));  // the run comes first
      run = std::string_view::npos;
    }
    start = end;
  }
  if (run != std::string_view::npos) out += icu_lower(text.substr(run));
  return out;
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

namespace kv {

void IcuText::BuildKeyWeights() {
  if (collator_no_case_ == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  USet* expansions = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator_no_case_, contractions, expansions, true, &status);
  UCollator* primary = U_SUCCESS(status) ? ucol_clone(collator_no_case_, &status) : nullptr;
  if (primary == nullptr || U_FAILURE(status)) {
    if (primary != nullptr) ucol_close(primary);
    uset_close(contractions);
    uset_close(expansions);
    return;
  }
  ucol_setStrength(primary, UCOL_PRIMARY);

  // A character that expands to several collation elements or takes part
  // in a contraction does not collate as one weight of its own.
  std::vector<char32_t> candidates;
  for (char32_t c = 0; c < kKeyedLimit; ++c) {
    if (IsKeyCandidate(c) && !uset_contains(expansions, static_cast<UChar32>(c))) {
      candidates.push_back(c);
    }
  }
  DropContractions(contractions, &candidates);
  uset_close(contractions);
  uset_close(expansions);

  auto collate = [](UCollator* coll, char32_t a, char32_t b) {
    const UChar ua = static_cast<UChar>(a), ub = static_cast<UChar>(b);
    return ucol_strcoll(coll, &ua, 1, &ub, 1);
  };
  // Characters the collation ignores completely are left out of keys; one
  // ignored only on the first level would still count on the second.
  std::vector<char32_t> weighted;
  for (char32_t c : candidates) {
    const UChar u = static_cast<UChar>(c);
    if (ucol_strcoll(collator_no_case_, &u, 1, nullptr, 0) == UCOL_EQUAL) {
      key_weights_[c] = 1;
    } else if (ucol_strcoll(primary, &u, 1, nullptr, 0) != UCOL_EQUAL) {
      weighted.push_back(c);
    }
  }
  // The primary weights ranked. Characters of one primary weight must also
  // agree on the second level (case alone differs on the third, which the
  // case-ignoring collation does not look at); a weight whose characters
  // differ there is not keyed.
  std::stable_sort(weighted.begin(), weighted.end(),
                   [&](char32_t a, char32_t b) { return collate(primary, a, b) == UCOL_LESS; });
  int rank = 2;
  for (size_t i = 0; i < weighted.size();) {
    size_t end = i + 1;
    while (end < weighted.size() && collate(primary, weighted[i], weighted[end]) == UCOL_EQUAL) {
      ++end;
    }
    bool same_second_level = true;
    for (size_t k = i + 1; k < end; ++k) {
      same_second_level =
          same_second_level && collate(collator_no_case_, weighted[i], weighted[k]) == UCOL_EQUAL;
    }
    if (same_second_level && rank <= 255) {
      for (size_t k = i; k < end; ++k) key_weights_[weighted[k]] = static_cast<uint8_t>(rank);
    }
    ++rank;
    i = end;
  }
  ucol_close(primary);
}

bool IcuText::AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) {
  if (!ignore_case) return false;
  std::call_once(key_weights_built_, [this] { BuildKeyWeights(); });
  const size_t kept = key->size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    char32_t c = *p++;
    if (c >= 0x80) {
      // Two-byte UTF-8 of U+0400..U+045F: D0 80..BF, D1 80..9F.
      if ((c != 0xD0 && c != 0xD1) || p == end || (*p & 0xC0) != 0x80) {
        key->resize(kept);
        return false;
      }
      c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
      if (c >= kKeyedLimit) {
        key->resize(kept);
        return false;
      }
    }
    const uint8_t weight = key_weights_[c];
    if (weight == 0) {
      key->resize(kept);
      return false;
    }
    if (weight > 1) key->push_back(static_cast<char>(weight));
  }
  return true;
}

}  // namespace kv
