// The one UTF-8/UTF-16 conversion of the program.

#include "platform/utf.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(UtfTest, ConvertsEveryPlaneBothWays) {
  const std::string text = "A\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, Я, €, 😀
  const std::u16string units = Utf8ToUtf16(text);
  EXPECT_EQ(units, (std::u16string{u'A', u'Я', u'€', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(units), text);
  EXPECT_EQ(Utf16Length(text), 5u);
  EXPECT_EQ(Utf8ToUtf16Bytes("Aя", false), std::string("A\0\x4F\x04", 4));
  EXPECT_EQ(Utf8ToUtf16Bytes("Aя", true), std::string("\0A\x04\x4F", 4));
  EXPECT_EQ(Utf16BytesToUtf8(std::string("\0A\x04\x4F\x00", 5), true), "Aя");
  EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)).size(), 3u);
}

TEST(UtfTest, ReplacesMalformedInputOneByteAtATime) {
  struct Row {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const Row rows[] = {
      {"\x80", r},                          // a stray continuation byte
      {"\xD0", r},                          // cut off
      {"\xE2\x82", r + r},                  // cut off after two bytes
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xFF"
       "a",
       r + "a"},
  };
  for (const Row& row : rows) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(row.in)), row.out);
  // A lone surrogate in UTF-16 becomes U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), r + "x");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), r);
}

}  // namespace
}  // namespace kv
