/*
 * Checks how registry values and branches are turned into .reg style text. The first tests call
 * the two line formatters directly: one gives the lines of an export file, the other the fragments
 * of a listing. The fixture tests then describe a simulated machine in a builder, open it, run an
 * export and compare the file, read back through code page 1251, or the TextList. They cover key
 * path forms, denied and missing keys, the 32-bit and 64-bit views, and failures on either side.
 * FailingValueRegistry wraps the machine's registry to break one value in the middle of a walk.
 */
#include "formats/registry_export.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The data is the raw stored bytes, so a terminating NUL is there only if the caller puts it in.
// That is why many cases build it with an explicit length, which keeps NULs a plain literal would
// lose.
RegValue Value(std::string name, uint32_t type, std::string data) {
  return RegValue{std::move(name), type, std::move(data)};
}

// Each byte equals its index (up to 255), so the text of a line shows where it was cut: the 26th
// byte prints as 19, the 27th as 1A.
std::string Bytes(size_t n) {
  std::string data;
  for (size_t i = 0; i < n; ++i) data += static_cast<char>(i);
  return data;
}

// "XX,YY,..." of bytes first..last-1 of Bytes(n), each followed by a comma
// unless it is the very last byte of the value.
std::string HexRun(size_t first, size_t last, size_t total) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = first; i < last; ++i) {
    // The index serves as the byte value, as in Bytes, high digit first: 26 is 0x1A and gives 1,
    // then A.
    out += kDigits[(i >> 4) & 0xF];
    out += kDigits[i & 0xF];
    // The test is against the whole value, not this run: HexRun(0, 26, 27) ends in "19," because a
    // byte follows on the next line, while HexRun(0, 26, 26) ends in "19".
    if (i + 1 < total) out += ',';
  }
  return out;
}

struct ValueLineCase {
  // Shown only when a case fails, to tell the table rows apart.
  const char* what;
  RegValue value;
  // The expected export line without the listing's indent, which the test adds itself.
  std::string line;
};

TEST(RegistryValueLine, EachTypeClassHasItsForm) {
  // An empty name becomes @. Backslashes are doubled in names and text, while quotes and line
  // breaks pass through as they are. A dword is stored low byte first, so 1A BC 00 F0 prints as
  // F000BC1A, and data shorter than four bytes is filled with zeros at the high end. Types without
  // a form of their own keep their name and get an empty string.
  const std::vector<ValueLineCase> cases = {
      {"default value", Value("", reg_type::kSz, std::string("C:\\Program Files\\Zelvant\0", 26)),
       "@=\"C:\\\\Program Files\\\\Zelvant\""},
      {"backslashes doubled, quote kept",
       Value("Path", reg_type::kSz, std::string("C:\\a\\b \"q\"\0", 12)),
       "\"Path\"=\"C:\\\\a\\\\b \"q\"\""},
      {"name with a backslash", Value("a\\b", reg_type::kSz, std::string("x\0", 2)),
       "\"a\\\\b\"=\"x\""},
      {"text ends at its first NUL", Value("S", reg_type::kSz, std::string("ab\0cd\0", 6)),
       "\"S\"=\"ab\""},
      {"text without a terminator", Value("S", reg_type::kSz, "abc"), "\"S\"=\"abc\""},
      {"line break kept", Value("S", reg_type::kSz, std::string("a\r\nb\0", 5)),
       "\"S\"=\"a\r\nb\""},
      {"expand string written unexpanded",
       Value("E", reg_type::kExpandSz, std::string("%SystemRoot%\\x\0", 15)),
       "\"E\"=\"%SystemRoot%\\\\x\""},
      {"Cyrillic text", Value("Имя", reg_type::kSz, std::string("Значение\0", 17)),
       "\"Имя\"=\"Значение\""},
      {"dword 255", Value("D", reg_type::kDword, std::string("\xFF\0\0\0", 4)),
       "\"D\"=dword:000000FF"},
      {"dword upper-case letters",
       Value("Count", reg_type::kDword, std::string("\x1A\xBC\0\xF0", 4)),
       "\"Count\"=dword:F000BC1A"},
      {"short dword data", Value("D", reg_type::kDword, "\x01"), "\"D\"=dword:00000001"},
      {"multi-string", Value("List", reg_type::kMultiSz, std::string("a\0b\0\0", 5)),
       "\"List\"=\"\""},
      {"qword", Value("Q", reg_type::kQword, std::string(8, '\x01')), "\"Q\"=\"\""},
      {"none", Value("N", reg_type::kNone, ""), "\"N\"=\"\""},
      {"big-endian dword", Value("B", reg_type::kDwordBigEndian, "\0\0\0\1"), "\"B\"=\"\""},
      {"empty binary", Value("Bin", reg_type::kBinary, ""), "\"Bin\"=hex:"},
      {"short binary", Value("Data", reg_type::kBinary, "\x01\x02\xFF"), "\"Data\"=hex:01,02,FF"},
  };
  for (const ValueLineCase& c : cases) {
    EXPECT_THAT(FormatRegValueLines(c.value), ElementsAre(c.line)) << c.what;
    // A binary value is split into fragments in a listing, so the single-line comparison cannot
    // hold for it; a later test covers that form.
    if (c.value.type != reg_type::kBinary) {
      EXPECT_THAT(FormatRegValueListing(c.value), ElementsAre("    " + c.line)) << c.what;
    }
  }
}

// The first line takes 26 bytes and later ones 25, so 52 bytes make 26 + 25 + 1. A backslash
// appears only when more bytes follow: 26 bytes stay on one line without it, and 27 put 1A alone
// on the second. Continuation lines are not indented.
TEST(RegistryValueLine, BinaryBreaksAfterTwentySixThenTwentyFiveBytes) {
  struct Case {
    size_t size;
    std::vector<std::string> lines;
  };
  const std::string head = "\"B\"=hex:";
  const std::vector<Case> cases = {
      {0, {head}},
      {1, {head + "00"}},
      {26, {head + HexRun(0, 26, 26)}},
      {27, {head + HexRun(0, 26, 27) + "\\", "1A"}},
      {51, {head + HexRun(0, 26, 51) + "\\", HexRun(26, 51, 51)}},
      {52, {head + HexRun(0, 26, 52) + "\\", HexRun(26, 51, 52) + "\\", "33"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(FormatRegValueLines(Value("B", reg_type::kBinary, Bytes(c.size))),
                ElementsAreArray(c.lines))
        << c.size << " bytes";
  }
  // The first line carries 26 bytes and ends with a comma before the
  // backslash.
  const std::vector<std::string> lines =
      FormatRegValueLines(Value("B", reg_type::kBinary, Bytes(27)));
  // Each of the 26 bytes takes two digits and a comma, and the backslash adds one: 8 + 78 + 1 = 87
  // characters.
  EXPECT_EQ(lines[0].size(), head.size() + 26 * 3 + 1);
  EXPECT_TRUE(lines[0].ends_with("19,\\"));
}

TEST(RegistryValueLine, ListingPutsEveryBinaryFragmentOnItsOwnLine) {
  // Only the head gets the four-space indent, and with no data it is the only line.
  EXPECT_THAT(FormatRegValueListing(Value("B", reg_type::kBinary, "")),
              ElementsAre("    \"B\"=hex:"));
  EXPECT_THAT(FormatRegValueListing(Value("", reg_type::kBinary, "\x0A\xFF")),
              ElementsAre("    @=hex:", "0A", ",", "FF"));

  const std::vector<std::string> lines =
      FormatRegValueListing(Value("B", reg_type::kBinary, Bytes(27)));
  // Head, 27 bytes, 26 commas and the backslash after byte 25.
  ASSERT_EQ(lines.size(), 1u + 27 + 26 + 1);
  EXPECT_EQ(lines[1 + 25 * 2], "19");
  EXPECT_EQ(lines[1 + 25 * 2 + 1], ",");
  EXPECT_EQ(lines[1 + 25 * 2 + 2], "\\");
  EXPECT_EQ(lines.back(), "1A");
}

// A registry whose keys fail to read one named value, as a registry that
// changes or breaks under the export would.
class FailingValueRegistry : public Registry {
 public:
  FailingValueRegistry(Registry& base, std::string failing_value)
      : base_(base), failing_value_(std::move(failing_value)) {}

  // The base registry decides whether the key opens. Only a key that did open is wrapped;
  // otherwise *key is left alone and the base's status is returned, so missing and denied keys
  // behave as they do without the wrapper.
  Status OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                 std::unique_ptr<RegistryKey>* key) override {
    std::unique_ptr<RegistryKey> inner;
    Status status = base_.OpenKey(root, path, view, access, &inner);
    if (status.ok()) *key = std::make_unique<Key>(std::move(inner), failing_value_);
    return status;
  }

 private:
  // Owns the real key and passes name listings through unchanged. The failing name is therefore
  // still listed, and the error comes only when its data is asked for.
  class Key : public RegistryKey {
   public:
    Key(std::unique_ptr<RegistryKey> inner, std::string failing)
        : inner_(std::move(inner)), failing_(std::move(failing)) {}
    std::vector<std::string> SubkeyNames() override { return inner_->SubkeyNames(); }
    std::vector<std::string> ValueNames() override { return inner_->ValueNames(); }
    Status QueryValue(const std::string& name, RegValue* value) override {
      // Compared by value name alone, so the name fails in any key opened through this registry.
      if (name == failing_)
        return Status::IOError("The configuration registry key is invalid", 1010);
      return inner_->QueryValue(name, value);
    }

   private:
    std::unique_ptr<RegistryKey> inner_;
    std::string failing_;
  };

  // Not owned: the wrapped registry must outlive this object.
  Registry& base_;
  std::string failing_value_;
};

// Ends with an empty line, so key sections can be appended to it directly.
constexpr char kRegHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// A branch with every type class, nested subkeys given out of order, and a
// sibling branch that must not be exported.
const std::string kBranch = std::string(kRegHeader) +
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n"
                            "@=\"C:\\\\Program Files\\\\Zelvant\"\r\n"
                            "\"Count\"=dword:0000000a\r\n"
                            "\"Путь\"=\"Значение\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Setup]\r\n"
                            "\"Data\"=hex:01,02,ff\r\n"
                            "\"List\"=hex(7):61,00,00,00\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\beta\\Inner]\r\n"
                            "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Alpha]\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant2]\r\n"
                            "\"Other\"=\"x\"\r\n";

// What the export makes of kBranch. Subkeys come out as Alpha, beta, Setup, an order that ignores
// case, since by plain byte order Setup would precede beta. The key beta has no section in the
// input but exists as the parent of Inner, so it gets its own line. Sections are separated by an
// empty line with none after the last, hex digits are upper case, and Zelvant2, which only shares
// the beginning of the name, is left out.
const char kBranchExport[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n"
    "@=\"C:\\\\Program Files\\\\Zelvant\"\r\n"
    "\"Count\"=dword:0000000A\r\n"
    "\"Путь\"=\"Значение\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Alpha]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\beta]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\beta\\Inner]\r\n"
    "\"Q\"=\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Setup]\r\n"
    "\"Data\"=hex:01,02,FF\r\n"
    "\"List\"=\"\"\r\n";

class RegistryExportTest : public ::testing::Test {
 protected:
  // Has to run before platform(), Target() or ReadText(), which all go through machine_.
  void Open(kvtest::MachineBuilder& builder) {
    machine_ = builder.Open();
    ASSERT_NE(machine_, nullptr);
  }
  Platform& platform() { return machine_->platform(); }
  // The name is appended without a separator, so the temporary path has to end in one.
  std::string Target(const std::string& name = "out.txt") {
    return platform().files.TempPath() + name;
  }
  // The file's text back in UTF-8; "<missing>" when there is no file.
  std::string ReadText(const std::string& path) {
    std::string bytes;
    if (!platform().files.ReadFileBytes(path, &bytes).ok()) return "<missing>";
    // Exports are written in code page 1251; converting back lets the tests compare with their
    // UTF-8 literals.
    return platform().codepages.ToUtf8(bytes, 1251);
  }

  std::unique_ptr<SimulatedMachine> machine_;
};

TEST_F(RegistryExportTest, FileModeWritesTheBranchDepthFirstInAnsi) {
  kvtest::MachineBuilder builder;
  // A 32-bit machine has a single registry view, so the path in the builder is the path the export
  // reads.
  builder.Set("Machine", "Is64Bit", "0").Registry(kBranch);
  Open(builder);
  ExportRegistryBranch(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target());
  EXPECT_EQ(ReadText(Target()), kBranchExport);

  std::string bytes;
  ASSERT_TRUE(platform().files.ReadFileBytes(Target(), &bytes).ok());
  // Looks at the raw bytes, so the check does not rest on the conversion ReadText makes. The four
  // bytes after the first quote are the name Путь, one byte per letter.
  EXPECT_NE(bytes.find("\"\xCF\xF3\xF2\xFC\"=\"\xC7\xED\xE0\xF7"), std::string::npos)
      << "Cyrillic is written in code page 1251";
}

// A trailing backslash is dropped, while a leading one stays and shows as a doubled backslash
// after the root name. A key that does not exist raises no error: the header and its key line are
// still written.
TEST_F(RegistryExportTest, KeyPathForms) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Registry(std::string(kRegHeader) +
                "[HKEY_CURRENT_USER\\Network\\Z]\r\n\"RemotePath\"=\"\\\\\\\\srv\\\\share\"\r\n");
  Open(builder);
  // The stored value is \\srv\share; with each backslash doubled, the two leading ones become
  // four.
  const std::string z_lines = "\"RemotePath\"=\"\\\\\\\\srv\\\\share\"\r\n";
  struct Case {
    std::string key_path;
    std::string text;
  } cases[] = {
      {"Network",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Network]\r\n\r\n"
       "[HKEY_CURRENT_USER\\Network\\Z]\r\n" +
           z_lines},
      {"Network\\",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Network]\r\n\r\n"
       "[HKEY_CURRENT_USER\\Network\\Z]\r\n" +
           z_lines},
      {"\\Network",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\\\Network]\r\n\r\n"
       "[HKEY_CURRENT_USER\\\\Network\\Z]\r\n" +
           z_lines},
      {"Missing\\Key\\",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Missing\\Key]\r\n"},
  };
  for (const Case& c : cases) {
    // Each case writes to the same target, so the comparison also shows that an export replaces
    // the earlier file instead of adding to it.
    ExportRegistryBranch(platform(), RegRoot::kCurrentUser, c.key_path, Target());
    EXPECT_EQ(ReadText(Target()), c.text) << c.key_path;
  }
}

// Key A is reserved for administrators and the machine runs without those rights. A's line is
// written although its contents cannot be read, Deep below it never appears, and the walk
// continues with B.
TEST_F(RegistryExportTest, DeniedSubkeyKeepsItsKeyLineAndTheWalkGoesOn) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\A", "Administrator")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\A\\Deep]\r\n\"x\"=\"1\"\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\B]\r\n\"y\"=\"2\"\r\n");
  Open(builder);
  ExportRegistryBranch(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target());
  EXPECT_EQ(ReadText(Target()),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\A]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\B]\r\n"
            "\"y\"=\"2\"\r\n");
}

TEST_F(RegistryExportTest, BothViewsOnA64BitMachine) {
  kvtest::MachineBuilder builder;
  // Is64Bit is not set here, and the expected results show the machine then has both views. On it
  // SOFTWARE in the 32-bit view lives under WOW6432Node.
  builder.Registry(std::string(kRegHeader) +
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\"View\"=\"64\"\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant]\r\n\"View\"=\"32\"\r\n");
  Open(builder);
  // The plain form reads the 32-bit view. Its key line shows the path that was asked for, without
  // WOW6432Node.
  ExportRegistryBranch(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target("32.txt"));
  ExportRegistryBranch64(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\",
                         Target("64.txt"));
  EXPECT_EQ(ReadText(Target("32.txt")),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\"View\"=\"32\"\r\n");
  // The 64-bit form puts a marker line and a line holding one space before the usual header. It
  // drops the trailing backslash of the key path too.
  EXPECT_EQ(ReadText(Target("64.txt")),
            "!--- 64-разрядный раздел реестра ---!\r\n \r\n"
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\"View\"=\"64\"\r\n");
}

TEST_F(RegistryExportTest, SixtyFourBitFormDoesNothingOnA32BitMachine) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0").Registry(kBranch);
  Open(builder);
  TextList listing;
  // A line already in the list shows that the call neither clears it nor adds to it.
  listing.Add("before");
  // Called once for a file and once for a listing, since both modes have to stay without effect.
  ExportRegistryBranch64(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target());
  ExportRegistryBranch64(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", "", &listing);
  EXPECT_FALSE(platform().files.FileExists(Target()));
  EXPECT_THAT(listing.lines(), ElementsAre("before"));
}

TEST_F(RegistryExportTest, ListingModeAddsIndentedValueLinesOnly) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0").Registry(kBranch);
  Open(builder);
  TextList listing;
  listing.Add("before");
  // A target is given as well, but the listing takes precedence and no file is created.
  ExportRegistryBranch(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target(), &listing);
  EXPECT_FALSE(platform().files.FileExists(Target()));
  // New lines go after those already there. Header, key lines and empty lines are left out, so the
  // key Alpha, which has no values, leaves no trace. Q comes before Data because beta is walked
  // before Setup, and the three bytes of Data become five fragments after the head.
  EXPECT_THAT(
      listing.lines(),
      ElementsAre("before", "    @=\"C:\\\\Program Files\\\\Zelvant\"",
                  "    \"Count\"=dword:0000000A", "    \"Путь\"=\"Значение\"", "    \"Q\"=\"\"",
                  "    \"Data\"=hex:", "01", ",", "02", ",", "FF", "    \"List\"=\"\""));
}

TEST_F(RegistryExportTest, TargetThatCannotBeCreatedIsSkippedSilently) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0").Registry(kBranch);
  Open(builder);
  // The folder in this path was never made, so the file cannot be created there.
  const std::string target = Target("no such folder\\out.txt");
  // Returning normally is part of the check: an exception here would fail the test.
  ExportRegistryBranch(platform(), RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", target);
  EXPECT_FALSE(platform().files.FileExists(target));
}

TEST_F(RegistryExportTest, ValueReadErrorKeepsTheLinesSoFarAndPassesOn) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0").Registry(kBranch);
  Open(builder);
  // Declared before the platform that refers to it, so it is destroyed after it.
  FailingValueRegistry failing(platform().registry, "Data");
  // Entries are matched by position; the second is the registry, and the other ports are those of
  // the machine.
  Platform broken{platform().files,     failing,
                  platform().processes, platform().system,
                  platform().codepages, platform().text,
                  platform().profile,   platform().network,
                  platform().complus,   platform().materials_server};
  try {
    ExportRegistryBranch(broken, RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", Target());
    FAIL() << "the registry error must reach the caller";
  } catch (const Error& e) {
    // The status from QueryValue arrives as an Error of the registry kind with its message
    // unchanged.
    EXPECT_EQ(e.kind(), error_kind::kRegistry);
    EXPECT_STREQ(e.what(), "The configuration registry key is invalid");
  }
  // Data is the first value of Setup, the last section. The file must hold the text up to that
  // point, with Setup's key line as its last line, so what was written before the error is kept.
  const std::string full = kBranchExport;
  EXPECT_EQ(ReadText(Target()), full.substr(0, full.find("\"Data\"")));
}

}  // namespace
}  // namespace kv
