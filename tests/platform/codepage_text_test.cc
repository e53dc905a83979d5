#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_text.h"
#include "platform/profile.h"

namespace kv {
namespace {

TEST(IcuCodePagesTest, RoundTripsCyrillicThroughAnsiAndOem) {
  IcuCodePages cp(1251, 866);
  const std::string text = "Имя файла: Ёж";
  const std::string ansi = cp.FromUtf8(text, 1251);
  EXPECT_EQ(ansi, "\xC8\xEC\xFF \xF4\xE0\xE9\xEB\xE0: \xA8\xE6");
  EXPECT_EQ(cp.ToUtf8(ansi, 1251), text);
  const std::string oem = cp.FromUtf8("Ёж", 866);
  EXPECT_EQ(oem, "\xF0\xA6");
  EXPECT_EQ(cp.ToUtf8(oem, 866), "Ёж");
}

TEST(IcuCodePagesTest, UnmappableCharactersBecomeQuestionMarks) {
  IcuCodePages cp(1251, 866);
  EXPECT_EQ(cp.FromUtf8("a日b", 1251), "a?b");
  EXPECT_EQ(cp.FromUtf8("a\xFF"
                        "b",
                        1251),
            "a?b");  // invalid UTF-8 input
}

TEST(IcuCodePagesTest, ConvertsUtf16BothWays) {
  IcuCodePages cp(1251, 866);
  EXPECT_EQ(cp.FromUtf8("Aж", code_page::kUtf16Le), std::string("A\0\x36\x04", 4));
  EXPECT_EQ(cp.FromUtf8("Aж", code_page::kUtf16Be), std::string("\0A\x04\x36", 4));
  EXPECT_EQ(cp.ToUtf8(std::string("A\0\x36\x04", 4), code_page::kUtf16Le), "Aж");
  EXPECT_EQ(cp.ToUtf8(std::string("\0A\x04\x36", 4), code_page::kUtf16Be), "Aж");
  EXPECT_EQ(cp.ToUtf8(std::string("A\0B", 3), code_page::kUtf16Le), "A");  // odd byte dropped
  // A lone surrogate cannot be UTF-8; it becomes the replacement character.
  EXPECT_EQ(cp.ToUtf8(std::string("\x00\xD8", 2), code_page::kUtf16Le), "\xEF\xBF\xBD");
}

TEST(IcuCodePagesTest, ReadsOtherPagesOfRealFiles) {
  IcuCodePages cp(1251, 866);
  EXPECT_EQ(cp.ToUtf8("h\x93te", 850), "hôte");
  EXPECT_EQ(cp.ToUtf8("\x83\x6F", 932), "バ");
}

TEST(IcuTextTest, CaseMappingAndComparisonCoverCyrillic) {
  IcuText text;
  EXPECT_EQ(text.ToLower("ВЕЛМАР-3D Home"), "велмар-3d home");
  EXPECT_EQ(text.ToUpper("ёлка"), "ЁЛКА");
  EXPECT_TRUE(text.EqualNoCase("KV_Temp", "kv_temp"));
  EXPECT_TRUE(text.EqualNoCase("Программы.CSV", "программы.csv"));
  EXPECT_FALSE(text.EqualNoCase("a", "ab"));
  EXPECT_EQ(text.Collate("абв", "АБВ", true), 0);
  EXPECT_NE(text.Collate("абв", "АБВ", false), 0);
  EXPECT_LT(text.Collate("Яблоко", "ящик", true), 0);
  // Ё sorts with Е, not after Я as its code point would.
  EXPECT_LT(text.Collate("ёж", "ель", true), 0);
  EXPECT_LT(text.Collate("ёлка", "ящик", true), 0);
}

TEST(IcuTextTest, CollationPutsLatinBeforeCyrillicAsWindowsDoes) {
  IcuText text;
  // A Russian Windows keeps the scripts in code order: digits, Latin, then
  // Cyrillic, letter case ignored when asked.
  std::vector<std::string> names = {"Яндекс", "zebra",  "Адрес", "Apple", "банк", "Zelvant",
                                    "apple",  "9 дней", "Ёж",    "mdm",   "МДМ"};
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return text.Collate(a, b, true) < 0;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"9 дней", "Apple", "apple", "mdm", "zebra", "Zelvant",
                                             "Адрес", "банк", "Ёж", "МДМ", "Яндекс"}));
  EXPECT_LT(text.Collate("Zelvant", "Адрес", false), 0);
  EXPECT_GT(text.Collate("ящик", "ZZZ", true), 0);
}

TEST(ProfileIntegerTest, ParsesDecimalAndHexadecimalForms) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},
      {"900", true, 900},
      {"-5", true, -5},
      {"0x1F", true, 31},
      {"$ff", true, 255},
      {"0XFFFFFFFF", true, -1},
      {"", false, 0},
      {"12a", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {" 1", false, 0},
      {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1},
      {"0x100000000", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int value = 12345;
    EXPECT_EQ(ParseProfileInteger(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace kv
