#include "platform/simulated/reg_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace {

// UTF-8 into UTF-16LE bytes (BMP and supplementary characters), with a BOM
// when asked: how regedit saves its files.
std::string Utf16Le(const std::string& utf8, bool bom = true) {
  std::string out = bom ? "\xFF\xFE" : "";
  // Low byte first, as little-endian requires: 0x041F is stored as 1F 04.
  auto put = [&](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  // The input must be well-formed UTF-8: the character's length comes from its first byte alone,
  // and the bytes after it are read without a check against the end.
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t len;
    // The leading bits give the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, and
    // whatever is left counts as four.
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      len = 3;
    } else {
      cp = c & 0x07;
      len = 4;
    }
    // Each following byte adds six bits. For "П", D0 9F: 0x10 shifted by six is 0x400, and adding
    // 0x1F gives U+041F.
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    // Above the BMP a character takes a surrogate pair. U+1F600 less 0x10000 is 0xF600; its top
    // bits 0x3D give D83D and its low ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Without the cast a char of 0x80 or more could be negative where char is signed, and would
    // index before the table.
    out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<uint8_t>(c) & 0xF]);
  }
  return out;
}

// One line per operation, e.g. "set HKEY_LOCAL_MACHINE\A name 1 6100".
std::string Describe(const RegFileOp& op) {
  // A root with no path stands alone, without a trailing backslash.
  std::string key = std::string(RegRootName(op.root)) + (op.path.empty() ? "" : "\\" + op.path);
  switch (op.kind) {
    case RegFileOp::Kind::kCreateKey:
      return "key " + key;
    case RegFileOp::Kind::kDeleteKey:
      return "-key " + key;
    case RegFileOp::Kind::kDeleteValue:
      return "-value " + key + " " + op.value.name;
    // The default value has an empty name, so its line shows two spaces in a row, as in "set
    // HKEY_LOCAL_MACHINE\Soft\A  1 7600". Data are in hex so that terminating zero bytes show up
    // in a comparison.
    case RegFileOp::Kind::kSetValue:
      return "set " + key + " " + op.value.name + " " + std::to_string(op.value.type) + " " +
             Hex(op.value.data);
  }
  return "";
}

// A failed parse is reported here but does not stop the caller, whose own comparison then runs on
// whatever operations were given. The code page matters for REGEDIT4 text; the version 5 cases
// pass through with the default.
std::vector<std::string> ParseOk(const std::string& bytes, unsigned code_page = 1251) {
  std::vector<RegFileOp> ops;
  Status status = ParseRegFile(bytes, "t.reg", code_page, &ops);
  EXPECT_TRUE(status.ok()) << status.ToString();
  std::vector<std::string> out;
  for (const RegFileOp& op : ops) out.push_back(Describe(op));
  return out;
}

// Two lines long, the second one blank.
const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// One row of the value tests: "what" is printed on failure, and "ops" holds the lines Describe
// must give, in file order.
struct ParseCase {
  const char* what;
  std::string body;  // after the header
  std::vector<std::string> ops;
};

class RegFileParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(RegFileParseTest, GivesOperations) {
  const ParseCase& c = GetParam();
  // The body is encoded as UTF-16LE with a BOM, so these rows test syntax in regedit's usual form;
  // other encodings have their own test.
  EXPECT_EQ(ParseOk(Utf16Le(kHeader + c.body)), c.ops) << c.what;
}

// The long root name, although the rows write HKLM: operations hold a root, and Describe prints
// its full name.
const char kK[] = "HKEY_LOCAL_MACHINE\\Soft\\A";

// Text values come out as UTF-8 with their terminator, whatever the file's encoding: in hex(7) the
// units 61,00 00,00 1f,04 00,00 00,00 become 61 00 d09f 00 00. Other types keep their raw bytes,
// even big-endian hex(5). A dword is stored little-endian, so 1A gives 1a000000. The type in
// parentheses is itself hexadecimal: hex(b) is 11 and hex(100) is 256. After [-HKLM\Soft\A\B] the
// value "w" must vanish, not fall back to the key opened earlier.
INSTANTIATE_TEST_SUITE_P(
    Values, RegFileParseTest,
    testing::Values(
        ParseCase{"string with escapes, other backslashes literal",
                  "[HKLM\\Soft\\A]\r\n\"P\\\"x\"=\"C:\\\\a\\\\ \\\"q\\\" \\n\"\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " P\"x 1 " +
                                                 Hex(std::string("C:\\a\\ \"q\" \\n") + '\0')}},
        ParseCase{"default and empty string",
                  "[HKLM\\Soft\\A]\r\n@=\"v\"\r\n\"e\"=\"\"\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + "  1 7600",
                   std::string("set ") + kK + " e 1 00"}},
        ParseCase{"dword any case, short form",
                  "[HKLM\\Soft\\A]\r\n\"d\"=dword:0000001A\r\n\"e\"=DWORD:ff ; note\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " d 4 1a000000",
                   std::string("set ") + kK + " e 4 ff000000"}},
        ParseCase{"binary, qword, none, unusual type number",
                  "[HKLM\\Soft\\A]\r\n\"b\"=hex:01,ff,A\r\n\"q\"=hex(b):01,00,00,00,00,00,00,80\r\n"
                  "\"n\"=hex(0):\r\n\"x\"=hex(100):07\r\n\"be\"=hex(5):00,00,00,01\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " b 3 01ff0a",
                   std::string("set ") + kK + " q 11 0100000000000080",
                   std::string("set ") + kK + " n 0 ", std::string("set ") + kK + " x 256 07",
                   std::string("set ") + kK + " be 5 00000001"}},
        ParseCase{"hex(2), hex(7) and hex(1) are UTF-16LE text",
                  "[HKLM\\Soft\\A]\r\n\"e\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                  "\"m\"=hex(7):61,00,00,00,1f,04,00,00,00,00\r\n\"s\"=hex(1):78,00,00,00\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " e 2 25412500",
                   std::string("set ") + kK + " m 7 6100d09f0000",
                   std::string("set ") + kK + " s 1 7800"}},
        ParseCase{"continuation lines, trailing spaces, LF only",
                  "[HKLM\\Soft\\A]\n\"b\"=hex:01,02,\\  \n    03,04,\\\n\t05\n\"c\"=dword:1\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " b 3 0102030405",
                   std::string("set ") + kK + " c 4 01000000"}},
        ParseCase{"an empty field in a hex list holds no byte",
                  "[HKLM\\Soft\\A]\r\n\"b\"=hex:22,,61, ,62\r\n",
                  {std::string("key ") + kK, std::string("set ") + kK + " b 3 226162"}},
        ParseCase{"deletions; values after a deleted key are skipped",
                  "[HKLM\\Soft\\A]\r\n\"v\"=-\r\n@=-\r\n[-HKLM\\Soft\\A\\B]\r\n\"w\"=\"x\"\r\n",
                  {std::string("key ") + kK, std::string("-value ") + kK + " v",
                   std::string("-value ") + kK + " ", std::string("-key ") + kK + "\\B"}},
        ParseCase{"every root, short and long, any case; root alone; trailing backslash",
                  "[hklm]\r\n[HKCU\\a\\]\r\n[HKCR\\b]\r\n[HKU\\c]\r\n[HKCC\\d]\r\n"
                  "[HKEY_Classes_Root\\e]\r\n[HKEY_USERS\\f]\r\n[HKEY_CURRENT_CONFIG\\g]\r\n",
                  {"key HKEY_LOCAL_MACHINE", "key HKEY_CURRENT_USER\\a", "key HKEY_CLASSES_ROOT\\b",
                   "key HKEY_USERS\\c", "key HKEY_CURRENT_CONFIG\\d", "key HKEY_CLASSES_ROOT\\e",
                   "key HKEY_USERS\\f", "key HKEY_CURRENT_CONFIG\\g"}},
        ParseCase{
            "comments, blank lines, indented lines, ']' inside a key name",
            "; comment \"x\"=\r\n\r\n  [HKCU\\a]b]  \r\n   ; more\r\n  \"v\"=\"1;2\" ; tail\r\n",
            {"key HKEY_CURRENT_USER\\a]b",
             "set HKEY_CURRENT_USER\\a]b v 1 " + Hex(std::string("1;2") + '\0')}},
        ParseCase{"Cyrillic names and text",
                  "[HKCU\\Программы\\Ёлка]\r\n\"Имя\"=\"Значение\"\r\n",
                  {"key HKEY_CURRENT_USER\\Программы\\Ёлка",
                   "set HKEY_CURRENT_USER\\Программы\\Ёлка Имя 1 " +
                       Hex(std::string("Значение") + '\0')}}));

// One text in five encodings must give one result. The hex(7) bytes are UTF-16LE in each of them,
// including the UTF-8 files, because the header's version decides how such data are read.
TEST(RegFileEncodingTest, EveryEncodingGivesTheSameOperations) {
  const std::string text = kHeader +
                           "[HKEY_CURRENT_USER\\Софт]\r\n\"Путь\"=\"C:\\\\Мои\"\r\n"
                           "\"m\"=hex(7):1f,04,00,00,00,00\r\n";
  const std::vector<std::string> expected = {
      "key HKEY_CURRENT_USER\\Софт",
      "set HKEY_CURRENT_USER\\Софт Путь 1 " + Hex(std::string("C:\\Мои") + '\0'),
      "set HKEY_CURRENT_USER\\Софт m 7 " + Hex(std::string("П") + '\0' + '\0')};
  std::string lf = text;
  // Removes one carriage return per pass, searching from the start again, until none is left.
  for (size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  EXPECT_EQ(ParseOk(Utf16Le(text)), expected) << "UTF-16LE with BOM";
  EXPECT_EQ(ParseOk(Utf16Le(lf)), expected) << "UTF-16LE, LF";
  // With no BOM to go by, the parser has to recognise UTF-16LE from the text itself.
  EXPECT_EQ(ParseOk(Utf16Le(text, /*bom=*/false)), expected) << "UTF-16LE without BOM";
  EXPECT_EQ(ParseOk("\xEF\xBB\xBF" + text), expected) << "UTF-8 with BOM";
  EXPECT_EQ(ParseOk(lf), expected) << "UTF-8 without BOM, LF";
}

TEST(RegFileEncodingTest, Regedit4IsAnsiText) {
  // "Софт" and "Путь" in Windows-1251; hex(2) data are ANSI bytes too.
  const std::string file =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\\xD1\xEE\xF4\xF2]\r\n"
      "\"\xCF\xF3\xF2\xFC\"=\"\xC0\"\r\n\"e\"=hex(2):25,cf,25,00\r\n\"d\"=dword:00000002\r\n";
  // In Windows-1251 the byte CF is "П", so 25,cf,25,00 is "%П%" and its terminator, one byte per
  // character, where a version 5 file would need two.
  EXPECT_EQ(ParseOk(file), (std::vector<std::string>{
                               "key HKEY_CURRENT_USER\\Софт",
                               "set HKEY_CURRENT_USER\\Софт Путь 1 " + Hex(std::string("А") + '\0'),
                               "set HKEY_CURRENT_USER\\Софт e 2 " + Hex(std::string("%П%") + '\0'),
                               "set HKEY_CURRENT_USER\\Софт d 4 02000000"}));

  // The code pages the machine may name are read as the code-page port
  // reads them: KOI8-R (20866) has no "cp" name in ICU.
  std::vector<RegFileOp> koi8;
  // F3 CF C6 D4 spell "Софт" in KOI8-R. Read as 1251 they would give other letters, so the code
  // page argument must really be used.
  ASSERT_TRUE(ParseRegFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\\xF3\xCF\xC6\xD4]\r\n", "koi8.reg",
                           20866, &koi8)
                  .ok());
  ASSERT_EQ(koi8.size(), 1u);
  EXPECT_EQ(koi8[0].path, "Софт");

  std::vector<RegFileOp> ops;
  Status status = ParseRegFile(file, "old.reg", 99999, &ops);
  EXPECT_FALSE(status.ok()) << "an unknown ANSI code page cannot decode REGEDIT4";
  // The message has to name the file, so that the user can tell which one could not be decoded.
  EXPECT_NE(status.message().find("old.reg"), std::string::npos);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Holds the upper bounds from the accepted side; RegFileErrorTest has the same names and paths one
// step longer.
TEST(RegFileLimitTest, AcceptsTheLongestNamesAndDeepestPathsWindowsAllows) {
  // "Ж" takes two bytes in UTF-8, so this name is 510 bytes long. It passes only if the limit of
  // 255 counts characters and not bytes.
  const std::string name = Repeat("Ж", 255);
  // The root is not counted as a level: 512 keys below HKLM are still allowed.
  const std::string deep = Repeat("\\k", 512);
  std::vector<std::string> ops =
      ParseOk(Utf16Le(kHeader + "[HKLM\\" + name + "]\r\n[HKLM" + deep + "]\r\n"));
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0], "key HKEY_LOCAL_MACHINE\\" + name);
  EXPECT_EQ(ops[1], "key HKEY_LOCAL_MACHINE" + deep);
}

// One refused body and the start of the message it must give; the rest of the message is left
// open.
struct ErrorCase {
  std::string body;  // after the header, which is lines 1 and 2
  std::string message_start;
};

TEST(RegFileErrorTest, NamesFileAndLineAndGivesNoOperations) {
  const ErrorCase cases[] = {
      {"\"v\"=\"x\"\r\n", "t.reg:3: value outside a key"},
      {"[HKLM\\a]\r\n\"v\"=\"open\r\n", "t.reg:4: string without"},
      {"[HKLM\\a]\r\n\"v=\"x\"\r\n", "t.reg:4: '=' expected"},
      {"[HKLM\\a]\r\n\"v\"=dword:123456789\r\n", "t.reg:4: bad dword"},
      {"[HKLM\\a]\r\n\"v\"=dword:\r\n", "t.reg:4: bad dword"},
      {"[HKLM\\a]\r\n\"v\"=hex:01,\\\r\n  02,zz\r\n", "t.reg:5: bad byte \"zz\""},
      {"[HKLM\\a]\r\n\"v\"=hex:123\r\n", "t.reg:4: bad byte"},
      {"[HKLM\\a]\r\n\"v\"=hex(q):00\r\n", "t.reg:4: bad value type"},
      {"[HKLM\\a]\r\n\"v\"=hex(2)00\r\n", "t.reg:4: ':' expected"},
      {"[HKLM\\a]\r\n\"v\"=word:1\r\n", "t.reg:4: unknown value data"},
      {"[HKLM\\a]\r\n\"v\"=\"x\" y\r\n", "t.reg:4: text after the string"},
      {"[HKXX\\a]\r\n", "t.reg:3: unknown root key \"HKXX\""},
      {"[HKLM\\a\\\\b]\r\n", "t.reg:3: empty key name"},
      {"[HKLM\\a\r\n", "t.reg:3: key line without"},
      {"[HKLM\\a] x\r\n", "t.reg:3: text after the key line"},
      {"\r\nvalue=1\r\n", "t.reg:4: unexpected text"},
      {"[HKLM\\" + std::string(256, 'a') + "]\r\n", "t.reg:3: key name longer than 255"},
      {"[HKLM" + Repeat("\\k", 513) + "]\r\n", "t.reg:3: key path deeper than 512"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<RegFileOp> ops;
    Status status = ParseRegFile(Utf16Le(kHeader + c.body), "t.reg", 1251, &ops);
    EXPECT_TRUE(status.IsCorruption()) << c.body;
    // rfind with position 0 can match at the very beginning alone, so this is a starts-with test.
    EXPECT_EQ(status.message().rfind(c.message_start, 0), 0u)
        << c.body << " gave: " << status.message();
    // Keys read before the bad line must not come out either; a caller would otherwise apply half
    // a file.
    EXPECT_TRUE(ops.empty()) << c.body;
  }
}

TEST(RegFileErrorTest, RejectsFilesWithoutTheHeader) {
  // The rows include no bytes at all, a BOM with nothing after it, a body without a header and
  // near misses of both headers.
  for (const std::string& bytes :
       {std::string(), std::string("\xFF\xFE"), std::string("[HKLM\\a]\r\n"),
        Utf16Le("Windows Registry Editor Version 4.00\r\n"), std::string("REGEDIT5\r\n"),
        Utf16Le("REGEDIT4\r\n") /* REGEDIT4 is an ANSI format */}) {
    std::vector<RegFileOp> ops;
    Status status = ParseRegFile(bytes, "t.reg", 1251, &ops);
    EXPECT_EQ(status.message().rfind("t.reg:1: not a registry file", 0), 0u)
        << Hex(bytes) << " gave: " << status.ToString();
  }
}

// Cutting at each byte also splits UTF-16 units, escapes, the continued hex list and the header.
// Some cuts leave a valid shorter file, so success is allowed; a failure must give no operations.
TEST(RegFileErrorTest, EveryTruncationOfAFileParsesOrFailsCleanly) {
  const std::string file = Utf16Le(kHeader +
                                   "[HKLM\\Soft\\A]\r\n\"b\"=hex(7):61,00,\\\r\n  00,00\r\n"
                                   "\"s\"=\"Ёж \\\\ \\\"\"\r\n@=dword:1\r\n[-HKCU\\x]\r\n");
  // The bound is inclusive, so the whole file is tried too, as well as the empty one at length 0.
  for (size_t length = 0; length <= file.size(); ++length) {
    std::vector<RegFileOp> ops;
    Status status = ParseRegFile(file.substr(0, length), "t.reg", 1251, &ops);
    if (!status.ok()) {
      EXPECT_TRUE(ops.empty());
    }
  }
}

// Names match in any case but must be complete: "HKEY_LOCAL" is the beginning of a root's name and
// is still refused.
TEST(RegRootNameTest, KnowsFullAndShortNames) {
  RegRoot root;
  ASSERT_TRUE(ParseRegRootName("hkey_local_machine", &root));
  EXPECT_EQ(root, RegRoot::kLocalMachine);
  ASSERT_TRUE(ParseRegRootName("HKU", &root));
  EXPECT_EQ(root, RegRoot::kUsers);
  EXPECT_FALSE(ParseRegRootName("HKEY_LOCAL", &root));
  EXPECT_FALSE(ParseRegRootName("", &root));
}

}  // namespace
}  // namespace kv
