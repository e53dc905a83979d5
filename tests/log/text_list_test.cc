// Text lists and the run summary: splitting, encodings, ANSI files with
// CR LF after every line.

#include "log/text_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/run_summary.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLinesTest, BreaksAtCrLfLfAndLoneCr) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"trailing\r", {"trailing"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(DetectEncodingTest, ByteOrderMarks) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    size_t bom;
  } cases[] = {
      {"\xFF\xFEx\0", TextEncoding::kUtf16Le, 2}, {"\xFE\xFF\0x", TextEncoding::kUtf16Be, 2},
      {"\xEF\xBB\xBFx", TextEncoding::kUtf8, 3},  {"\xEF\xBB", TextEncoding::kAnsi, 0},
      {"\xFF", TextEncoding::kAnsi, 0},           {"", TextEncoding::kAnsi, 0},
  };
  for (const Case& c : cases) {
    size_t bom = 99;
    EXPECT_EQ(DetectEncoding(c.bytes, &bom), c.encoding);
    EXPECT_EQ(bom, c.bom);
  }
}

class TextListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    path_ = files().TempPath() + "list.txt";
  }
  Platform& platform() { return machine_->platform(); }
  Files& files() { return platform().files; }
  std::string ReadFile(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(files().ReadFileBytes(path, &bytes).ok()) << path;
    return bytes;
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<PosixMachine> machine_;
  std::string path_;
};

TEST_F(TextListFileTest, SavesAnsiWithCrLfAfterEveryLine) {
  TextList list;
  list.Add("Строка 1");
  list.Add("");
  list.Add("日本");
  EXPECT_EQ(list.Text(), "Строка 1\r\n\r\n日本\r\n");
  ASSERT_TRUE(list.SaveToFile(files(), platform().codepages, path_).ok());
  EXPECT_EQ(ReadFile(path_), "\xD1\xF2\xF0\xEE\xEA\xE0 1\r\n\r\n??\r\n");

  TextList empty;
  ASSERT_TRUE(empty.SaveToFile(files(), platform().codepages, path_).ok());
  EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(TextListFileTest, LoadsAnsiOrWhatTheByteOrderMarkSays) {
  struct Case {
    std::string bytes;
    bool detect;
    Lines lines;
  } cases[] = {
      {"\xCF\xF0\xE8\r\nb", false, {"При", "b"}},
      {"\xCF\xF0\xE8\r\nb", true, {"При", "b"}},
      {std::string("\xFF\xFE\x1F\x04\r\0\n\0b\0", 10), true, {"П", "b"}},
      {std::string("\xFE\xFF\x04\x1F\0\n", 6), true, {"П"}},
      {"\xEF\xBB\xBF\xD0\x9F\r\n", true, {"П"}},
      // Without detection the mark is read as ANSI characters.
      {"\xEF\xBB\xBF"
       "abc",
       false,
       {"п»їabc"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(files().WriteFileBytes(path_, c.bytes).ok());
    TextList list;
    list.Add("replaced");
    ASSERT_TRUE(list.LoadFromFile(files(), platform().codepages, path_, c.detect).ok());
    EXPECT_EQ(list.lines(), c.lines) << c.bytes;
  }
}

TEST_F(TextListFileTest, LoadingMissingFileFailsAndKeepsLines) {
  TextList list;
  list.Add("kept");
  EXPECT_FALSE(list.LoadFromFile(files(), platform().codepages, path_ + ".missing").ok());
  EXPECT_EQ(list.lines(), Lines{"kept"});
}

TEST_F(TextListFileTest, RunSummaryNotifiesAndSavesAsAnsi) {
  RunSummary summary;
  int changes = 0;
  summary.SetChangeObserver([&] { ++changes; });
  summary.AddSummaryLine("СТОП - [12:00:00]");
  summary.AddSummaryLine(" ");
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(summary.Save(files(), platform().codepages, path_).ok());
  EXPECT_EQ(ReadFile(path_), "\xD1\xD2\xCE\xCF - [12:00:00]\r\n \r\n");
}

}  // namespace
}  // namespace kv
