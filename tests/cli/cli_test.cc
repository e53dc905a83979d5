// kvinta-cli run as a program: its output, messages and exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

using ::testing::HasSubstr;

using Result = kvtest::CliResult;
using kvtest::RunCli;

// Each output line is the digest in capitals, two spaces and the path as it was given, in the
// order of the arguments.
TEST(CliMd5Test, PrintsEachDigestAndReportsUnreadableFiles) {
  kvtest::TempDir dir;
  kvtest::WriteHostFile(dir.path() + "/abc.txt", "abc");
  kvtest::WriteHostFile(dir.path() + "/empty", "");
  const std::string missing = dir.path() + "/missing.txt";

  Result ok = RunCli({"md5", dir.path() + "/abc.txt", dir.path() + "/empty"});
  EXPECT_EQ(ok.exit_code, 0);
  // The second digest is the MD5 of no bytes at all: an empty file is a proper input, not a
  // failure.
  EXPECT_EQ(ok.out, "900150983CD24FB0D6963F7D28E17F72  " + dir.path() +
                        "/abc.txt\nD41D8CD98F00B204E9800998ECF8427E  " + dir.path() + "/empty\n");

  // The missing file comes first to show that a failure does not end the work: the next file still
  // gets its digest on standard output, while the exit status and the error text tell of the
  // failed one.
  Result bad = RunCli({"md5", missing, dir.path() + "/abc.txt"});
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_EQ(bad.out, "900150983CD24FB0D6963F7D28E17F72  " + dir.path() + "/abc.txt\n");
  EXPECT_THAT(bad.err, HasSubstr(missing));

  EXPECT_NE(RunCli({"md5"}).exit_code, 0);  // no file named
}

class CliInventoryTest : public ::testing::Test {
 protected:
  // The file contents are chosen for their known sizes and digests: "abc" gives 3 bytes and "a"
  // gives 1. Prepare must come after the files are added, and the options it returns are what the
  // tests pass to the program.
  void SetUp() override {
    builder_.File("C:\\Data\\a.txt", "abc").File("C:\\Data\\Sub\\b.txt", "a");
    options_ = builder_.Prepare();
  }
  std::string ListHostPath(const std::string& name) {
    return options_.temp_dir + "/KV_Temp/(" + name + ")Files.csv";
  }
  // The list's rows without the date field.
  std::vector<std::string> Rows(const std::string& name) {
    std::vector<std::string> rows;
    const std::string text = kvtest::ReadHostFile(ListHostPath(name));
    // Rows end in CRLF, so the next one starts two bytes after the end found. A last line without
    // CRLF is not returned, which makes a cut-off list show up as a missing row.
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      std::string line = text.substr(at, end - at);
      at = end + 2;
      // d1 is the second tab and d2 the third. Erasing from d1 up to d2 takes out the date with
      // the tab before it, so "a.txt, 3, date, empty, digest, folder" keeps five fields.
      const size_t d1 = line.find('\t', line.find('\t') + 1);
      const size_t d2 = line.find('\t', d1 + 1);
      // Both positions need the check: in a row with a single tab d1 is npos, d1 + 1 wraps to 0,
      // and d2 finds that first tab.
      if (d1 != std::string::npos && d2 != std::string::npos) line.erase(d1, d2 - d1);
      rows.push_back(line);
    }
    return rows;
  }

  kvtest::MachineBuilder builder_;
  kv::MachineOptions options_;
};

TEST_F(CliInventoryTest, WritesTheListIntoTheWorkspaceOfTheMachine) {
  Result r = RunCli({"inventory", "--machine", options_.profile_dir, "--temp", options_.temp_dir,
                     "C:\\Data", "Data"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Standard output carries just the path of the list, so a script can take it as it is; the
  // progress line goes to standard error.
  EXPECT_EQ(r.out, ListHostPath("Data") + "\n");
  EXPECT_THAT(r.err, HasSubstr("Список файлов Data в папке [C:\\Data] ---> \"(Data)Files.csv\""));
  const auto rows = Rows("Data");
  // Row 0 is counted but not compared; the two files take rows 1 and 2, the one in the subfolder
  // with its own folder in the last field.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "a.txt\t3\t\t900150983CD24FB0D6963F7D28E17F72\tC:\\Data\\");
  EXPECT_EQ(rows[2], "b.txt\t1\t\t0CC175B9C0F1B6A831C399E269772661\tC:\\Data\\Sub\\");

  r = RunCli({"inventory", "--machine", options_.profile_dir, "--temp", options_.temp_dir,
              "--no-md5", "C:\\Data\\Sub", "Sub"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With --no-md5 the digest field holds 00 instead of being left out, so the columns stay in
  // place.
  EXPECT_EQ(Rows("Sub")[1], "b.txt\t1\t\t00\tC:\\Data\\Sub\\");
}

TEST_F(CliInventoryTest, HostFolderWithoutAProfile) {
  // Two folders keep the list out of the tree it describes.
  kvtest::TempDir tree, temp;
  kvtest::WriteHostFile(tree.path() + "/x.bin", "abc");
  Result r = RunCli({"inventory", "--temp", temp.path(), tree.path(), "Host"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string list = kvtest::ReadHostFile(temp.path() + "/KV_Temp/(Host)Files.csv");
  // The date stands between size and digest and varies from run to run, so the row is checked in
  // two pieces around it.
  EXPECT_THAT(list, HasSubstr("x.bin\t3\t"));
  EXPECT_THAT(list, HasSubstr("\t900150983CD24FB0D6963F7D28E17F72\t"));
}

TEST_F(CliInventoryTest, ErrorsGiveOneMessageAndAFailureStatus) {
  kvtest::TempDir dir;
  kvtest::WriteHostFile(dir.path() + "/a-file", "x");
  const struct {
    std::vector<std::string> args;
    // A part of the expected error text; the last case asks just for the program's prefix.
    const char* message;
  } kCases[] = {
      {{"inventory", "--machine", options_.profile_dir, "--temp", options_.temp_dir, "C:\\Nowhere",
        "N"},
       "[-] Не могу получить список файлов N, каталог [C:\\Nowhere] не найден.\n"},
      {{"inventory", "--machine", dir.path() + "/no-profile", "--temp", options_.temp_dir,
        "C:\\Data", "N"},
       "cannot open the machine"},
      // The temporary folder is a file: nothing can be written there.
      {{"inventory", "--machine", options_.profile_dir, "--temp", dir.path() + "/a-file",
        "C:\\Data", "N"},
       "kvinta-cli: "},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args);
    EXPECT_NE(r.exit_code, 0) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // A failed run prints no path, so a caller cannot mistake one for a list that was written.
    EXPECT_EQ(r.out, "") << c.message;
  }
}

}  // namespace
