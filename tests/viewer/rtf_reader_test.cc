/*
 * Checks that the RTF reader turns documents into the expected paragraphs, runs and styles. Sample
 * files are compared with known text or formatting, a document made by the log writer is read
 * back, and small literals each test one rule of the format. Most checks look only at paragraph
 * texts, while those on formatting also compare colour, highlight, bold, italic and underline. One
 * set of code pages, 1251 and 866, serves all reads, and a document may override it through its
 * own code page or font charset.
 */
#include "viewer/rtf_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/rtf_writer.h"
#include "platform/posix/icu_codepages.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// The folder comes from a macro set by the build, so the sample files have to be present on the
// host that runs the tests.
std::string Interop(const std::string& name) {
  return kvtest::ReadHostFile(std::string(KV_INTEROP_DIR) + "/rtf/" + name);
}

std::vector<std::string> Texts(const std::vector<Paragraph>& paragraphs) {
  std::vector<std::string> texts;
  for (const Paragraph& p : paragraphs) texts.push_back(p.Text());
  return texts;
}

// The run holding needle, or nullptr.
const TextRun* RunWith(const std::vector<Paragraph>& paragraphs, const std::string& needle) {
  // The result points into the given paragraphs and is valid only as long as they are. Text split
  // over two runs is not found, because each run is searched alone.
  for (const Paragraph& p : paragraphs) {
    for (const TextRun& run : p.runs) {
      if (run.text.find(needle) != std::string::npos) return &run;
    }
  }
  return nullptr;
}

class RtfReaderTest : public ::testing::Test {
 protected:
  IcuCodePages codepages_{1251, 866};
};

TEST_F(RtfReaderTest, RichEditCp1251DocumentMatchesItsPlainText) {
  std::string rtf = Interop("striprtf_bytes_cp1251_ukrainian.rtf");
  // Stops with a clear failure when the sample could not be read, instead of comparing empty
  // results.
  ASSERT_FALSE(rtf.empty());
  ASSERT_TRUE(LooksLikeRtf(rtf));
  std::vector<Paragraph> doc = ReadRtf(rtf, codepages_);
  std::string text;
  // A line break goes after each paragraph, the last one included, so the expected file has to end
  // with one too.
  for (const Paragraph& p : doc) text += p.Text() + "\n";
  EXPECT_EQ(text, Interop("striprtf_bytes_cp1251_ukrainian.expected.txt"));

  const TextRun* title = RunWith(doc, "УХВАЛА");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->style.bold);
  EXPECT_EQ(title->style.color, (Rgb{0, 0, 0}));
  // A highlight set to white is not the same as no highlight, which is an empty optional.
  EXPECT_EQ(title->style.highlight, (Rgb{255, 255, 255}));
  const TextRun* date = RunWith(doc, "27 грудня 2018 року");
  ASSERT_NE(date, nullptr);
  EXPECT_FALSE(date->style.bold);
}

// The Japanese text comes out right only if charset 128 of the font selects code page 932 for the
// bytes.
TEST_F(RtfReaderTest, FontCharsetChoosesTheCodePageOverAnsicpg) {
  std::vector<Paragraph> doc =
      ReadRtf(Interop("rtfpipe_RtfParserTest_4_msftedit_fcharset128.rtf"), codepages_);
  ASSERT_EQ(doc.size(), 1u);
  ASSERT_EQ(doc[0].runs.size(), 1u);
  EXPECT_EQ(doc[0].runs[0].text, "バージョンアップ注文書（銀行振込）");
  EXPECT_TRUE(doc[0].runs[0].style.bold);
  EXPECT_TRUE(doc[0].runs[0].style.underline);
}

TEST_F(RtfReaderTest, WordPadListsWithTrailingNul) {
  std::string rtf = Interop("rtfpipe_List_wordpad_win10_lists.rtf");
  // Makes sure the sample still ends in a zero byte. That byte must add neither a character nor a
  // paragraph to the result.
  ASSERT_EQ(rtf.back(), '\0');
  EXPECT_EQ(Texts(ReadRtf(rtf, codepages_)),
            (std::vector<std::string>{"Paragraph", "•\tBullet", "•\tBullet 2", "Paragraph 2",
                                      "1.\tList 1", "2.\tList 2"}));
}

TEST_F(RtfReaderTest, ColourTableUnderlineAndUlnone) {
  std::vector<Paragraph> doc =
      ReadRtf(Interop("rtfpipe_Issue42_msftedit_colortbl.rtf"), codepages_);
  ASSERT_EQ(doc.size(), 2u);
  ASSERT_EQ(doc[0].runs.size(), 1u);
  EXPECT_EQ(doc[0].runs[0].text, "Overview of Policy/Claims");
  EXPECT_TRUE(doc[0].runs[0].style.bold);
  EXPECT_EQ(doc[0].runs[0].style.color, (Rgb{0, 0, 0}));
  ASSERT_EQ(doc[1].runs.size(), 1u);
  // Holds only when the run has nothing but blanks, however many there are.
  EXPECT_EQ(doc[1].runs[0].text.find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(doc[1].runs[0].style.underline);
  EXPECT_EQ(doc[1].runs[0].style.color, (Rgb{122, 122, 122}));
}

// What the log writer produces must come back unchanged. The lines include backslashes and braces,
// which RTF needs escaped, an empty paragraph, and Japanese characters that code page 1251 cannot
// hold.
TEST_F(RtfReaderTest, EventLogDocumentRoundTrips) {
  struct Line {
    std::string text;
    size_t color;
    bool bold;
  };
  const std::vector<Line> lines = {
      {"Пожалуйста закройте все программы ЗЕЛВАНТ", 0, false},
      {"*********************", 1, true},
      {"[HKLM] ---> \"C:\\Temp\\\\KV_Temp\\(REG)Ostrand.txt\" {ok}", 2, false},
      {"", 0, false},
      {"日本 and ё", 1, false},
  };
  RtfWriter writer(codepages_, LogColorTable());
  for (const Line& line : lines) writer.AddParagraph(line.text, line.color, line.bold);
  std::vector<Paragraph> doc = ReadRtf(writer.Finish(), codepages_);

  ASSERT_EQ(doc.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc[i].Text(), lines[i].text);
    for (const TextRun& run : doc[i].runs) {
      // The line stores an index into the log colour table, while the reader returns the colour
      // itself, so the index is resolved before comparing.
      const RtfColor& c = LogColorTable()[lines[i].color];
      EXPECT_EQ(run.style.color, (Rgb{c.red, c.green, c.blue}));
      EXPECT_EQ(run.style.bold, lines[i].bold);
    }
  }
}

TEST_F(RtfReaderTest, SmallDocuments) {
  struct Case {
    const char* name;
    std::string rtf;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"escapes", R"({\rtf1 a\\b\{c\}d})", {"a\\b{c}d"}},
      {"unicode with one fallback", R"({\rtf1\uc1 \u1078?\u1099? x})", {"жы x"}},
      {"unicode with two fallbacks", R"({\rtf1\uc2 \u1078\'3f\'3fy})", {"жy"}},
      {"fallback skip ends at a group", R"({\rtf1\uc3 \u1078{a}b})", {"жab"}},
      {"no fallback", R"({\rtf1\uc0 \u1078 z})", {"жz"}},
      {"negative unicode", R"({\rtf1\u-3913?})", {"\uF0B7"}},
      {"surrogate pair", R"({\rtf1\u-10179?\u-8704?})", {"\U0001F600"}},
      {"lone surrogate", R"({\rtf1\u-10179?a})", {"\uFFFDa"}},
      {"ignorable destination", R"({\rtf1 a{\*\unknown hidden {deep}}b})", {"ab"}},
      {"known destinations", R"({\rtf1{\info{\title T}}{\stylesheet{\s0 Normal;}}x})", {"x"}},
      {"ansicpg without fonts", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", {"При"}},
      {"raw 8-bit text", "{\\rtf1\\ansicpg1251 \xcf\xf0\xe8}", {"При"}},
      {"line and tab", R"({\rtf1 a\line b\tab c\par d})", {"a", "b\tc", "d"}},
      {"empty paragraphs kept, last break ends", R"({\rtf1\par\par x\par})", {"", "", "x"}},
      {"text after the document is ignored", R"({\rtf1 a}b{c})", {"a"}},
      {"unterminated", R"({\rtf1 a\par b)", {"a", "b"}},
      {"binary data skipped", "{\\rtf1 a\\bin3 \\}}b}", {"ab"}},
      {"special characters", R"({\rtf1\emdash\~\bullet})", {"—\u00A0•"}},
      {"hex cut short", R"({\rtf1 a\'4)", {"a\x04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(ReadRtf(c.rtf, codepages_)), c.paragraphs);
  }
}

TEST_F(RtfReaderTest, CharacterFormattingFollowsGroupsAndPlain) {
  std::vector<Paragraph> doc =
      ReadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
              R"(\cf1\b A{\i\cf2 B}C\ul D\ulnone E\highlight2 F\plain G})",
              codepages_);
  ASSERT_EQ(doc.size(), 1u);
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  // The style fields are text colour, highlight, bold, italic and underline, in that order.
  std::vector<TextRun> expected = {
      {"A", {red, std::nullopt, true, false, false}},
      {"B", {blue, std::nullopt, true, true, false}},
      {"C", {red, std::nullopt, true, false, false}},
      {"D", {red, std::nullopt, true, false, true}},
      {"E", {red, std::nullopt, true, false, false}},
      {"F", {red, blue, true, false, false}},
      {"G", {}},
  };
  EXPECT_EQ(doc[0].runs, expected);
}

TEST_F(RtfReaderTest, CharsetCodePages) {
  // Zero means that the charset names no code page of its own. That is the result for charset 1
  // and for the unknown 999.
  const std::pair<int, unsigned> cases[] = {{204, 1251}, {128, 932}, {0, 1252}, {238, 1250},
                                            {161, 1253}, {1, 0},     {999, 0}};
  for (auto [charset, code_page] : cases) EXPECT_EQ(CharsetCodePage(charset), code_page) << charset;
}

TEST_F(RtfReaderTest, HostileInputStaysBounded) {
  // Deep nesting, stray closers and cut escapes read without failing.
  std::string deep = "{\\rtf1 " + std::string(200000, '{') + "x" + std::string(200000, '}');
  EXPECT_EQ(Texts(ReadRtf(deep, codepages_)), (std::vector<std::string>{"x"}));
  // Input that stops inside an escape, a count larger than the bytes left, a number too large for
  // an integer, and closers before and after the document.
  const std::string odd[] = {"{",
                             "{\\",
                             "{\\'",
                             "{\\u",
                             "{\\u-",
                             "{\\bin99999999",
                             "{\\rtf1\\uc99999999999999999999\\u1 abc}",
                             "}}}{\\rtf1 a}}}"};
  // The results are dropped on purpose: each call only has to return.
  for (const std::string& input : odd) ReadRtf(input, codepages_);
}

// The marker must begin at the very first byte, so a single leading blank is enough to make the
// content plain text, and so is a marker cut short.
TEST_F(RtfReaderTest, OnlyRtfContentLooksLikeRtf) {
  EXPECT_TRUE(LooksLikeRtf("{\\rtf1}"));
  EXPECT_FALSE(LooksLikeRtf(" {\\rtf1}"));
  EXPECT_FALSE(LooksLikeRtf("{\\rt"));
  EXPECT_FALSE(LooksLikeRtf("plain text"));
}

}  // namespace
}  // namespace kv
