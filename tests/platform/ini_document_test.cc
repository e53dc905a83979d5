/*
 * Checks how INI text is parsed, looked up and written back. One table gives each case its own
 * text and one key to find; the writing tests change a document through Set and compare the whole
 * Serialize output, so line order and untouched lines count as well. The last test parses sample
 * files from disk and passes "?" as the fallback, which makes a missed lookup stand out from a
 * real value.
 */
#include "platform/simulated/ini_document.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Binary mode keeps CR and LF bytes as they are stored, so the parser sees the real line ends. A
// file that cannot be opened yields an empty string, and the lookups made on it then fail.
std::string ReadInterop(const std::string& name) {
  std::ifstream in(std::string(KV_INTEROP_DIR) + "/ini/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct LookupCase {
  const char* text;
  const char* section;
  const char* key;
  // An empty string means the key was found without a value, as for "k=".
  const char* expected;  // nullptr: not found
};

TEST(IniDocumentTest, LookupsFollowProfileSemantics) {
  // Only the first section of a name is searched: j in a second [s] is not found. The first '='
  // splits a line, so "k=a=b" gives "a=b".
  const LookupCase cases[] = {
      {"[position]\r\nwidth=900\r\n", "POSITION", "Width", "900"},
      {"[ s ]\n  k  =  v  \n", "s", "k", "v"},
      {"[s]\nk=\"quoted value\"\n", "s", "k", "quoted value"},
      {"[s]\nk='x'\n", "s", "k", "x"},
      {"[s]\nk=\"unbalanced\n", "s", "k", "\"unbalanced"},
      {"[s]\nk=a=b\n", "s", "k", "a=b"},
      {"[s]\nk=1 ; not a comment\n", "s", "k", "1 ; not a comment"},
      {"[s]\n;k=1\n", "s", "k", nullptr},
      {"k=1\n[s]\n", "s", "k", nullptr},
      {"[s]\nk=1\n[t]\nk=2\n", "t", "k", "2"},
      {"[s]\nk=first\nk=second\n", "s", "k", "first"},
      {"[s]\nk=abc\n[s]\nk=def\nj=only\n", "s", "k", "abc"},
      {"[s]\nk=abc\n[s]\nj=only\n", "s", "j", nullptr},
      {"[Раздел]\nКлюч=значение\n", "раздел", "КЛЮЧ", "значение"},
      {"[s]\rk=cr-only\r", "s", "k", "cr-only"},
      {"[s]\nnovalue\n", "s", "novalue", nullptr},
      {"[s]\nk=\n", "s", "k", ""},
      {"", "s", "k", nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.text);
    const IniDocument doc = IniDocument::Parse(c.text);
    std::string value;
    const bool found = doc.Get(c.section, c.key, &value);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found);
    } else {
      // Ends the whole test on a miss, so the cases after it do not run.
      ASSERT_TRUE(found);
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST(IniDocumentTest, WritesInPlaceAtSectionEndAndNewSectionsLast) {
  IniDocument doc;
  doc.Set("position", "left", "0");
  doc.Set("position", "width", "500");
  doc.Set("Tools", "Logs", "0");
  doc.Set("Table", "AutoFit", "1");
  // WordWrap lands under [Tools] although [Table] already follows it.
  doc.Set("tools", "WordWrap", "1");  // joins the existing section
  doc.Set("POSITION", "Left", "7");   // replaced in place, the key keeps its spelling
  // No empty line before a new section, as WritePrivateProfileString writes.
  EXPECT_EQ(doc.Serialize(),
            "[position]\r\nleft=7\r\nwidth=500\r\n[Tools]\r\nLogs=0\r\nWordWrap=1\r\n"
            "[Table]\r\nAutoFit=1\r\n");
}

TEST(IniDocumentTest, KeepsForeignLinesWhenWriting) {
  IniDocument doc = IniDocument::Parse("; comment\r\n[s]\r\ngarbage line\r\nk=1\r\n");
  doc.Set("s", "k", "2");
  EXPECT_EQ(doc.Serialize(), "; comment\r\n[s]\r\ngarbage line\r\nk=2\r\n");
}

TEST(IniDocumentTest, ReadsRealWorldFiles) {
  const IniDocument normal = IniDocument::Parse(ReadInterop("inih_normal.ini"));
  // The profile functions strip no inline comments and know no ':' delimiter.
  EXPECT_EQ(normal.GetOr("section1", "one", "?"), "This is a test  ; name=value comment");
  EXPECT_EQ(normal.GetOr("section 2", "happy", "?"), "4");
  EXPECT_EQ(normal.GetOr("comment_test", "test1", "?"), "1;2;3 ; only this will be a comment");
  // Only '=' ends a key, so the colon and the spaces around it belong to the name.
  EXPECT_EQ(normal.GetOr("colon_tests", "funny1 : with", "?"), "equals");

  const IniDocument dup = IniDocument::Parse(ReadInterop("inih_duplicate_sections.ini"));
  EXPECT_EQ(dup.GetOr("section1", "single1", "?"), "abc");
  EXPECT_EQ(dup.GetOr("section1", "single2", "?"), "xyz");

  const IniDocument simple = IniDocument::Parse(ReadInterop("simpleini_test1-input.ini"));
  EXPECT_EQ(simple.GetOr("integer", "hex", "?"), "0x2a");
  EXPECT_EQ(simple.GetOr("ordered-1", "japanese-2", "?"), "日本語");

  const IniDocument no_value = IniDocument::Parse(ReadInterop("inih_no_value.ini"));
  EXPECT_EQ(no_value.GetOr("section0", "key0", "?"), "val0");
  EXPECT_EQ(no_value.Sections(),
            (std::vector<std::string>{"section_list", "section0", "section1"}));
}

}  // namespace
}  // namespace kv
