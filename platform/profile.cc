/*
 * Converts the text of INI entries to integers and booleans on top of the virtual ReadString, so
 * an implementation of Profile supplies only the string access.
 */
#include "platform/profile.h"

#include <cstdint>

namespace kv {

bool ParseProfileInteger(const std::string& text, int* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A bare sign, "$" or "0x" has no digits left and is refused.
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // The limit is checked after each digit, so v stays within 32 bits and this product cannot
    // overflow 64.
    v = v * base + digit;
    // Hexadecimal takes the full 32-bit range (as $FFFFFFFF reads -1);
    // decimal must fit a signed 32-bit integer.
    if (v > (base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull))) {
      return false;
    }
  }
  // The sign applies after the 32-bit reading: "-$FFFFFFFF" is first -1, then 1.
  const int64_t signed_value =
      base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int64_t>(v);
  *value = static_cast<int>(negative ? -signed_value : signed_value);
  return true;
}

int Profile::ReadInteger(const std::string& file, const std::string& section,
                         const std::string& key, int def) {
  const std::string text = ReadString(file, section, key, "");
  int value;
  return ParseProfileInteger(text, &value) ? value : def;
}

bool Profile::ReadBool(const std::string& file, const std::string& section, const std::string& key,
                       bool def) {
  // Any number but 0 is true; a word such as "yes" does not parse and yields def.
  return ReadInteger(file, section, key, def ? 1 : 0) != 0;
}

}  // namespace kv
