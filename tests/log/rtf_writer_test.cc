// The RTF writer: the document is read back by a small reader of the control
// words it uses, so colours, bold runs and every character survive.

#include "log/rtf_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "log/event_log.h"
#include "platform/posix/icu_codepages.h"

namespace kv {
namespace {

// Doubles as the expected value and the parsed result. The defaulted comparison covers text,
// colour and bold, and color uses the same zero-based index that AddParagraph takes.
struct ReadParagraph {
  std::string text;
  size_t color = 0;  // index into the colour table (\cf minus one)
  bool bold = false;
  friend bool operator==(const ReadParagraph&, const ReadParagraph&) = default;
};

// depth_at_end starts at -1 so that a document that was never read cannot pass for one with
// balanced braces. colors leaves out the automatic entry, so its indexes match
// ReadParagraph::color.
struct ReadDocument {
  std::vector<RtfColor> colors;
  std::vector<ReadParagraph> paragraphs;
  int depth_at_end = -1;
};

// Picks one to four bytes by the size of the code point; U+1F600, for example, becomes F0 9F 98
// 80. Surrogates are not refused but encoded as three bytes, so one never equals a decoded 1251
// character when ReadRtf compares fallbacks.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads the subset of RTF the writer produces: groups, \cfN, \b, \b0, \par,
// \line, \tab, \'xx (decoded as code page 1251), \uN with one fallback
// character, escaped symbols, and the colour table. Bytes above 0x7F must
// never appear raw: the document is 7-bit.
ReadDocument ReadRtf(const std::string& rtf, CodePages& codepages) {
  ReadDocument doc;
  // Depth 1 is the body of the document. Tables sit in nested groups, so their text and most of
  // their words are skipped by testing for depth 1.
  int depth = 0;
  bool in_colortbl = false;
  RtfColor pending;
  ReadParagraph current;
  char16_t high_surrogate = 0;
  size_t i = 0;
  while (i < rtf.size()) {
    const char c = rtf[i];
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "raw 8-bit byte at " << i;
    if (c == '{') {
      ++depth, ++i;
      continue;
    }
    if (c == '}') {
      if (in_colortbl) {
        // The table's first entry is the "auto" colour that \cf0 names.
        if (!doc.colors.empty()) doc.colors.erase(doc.colors.begin());
        in_colortbl = false;
      }
      --depth, ++i;
      continue;
    }
    // Raw line ends in RTF source are not text; breaks come only from \par and \line.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      // A semicolon ends a colour entry. The one right after \colortbl pushes a default colour,
      // the automatic entry that is erased when the group closes, so four semicolons leave three
      // colours.
      if (c == ';' && in_colortbl) {
        doc.colors.push_back(pending);
        pending = {};
      } else if (depth == 1) {
        current.text += c;
      }
      ++i;
      continue;
    }
    ++i;  // the backslash
    if (i >= rtf.size()) break;
    const char s = rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      if (depth == 1) current.text += s;
      ++i;
      continue;
    }
    if (s == '\'') {
      const std::string hex = rtf.substr(i + 1, 2);
      const char byte = static_cast<char>(std::stoi(hex, nullptr, 16));
      if (depth == 1) current.text += codepages.ToUtf8(std::string(1, byte), 1251);
      // Passes the quote and its two hex digits.
      i += 3;
      continue;
    }
    // A control word is letters, an optional minus, digits and at most one space that ends it. In
    // "\b0  \par" the first space is that delimiter and the second is text, which is how a
    // paragraph of a single blank survives.
    size_t j = i;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    const std::string word = rtf.substr(i, j - i);
    size_t k = j;
    if (k < rtf.size() && rtf[k] == '-') ++k;
    while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
    const std::string number = rtf.substr(j, k - j);
    if (k < rtf.size() && rtf[k] == ' ') ++k;  // the delimiter belongs to the word
    i = k;
    // A word without a number counts as 1, so a bare \b switches bold on and \b0 switches it off.
    const int n = number.empty() ? 1 : std::stoi(number);
    if (word == "colortbl") {
      in_colortbl = true;
    } else if (in_colortbl && word == "red") {
      pending.red = static_cast<uint8_t>(n);
    } else if (in_colortbl && word == "green") {
      pending.green = static_cast<uint8_t>(n);
    } else if (in_colortbl && word == "blue") {
      pending.blue = static_cast<uint8_t>(n);
    } else if (depth != 1) {
      // Comes after the colour words, which are read inside a nested group, and before the body
      // words, so that words of other nested groups cannot change the current paragraph.
      continue;
    } else if (word == "cf") {
      // \cf1 is the first real colour and becomes index 0. \cf0 would wrap to the largest size_t
      // and so match no expected index.
      current.color = static_cast<size_t>(n) - 1;
    } else if (word == "b") {
      current.bold = n != 0;
    } else if (word == "par") {
      // Only the text is cleared: colour and bold stay in force until another control word changes
      // them.
      doc.paragraphs.push_back(current);
      current.text.clear();
    } else if (word == "line") {
      current.text += '\n';
    } else if (word == "tab") {
      current.text += '\t';
    } else if (word == "u") {
      const auto unit = static_cast<char16_t>(n < 0 ? n + 0x10000 : n);
      // Skip the one fallback character: "?" or the character's 1251 byte.
      if (rtf.compare(i, 2, "\\'") == 0) {
        const char byte = static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
        std::string expected;
        AppendUtf8(expected, unit);
        const std::string fallback = codepages.ToUtf8(std::string(1, byte), 1251);
        // The fallback must be the same character in 1251 or a question mark. Half of a surrogate
        // pair has no character of its own, so only the question mark passes there.
        EXPECT_TRUE(fallback == expected || fallback == "?") << "fallback of " << n;
        i += 4;
      } else {
        ADD_FAILURE() << "no fallback character after \\u" << n;
      }
      // A high surrogate is held without adding text until the low one completes it. For D83D DE00
      // the sum is 0x10000 + 0xF400 + 0x200, which is U+1F600.
      if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        AppendUtf8(current.text, 0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00));
      } else {
        AppendUtf8(current.text, unit);
      }
    }
  }
  doc.depth_at_end = depth;
  return doc;
}

class RtfWriterTest : public ::testing::Test {
 protected:
  // The writer and the reader share these code pages, so fallback bytes are made and decoded by
  // the same tables.
  IcuCodePages codepages_{1251, 866};
};

TEST_F(RtfWriterTest, HeaderDeclaresCodePageCyrillicFontAndColours) {
  RtfWriter writer(codepages_, LogColorTable());
  writer.AddParagraph("x", 0, false);
  const std::string rtf = writer.Finish();
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1251\\deff0")) << rtf;
  EXPECT_NE(rtf.find("\\fcharset204"), std::string::npos);
  // The lone semicolon at the start is the automatic entry, which is why colour 0 of AddParagraph
  // is written as \cf1.
  EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"
                     "\\red0\\green128\\blue0;}"),
            std::string::npos);
  EXPECT_NE(rtf.find("\\uc1"), std::string::npos);
}

TEST_F(RtfWriterTest, ParagraphsReadBackWithTextColourAndBold) {
  // Besides the alphabets, the rows hold text that looks like RTF: backslashes, braces and a
  // literal \par must come back as characters and not act as control words. Neighbouring rows
  // differ in style, so a missed switch of colour or bold shows up.
  const std::vector<ReadParagraph> paragraphs = {
      {"plain ASCII line", 0, false},
      {"Системная информация: жёлтый ЁЁ №5 «кавычки» — тире", 1, true},
      {"C:\\Temp\\\\KV_Temp {braces} and \\par as text", 2, false},
      {"tab\there", 0, true},
      {"", 1, false},
      {"outside 1251: 日本 ∑ € ok", 0, false},
      {"beyond the BMP: 😀!", 2, true},
      {" ", 0, false},
  };
  RtfWriter writer(codepages_, LogColorTable());
  for (const ReadParagraph& p : paragraphs) writer.AddParagraph(p.text, p.color, p.bold);
  const std::string rtf = writer.Finish();

  const ReadDocument doc = ReadRtf(rtf, codepages_);
  EXPECT_EQ(doc.depth_at_end, 0);
  ASSERT_EQ(doc.colors.size(), 3u);
  EXPECT_EQ(doc.colors[1].blue, 255);
  EXPECT_EQ(doc.colors[2].green, 128);
  EXPECT_EQ(doc.paragraphs, paragraphs);
}

TEST_F(RtfWriterTest, CharactersAreUnicodeWithTheir1251ByteOrQuestionMarkAsFallback) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"а", "\\u1072\\'e0"},  // Cyrillic small a, byte 0xE0 of 1251
      {"Я", "\\u1071\\'df"},
      {"ё", "\\u1105\\'b8"},
      {"€", "\\u8364\\'88"},  // in 1251 at 0x88
      {"abc", "abc"},
      {"日 x", "\\u26085\\'3f x"},
      {"\xEF\xBF\xBD", "\\u-3\\'3f"},        // U+FFFD is above 32767: negative
      {"😀", "\\u-10179\\'3f\\u-8704\\'3f"},  // surrogate pair D83D DE00
      {"\\", "\\\\"},
      {"{", "\\{"},
      {"}", "\\}"},
  };
  for (const Case& c : cases) {
    RtfWriter writer(codepages_, LogColorTable());
    writer.AddParagraph(c.text, 0, false);
    const std::string rtf = writer.Finish();
    // The search string runs from the style words to \par, so extra output before or after the
    // character would fail as well.
    EXPECT_NE(rtf.find(std::string("\\cf1\\b0 ") + c.expected + "\\par"), std::string::npos)
        << c.text << " in " << rtf;
  }
}

TEST_F(RtfWriterTest, MalformedUtf8IsReplacedNotOverread) {
  // Lone lead bytes, sequences cut off at the end, an overlong form, an encoded surrogate, stray
  // continuation bytes and an embedded NUL. The last needs its explicit length of 10, since a
  // plain literal would stop at the NUL.
  const std::string inputs[] = {
      "\xFF",     "\xC3",         "ab\xE2\x82", "\xF0\x9F\x98",
      "\xC0\xAF", "\xED\xA0\x80", "\x80\x80",   std::string("nul\0inside", 10),
  };
  for (const std::string& input : inputs) {
    RtfWriter writer(codepages_, LogColorTable());
    writer.AddParagraph(input, 7, true);  // an unknown colour falls back to the first
    const ReadDocument doc = ReadRtf(writer.Finish(), codepages_);
    // The replacement text itself is not compared. Each input must still give one paragraph, and
    // the checks inside ReadRtf for raw 8-bit bytes and for fallbacks apply here too.
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].color, 0u);
    EXPECT_TRUE(doc.paragraphs[0].bold);
  }
}

}  // namespace
}  // namespace kv
