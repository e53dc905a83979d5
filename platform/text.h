// Text port: the locale's case mapping and collation (CharLower,
// CharUpper, CompareString on Windows), for UTF-8 strings.

#ifndef KVINTA_PLATFORM_TEXT_H_
#define KVINTA_PLATFORM_TEXT_H_

#include <string>
#include <string_view>

namespace kv {

class Text {
 public:
  virtual ~Text() = default;
  // Lower and upper case by the locale, Cyrillic included.
  virtual std::string ToLower(std::string_view text) = 0;
  virtual std::string ToUpper(std::string_view text) = 0;
  // True when a and b are equal without regard to letter case (as Windows
  // compares file and registry names).
  virtual bool EqualNoCase(std::string_view a, std::string_view b) = 0;
  // The locale's collation (CompareString): < 0, 0 or > 0. ignore_case adds
  // NORM_IGNORECASE.
  virtual int Collate(std::string_view a, std::string_view b, bool ignore_case) = 0;
  // For sorting many texts: appends to *key a key of text such that keys
  // compared byte by byte (as unsigned bytes, a prefix first) order their
  // texts exactly as Collate with the same ignore_case does, equal keys
  // meaning Collate gives 0. A port may key only some texts: it returns
  // false (leaving *key as it was) for the others, which the caller then
  // compares with Collate. By default no text is keyed.
  virtual bool AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) {
    (void)text;
    (void)ignore_case;
    (void)key;
    return false;
  }
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_TEXT_H_
