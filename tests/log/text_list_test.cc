// Text lists and the run summary: splitting, encodings, ANSI files with
// CR LF after every line.

#include "log/text_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/run_summary.h"
#include "log/text_copy.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using Lines = std::vector<std::string>;

// Here a break ends a line instead of separating two: "one\r\n" is one line, "\n" is one empty
// line and empty text is none. Only CR followed by LF counts as a single break, so "a\n\rb" has
// two and yields an empty line between them.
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

// The bytes are built from C strings, which end at the first NUL: the two UTF-16 rows hold FF FE
// 'x' and FE FF, so the mark alone decides. A mark cut short, such as EF BB, counts as ANSI with
// length 0.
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
    // Starts at a value no row expects, so DetectEncoding has to write the length even when it is
    // 0.
    size_t bom = 99;
    EXPECT_EQ(DetectEncoding(c.bytes, &bom), c.encoding);
    EXPECT_EQ(bom, c.bom);
  }
}

// Files live on a simulated machine that is opened anew for each test. path_ is the file most
// tests write and read back.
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
  std::unique_ptr<SimulatedMachine> machine_;
  std::string path_;
};

TEST_F(TextListFileTest, SavesAnsiWithCrLfAfterEveryLine) {
  TextList list;
  list.Add("Строка 1");
  list.Add("");
  list.Add("日本");
  // Text stays UTF-8 and loses nothing; the loss happens only on saving, where each of the two
  // characters outside the ANSI code page becomes a question mark.
  EXPECT_EQ(list.Text(), "Строка 1\r\n\r\n日本\r\n");
  ASSERT_TRUE(list.SaveToFile(files(), platform().codepages, path_).ok());
  EXPECT_EQ(ReadFile(path_), "\xD1\xF2\xF0\xEE\xEA\xE0 1\r\n\r\n??\r\n");

  // An empty list writes no bytes, not even a line break, and replaces what the earlier save left
  // in the file.
  TextList empty;
  ASSERT_TRUE(empty.SaveToFile(files(), platform().codepages, path_).ok());
  EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(TextListFileTest, LoadsAnsiOrWhatTheByteOrderMarkSays) {
  // The letter П is U+041F, so it is stored as 1F 04 in little-endian and 04 1F in big-endian. The
  // explicit lengths keep the NUL bytes of UTF-16 in the string. The last literal is split because
  // the letters abc would otherwise be read as further digits of the escape \xBF.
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
    // Must be gone afterwards: loading replaces the lines rather than adding to them.
    list.Add("replaced");
    ASSERT_TRUE(list.LoadFromFile(files(), platform().codepages, path_, c.detect).ok());
    EXPECT_EQ(list.lines(), c.lines) << c.bytes;
  }
}

// A failed load leaves the list as it was, so a caller can go on with the old lines.
TEST_F(TextListFileTest, LoadingMissingFileFailsAndKeepsLines) {
  TextList list;
  list.Add("kept");
  EXPECT_FALSE(list.LoadFromFile(files(), platform().codepages, path_ + ".missing").ok());
  EXPECT_EQ(list.lines(), Lines{"kept"});
}

// Each added line notifies once, a blank one included. The saved form is that of a text list: ANSI
// bytes with CR LF after every line.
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

// A copy written in pieces is byte for byte what a text list that loaded
// the file and saved it writes, whatever the piece size: breaks that fall
// between pieces (CR | LF), lone CRs, a last line without a break,
// characters the code page cannot hold, NULs.
TEST_F(TextListFileTest, PieceByPieceCopyIsWhatLoadingAndSavingWrites) {
  // The explicit count of 7 takes the six bytes written plus the terminating NUL of the literal,
  // so that text ends in two NULs after its last break. In the last text the CR is byte 300
  // counted from 0, and pieces of 7 end one piece exactly there (294 to 300), leaving the LF to
  // open the next.
  const std::string texts[] = {
      "",
      "one",
      "one\r\n",
      "a\r\nb\nc\rd",
      "a\r\n\r\nb\r",
      "\n\n\r\r\n",
      "\xCF\xF0\xE8\x98 \xFF\r\n\xE0",
      std::string("x\0y\r\n\0", 7),
      std::string(300, 'z') + "\r\n" + std::string(50, 'w'),
  };
  const std::string source = files().TempPath() + "source.txt";
  for (const std::string& text : texts) {
    ASSERT_TRUE(files().WriteFileBytes(source, text).ok());
    TextList list;
    ASSERT_TRUE(list.LoadFromFile(files(), platform().codepages, source).ok());
    ASSERT_TRUE(list.SaveToFile(files(), platform().codepages, path_).ok());
    // The expected bytes come from the load and save just made, not from a literal, so the two
    // ways of copying are held to each other.
    const std::string expected = ReadFile(path_);
    // A size of 1 separates every CR from its LF, and 4096 takes each text whole.
    for (size_t piece : {1, 2, 3, 7, 64, 4096}) {
      std::unique_ptr<ReadableFile> in;
      std::unique_ptr<WritableFile> out;
      ASSERT_TRUE(files().OpenForRead(source, ShareMode::kRead, &in).ok());
      // The file still holds the previous result, and the comparison below passes only if opening
      // for writing starts it afresh.
      ASSERT_TRUE(files().OpenForWrite(path_, &out).ok());
      // Written beforehand to show that the copy continues after what the target already holds.
      ASSERT_TRUE(out->Append("head\r\n").ok());
      const TextCopyOutcome copied = AppendTextCopy(platform().codepages, *in, *out, piece);
      EXPECT_TRUE(copied.ok());
      // Closed before the file is read back, and the close itself must succeed.
      ASSERT_TRUE(out->Close().ok());
      EXPECT_EQ(ReadFile(path_), "head\r\n" + expected) << "piece " << piece << ": " << text;
    }
  }
}

// A source that fails to read is reported as a read failure; a closed
// target as a write failure.
TEST_F(TextListFileTest, PieceByPieceCopyReportsWhichSideFailed) {
  // A source that claims one byte, so there is something to fetch, and then fails on every read
  // with nothing delivered.
  class FailingRead : public ReadableFile {
   public:
    Status Read(size_t, char*, size_t* got) override {
      *got = 0;
      return Status::IOError("read failed");
    }
    Status Seek(uint64_t) override { return Status::OK(); }
    uint64_t Position() const override { return 0; }
    Status Size(uint64_t* size) override {
      *size = 1;
      return Status::OK();
    }
  } failing;
  std::unique_ptr<WritableFile> out;
  ASSERT_TRUE(files().OpenForWrite(path_, &out).ok());
  // With the target open and working, the outcome must blame the read side alone.
  TextCopyOutcome copied = AppendTextCopy(platform().codepages, failing, *out, 4);
  EXPECT_FALSE(copied.read.ok());
  EXPECT_TRUE(copied.write.ok());

  ASSERT_TRUE(files().WriteFileBytes(files().TempPath() + "source.txt", "text\r\n").ok());
  std::unique_ptr<ReadableFile> in;
  ASSERT_TRUE(files().OpenForRead(files().TempPath() + "source.txt", ShareMode::kRead, &in).ok());
  // Closing keeps the object but makes appending to it fail. The source is now readable, so the
  // error must land on the write side while the read status stays OK.
  ASSERT_TRUE(out->Close().ok());
  copied = AppendTextCopy(platform().codepages, *in, *out, 4);
  EXPECT_TRUE(copied.read.ok());
  EXPECT_FALSE(copied.write.ok());
}

}  // namespace
}  // namespace kv
