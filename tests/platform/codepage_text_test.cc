#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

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

TEST(IcuCodePagesTest, SingleBytePagesConvertEveryByteAsTheConverterDoes) {
  IcuCodePages cp(1251, 866);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (unsigned page : {1251u, 1252u, 866u, 850u, 1250u}) {
    SCOPED_TRACE(page);
    // The converter itself, on the whole text at once.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(IcuConverterName(page).c_str(), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::u16string wide(600, u'\0');
    const int32_t length =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(wide.data()), 600, all.data(), 256, &status);
    ucnv_close(conv);
    ASSERT_TRUE(U_SUCCESS(status));
    wide.resize(static_cast<size_t>(length));
    std::string expected(wide.size() * 3, '\0');
    int32_t written = 0;
    u_strToUTF8WithSub(expected.data(), static_cast<int32_t>(expected.size()), &written,
                       reinterpret_cast<const UChar*>(wide.data()), length, 0xFFFD, nullptr,
                       &status);
    expected.resize(static_cast<size_t>(written));
    EXPECT_EQ(cp.ToUtf8(all + all, page), expected + expected);
  }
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

// UTF-8 of a code point below U+0800.
std::string Utf8(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

TEST(IcuTextTest, LowersEveryCharacterAsIcuDoes) {
  IcuText text;
  // ASCII and basic Cyrillic are lowered by table; after a "€" (neither a
  // letter nor ignored by casing) a line goes through ICU. Both must agree
  // for every character around them.
  for (char32_t c = 1; c < 0x800; ++c) {
    const std::string ch = Utf8(c);
    EXPECT_EQ(text.ToLower(ch), text.ToLower("€" + ch).substr(3))
        << std::hex << static_cast<uint32_t>(c);
  }
  // Lines of either kind mixed; a final sigma keeps its context within its
  // line.
  EXPECT_EQ(text.ToLower("ВЕЛМАР-3D\nÉCOLE ΣΑΣ\r\nΣ\nИмя ЁЖ\nΣΑΣ"),
            "велмар-3d\nécole σας\r\nσ\nимя ёж\nσας");
}

// Checks that the collation keys order texts exactly as Collate does: the
// texts sorted by key, every neighbouring pair must compare alike (which,
// both orders being total, makes every pair compare alike). Returns how
// many texts were keyed.
size_t ExpectKeysOrderAsCollate(IcuText& text, const std::vector<std::string>& texts) {
  struct Keyed {
    std::string text, key;
  };
  std::vector<Keyed> keyed;
  for (const std::string& t : texts) {
    std::string key = "prefix";
    if (!text.AppendCollationKey(t, true, &key)) {
      EXPECT_EQ(key, "prefix") << "a refused text leaves the key as it was";
      continue;
    }
    keyed.push_back({t, key.substr(6)});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  for (size_t i = 0; i + 1 < keyed.size(); ++i) {
    const int expected = keyed[i].key == keyed[i + 1].key ? 0 : -1;
    const int collated = text.Collate(keyed[i].text, keyed[i + 1].text, true);
    EXPECT_EQ(collated < 0 ? -1 : (collated > 0 ? 1 : 0), expected)
        << "\"" << keyed[i].text << "\" vs \"" << keyed[i + 1].text << "\"";
    if (::testing::Test::HasFailure()) break;
  }
  return keyed.size();
}

TEST(IcuTextTest, CollationKeysOrderEveryShortTextAsCollate) {
  IcuText text;
  // Every text of one and two characters from ASCII and the basic Cyrillic
  // block (with Ё, which the collation spreads over two elements), and a few
  // characters beyond that keys never hold.
  std::vector<char32_t> chars;
  for (char32_t c = 0; c < 0x80; ++c) chars.push_back(c);
  for (char32_t c = 0x400; c < 0x460; ++c) chars.push_back(c);
  for (char32_t c : {0xE9u, 0xDFu, 0x306u, 0x308u, 0xB7u}) chars.push_back(c);
  std::vector<std::string> texts = {""};
  for (char32_t a : chars) {
    texts.push_back(Utf8(a));
    for (char32_t b : chars) texts.push_back(Utf8(a) + Utf8(b));
  }
  const size_t keyed = ExpectKeysOrderAsCollate(text, texts);
  EXPECT_GT(keyed, texts.size() / 2);  // most of them take the fast way

  std::string key;
  EXPECT_TRUE(text.AppendCollationKey("aa.dll@Компонент\r\n", true, &key));
  EXPECT_FALSE(text.AppendCollationKey("ёлка", true, &key));  // Ё: two elements
  EXPECT_FALSE(text.AppendCollationKey("caf\xC3\xA9", true, &key));
  EXPECT_FALSE(text.AppendCollationKey("a\xD0", true, &key));  // cut UTF-8
  EXPECT_FALSE(text.AppendCollationKey("abc", false, &key));   // case counts: not keyed
}

TEST(IcuTextTest, CollationKeysOrderLongerTextsAsCollate) {
  IcuText text;
  // Inventory-like texts: names that are prefixes of others, case variants,
  // separators, digits, blanks and line ends, in Latin and Cyrillic.
  const std::vector<std::string> pieces = {
      "aa", "AA",  ".dll", "@",         "\r\n", " ", "\\", "-", "_",  "1",    "10", "9",
      "Ёж", "ель", "Е",    "Компонент", "part", "Z", "z",  "'", "\t", "\x01", "я"};
  std::mt19937 random(11);
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const int n = static_cast<int>(random() % 6);
    for (int k = 0; k < n; ++k) t += pieces[random() % pieces.size()];
    texts.push_back(t);
  }
  EXPECT_GT(ExpectKeysOrderAsCollate(text, texts), texts.size() / 4);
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
