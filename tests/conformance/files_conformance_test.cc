// The files port, the same on the stand-in and on the Windows API.

#include <algorithm>

#include <gtest/gtest.h>

#include "log/text_copy.h"
#include "tests/conformance/conformance_env.h"
#include "tests/support/pe_image.h"

namespace kvconf {
namespace {

// GoogleTest builds a new fixture for each test, so each has its own environment and scratch
// folder, and both go when env_ is destroyed. No registry keys are needed, hence the empty list.
class FilesConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = Env::Create({});
    ASSERT_NE(env_, nullptr);
    dir_ = env_->Scratch();
  }
  kv::Files& files() { return env_->platform().files; }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
  // after the failure is recorded.
  void Write(const std::string& path, const std::string& bytes) {
    const kv::Status s = files().WriteFileBytes(path, bytes);
    ASSERT_TRUE(s.ok()) << path << ": " << s.ToString();
  }
  // Uses EXPECT because ASSERT needs a function returning void. After a failed read the caller
  // gets whatever is in bytes, usually failing its own comparison as well.
  std::string Read(const std::string& path) {
    std::string bytes;
    const kv::Status s = files().ReadFileBytes(path, &bytes);
    EXPECT_TRUE(s.ok()) << path << ": " << s.ToString();
    return bytes;
  }

  std::unique_ptr<Env> env_;
  std::string dir_;
};

TEST_F(FilesConformance, TempPathEndsInABackslashAndTheScratchFolderExists) {
  const std::string temp = files().TempPath();
  ASSERT_FALSE(temp.empty());
  // Callers append a name straight to this path, as Scratch() does on Windows, so the backslash
  // must be there.
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(files().DirectoryExists(dir_));
  EXPECT_FALSE(files().FileExists(dir_));
}

TEST_F(FilesConformance, WritesAndReadsFilesUnderCyrillicNamesAndDoubledBackslashes) {
  const std::string path = dir_ + "\\Отчёт (копия).txt";
  // The explicit length carries the text past the NUL, where a plain literal would end after 14
  // bytes. It counts 12 for the first word, 2 for the line break, 1 for the NUL and 6 for three
  // Cyrillic letters, 21 in all, so the last word is cut after its third letter.
  Write(path, std::string("строка\r\n\0конец", 21));
  EXPECT_EQ(Read(dir_ + "\\\\Отчёт (копия).txt"), std::string("строка\r\n\0конец", 21));
  // Names are matched without regard to case, Cyrillic included.
  EXPECT_TRUE(files().FileExists(dir_ + "\\ОТЧЁТ (КОПИЯ).TXT"));
  kv::DirEntry entry;
  ASSERT_TRUE(files().FindFile(path, &entry).ok());
  EXPECT_EQ(entry.name, "Отчёт (копия).txt");
  EXPECT_EQ(entry.size, 21u);
  EXPECT_FALSE(entry.is_directory());
}

TEST_F(FilesConformance, FolderOperationsReportWhatWindowsReports) {
  const std::string sub = dir_ + "\\sub";
  EXPECT_TRUE(files().CreateDirectory(sub).ok());
  // Creating a folder that exists is an error with its own code, so a caller can tell it from a
  // real failure.
  EXPECT_EQ(files().CreateDirectory(sub).code(), kv::Status::Code::kAlreadyExists);
  // Only the last component is created; a missing parent is reported as a missing path.
  const kv::Status deep = files().CreateDirectory(dir_ + "\\missing\\deeper");
  EXPECT_TRUE(deep.IsNotFound()) << deep.ToString();
  EXPECT_EQ(deep.system_error(), kv::win_error::kPathNotFound);

  Write(sub + "\\a.txt", "a");
  const kv::Status not_empty = files().RemoveDirectory(sub);
  EXPECT_FALSE(not_empty.ok());
  EXPECT_EQ(not_empty.system_error(), kv::win_error::kDirNotEmpty) << not_empty.ToString();

  // The two system errors tell what is missing: the file in an existing folder here, the folder
  // itself in the next check.
  const kv::Status missing = files().DeleteFile(dir_ + "\\nothing.txt");
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_EQ(missing.system_error(), kv::win_error::kFileNotFound);
  EXPECT_EQ(files().DeleteFile(dir_ + "\\no folder\\nothing.txt").system_error(),
            kv::win_error::kPathNotFound);

  // The file has to go first, since the folder was refused above while it held one.
  EXPECT_TRUE(files().DeleteFile(sub + "\\a.txt").ok());
  EXPECT_TRUE(files().RemoveDirectory(sub).ok());
  EXPECT_FALSE(files().DirectoryExists(sub));
}

TEST_F(FilesConformance, ListsDotEntriesFirstThenEveryEntryWithItsFacts) {
  Write(dir_ + "\\b.txt", "12345");
  Write(dir_ + "\\A.txt", "");
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\Папка").ok());
  const std::string hidden = env_->CreateHiddenFile(dir_);
  ASSERT_FALSE(hidden.empty());
  std::vector<kv::DirEntry> entries;
  ASSERT_TRUE(files().ListDirectory(dir_, &entries).ok());
  // Two dot entries, two text files, one folder and the hidden file.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].name, ".");
  EXPECT_EQ(entries[1].name, "..");
  std::vector<std::string> names;
  // Only the places of the dot entries are fixed. The order of the rest is left to the file
  // system, so both lists are sorted before they are compared.
  for (size_t i = 2; i < entries.size(); ++i) names.push_back(entries[i].name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"A.txt", "b.txt", "Папка", hidden};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (const kv::DirEntry& e : entries) {
    if (e.name == "b.txt") {
      EXPECT_EQ(e.size, 5u);
      EXPECT_GT(e.last_write.ticks, 0);
    }
    if (e.name == "Папка") {
      EXPECT_TRUE(e.is_directory());
    }
    // Hidden entries are listed like any other, with their attribute.
    if (e.name == hidden) {
      EXPECT_NE(e.attributes & kv::file_attribute::kHidden, 0u);
      EXPECT_EQ(e.size, 1u);
    }
  }

  // The entries vector still holds the six from the first listing. The check at the end of the
  // test therefore shows that failed listings do not leave old entries behind.
  const kv::Status missing = files().ListDirectory(dir_ + "\\nothing", &entries);
  EXPECT_TRUE(missing.IsNotFound()) << missing.ToString();
  EXPECT_EQ(missing.system_error(), kv::win_error::kPathNotFound);
  // A path naming a file is no folder to list: ERROR_DIRECTORY, or
  // ERROR_INVALID_NAME, which Wine gives for the file's "name\*".
  const kv::Status file = files().ListDirectory(dir_ + "\\b.txt", &entries);
  EXPECT_FALSE(file.ok());
  EXPECT_TRUE(file.system_error() == 267 || file.system_error() == kv::win_error::kInvalidName)
      << file.ToString();
  EXPECT_TRUE(entries.empty());
}

// A file opened for writing is emptied, takes its bytes piece by piece and
// keeps every other open out until it is closed.
TEST_F(FilesConformance, AFileOpenedForWritingTakesPiecesAndIsHeldUntilClosed) {
  const std::string path = dir_ + "\\pieces.log";
  // These 28 bytes are longer than the 8 written below, so a file that was not emptied on opening
  // would show the rest of the old text.
  Write(path, "old contents that are longer");
  std::unique_ptr<kv::WritableFile> out;
  ASSERT_TRUE(files().OpenForWrite(path, &out).ok());
  ASSERT_TRUE(out->Append("one\r\n").ok());
  // An empty piece succeeds and adds nothing.
  ASSERT_TRUE(out->Append("").ok());
  ASSERT_TRUE(out->Append("two").ok());
  std::unique_ptr<kv::ReadableFile> in;
  // The open writer keeps out a reader here and a second writer on the next line.
  EXPECT_TRUE(files().OpenForRead(path, kv::ShareMode::kExclusive, &in).IsSharingViolation());
  EXPECT_TRUE(files().WriteFileBytes(path, "x").IsSharingViolation());
  ASSERT_TRUE(out->Close().ok());
  // Closing twice is allowed and reports success again.
  EXPECT_TRUE(out->Close().ok());
  EXPECT_EQ(Read(path), "one\r\ntwo");
  std::unique_ptr<kv::WritableFile> missing;
  EXPECT_EQ(files().OpenForWrite(dir_ + "\\no such folder\\a.log", &missing).system_error(),
            kv::win_error::kPathNotFound);
}

TEST_F(FilesConformance, ShareModeZeroFailsWhileAnotherHandleIsOpen) {
  const std::string path = dir_ + "\\held.log";
  Write(path, "log");
  {
    // The holder lives to the end of this block; the exclusive open after the block succeeds only
    // because it has been released.
    auto held = env_->HoldOpen(path);
    std::unique_ptr<kv::ReadableFile> file;
    const kv::Status exclusive = files().OpenForRead(path, kv::ShareMode::kExclusive, &file);
    EXPECT_TRUE(exclusive.IsSharingViolation()) << exclusive.ToString();
    EXPECT_EQ(exclusive.system_error(), kv::win_error::kSharingViolation);
    // Reading along with the holder works, as other programs read files.
    EXPECT_EQ(Read(path), "log");
    // The holder shares reading but not writing, so a write fails where the read above worked.
    EXPECT_TRUE(files().WriteFileBytes(path, "x").IsSharingViolation());
  }
  std::unique_ptr<kv::ReadableFile> file;
  ASSERT_TRUE(files().OpenForRead(path, kv::ShareMode::kExclusive, &file).ok());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 3u);
  // Position 1 of "log" leaves "og": the first read asks for 8 bytes and gets 2.
  ASSERT_TRUE(file->Seek(1).ok());
  char buffer[8];
  size_t got = 0;
  ASSERT_TRUE(file->Read(sizeof buffer, buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "og");
  ASSERT_TRUE(file->Read(sizeof buffer, buffer, &got).ok());
  // The end of the file is no error: the read succeeds with a count of 0.
  EXPECT_EQ(got, 0u);
  // While this exclusive handle lives, a shared read fails too.
  std::string bytes;
  EXPECT_TRUE(files().ReadFileBytes(path, &bytes).IsSharingViolation());
}

// The fixed file version of a PE file's version resource, by name and
// through a file opened for an inventory row; a long resource as well, and
// files without one.
TEST_F(FilesConformance, FileVersionsComeFromTheVersionResource) {
  struct Case {
    const char* name;
    std::string bytes;
    bool has_version;
    kv::FileVersion expected;
  };
  const Case cases[] = {
      {"app.exe",
       kvtest::BuildPeImage({.major = 9, .minor = 8, .release = 7, .build = 6}),
       true,
       {9, 8, 7, 6}},
      {"wide.dll",
       kvtest::BuildPeImage({.pe32_plus = true, .build = 65535}),
       true,
       {1, 2, 3, 65535}},
      {"long.dll", kvtest::BuildPeImage({.major = 3, .padding = 20000}), true, {3, 2, 3, 4}},
      {"icon.dll", kvtest::BuildPeImage({.with_version = false}), false, {}},
      {"notes.txt", "MZ, and nothing else", false, {}},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ + "\\" + c.name;
    Write(path, c.bytes);
    kv::FileVersion by_name;
    // Asked before the exclusive open below, which would keep a read by name out.
    const kv::Status s = files().GetFileVersion(path, &by_name);
    EXPECT_EQ(s.ok(), c.has_version) << c.name << ": " << s.ToString();
    std::unique_ptr<kv::ReadableFile> file;
    ASSERT_TRUE(files().OpenForRead(path, kv::ShareMode::kExclusive, &file).ok()) << c.name;
    kv::FileVersion opened;
    // Ownership of the open file passes to the call. The exclusive handle has to be closed before
    // the path can be opened again for its version.
    EXPECT_EQ(files().CloseAndGetFileVersion(std::move(file), path, &opened).ok(), c.has_version)
        << c.name;
    // For files without a version the failed status is all there is to check.
    if (!c.has_version) continue;
    for (const kv::FileVersion& v : {by_name, opened}) {
      EXPECT_EQ(v.major, c.expected.major) << c.name;
      EXPECT_EQ(v.minor, c.expected.minor) << c.name;
      EXPECT_EQ(v.release, c.expected.release) << c.name;
      EXPECT_EQ(v.build, c.expected.build) << c.name;
    }
  }
}

TEST_F(FilesConformance, ReadOnlyFilesRefuseWritesAndDeletes) {
  const std::string path = dir_ + "\\ro.txt";
  Write(path, "keep");
  // An account that may write read-only files would make the refusals below fail for no fault of
  // the port, so the test is skipped.
  if (!env_->MakeReadOnly(path)) GTEST_SKIP() << "this user may write read-only files";
  EXPECT_TRUE(files().WriteFileBytes(path, "lost").IsAccessDenied());
  EXPECT_TRUE(files().DeleteFile(path).IsAccessDenied());
  // The refused write must not have emptied the file before failing.
  EXPECT_EQ(Read(path), "keep");
}

// GetLongPathName looks up the components that may be short names (8.3
// form) and gives them as stored; longer components come back as typed.
TEST_F(FilesConformance, LongPathNameExpandsShortFormComponentsOnly) {
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\Long Folder").ok());
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\Long Folder\\Zelv").ok());
  Write(dir_ + "\\Long Folder\\Zelv\\Report.TXT", "1");
  Write(dir_ + "\\Long Folder\\Zelv\\ServersConnections.dll", "1");
  struct Case {
    std::string typed;
    std::string expected;
  };
  // The names zelv and report.txt fit the 8.3 form, so they come back in their stored case. The
  // name "long folder" has a space and serversconnections.dll is too long, so both keep the typed
  // case. The last row shows that a trailing backslash survives.
  const Case cases[] = {
      {"\\long folder\\zelv\\report.txt", "\\long folder\\Zelv\\Report.TXT"},
      {"\\LONG FOLDER\\ZELV\\serversconnections.dll",
       "\\LONG FOLDER\\Zelv\\serversconnections.dll"},
      {"\\long folder\\zelv\\", "\\long folder\\Zelv\\"},
  };
  for (const Case& c : cases) {
    std::string long_path;
    ASSERT_TRUE(files().LongPathName(dir_ + c.typed, &long_path).ok()) << c.typed;
    // The scratch folder itself may come back in another form (its short
    // names expanded): only the part below it is compared.
    ASSERT_GE(long_path.size(), c.expected.size()) << c.typed;
    // The size check above keeps this subtraction from wrapping when the result is shorter than
    // expected.
    EXPECT_EQ(long_path.substr(long_path.size() - c.expected.size()), c.expected);
  }
  std::string long_path;
  // This name fits the 8.3 form, so it is looked up, and its absence fails the whole call.
  EXPECT_EQ(files().LongPathName(dir_ + "\\none.dll", &long_path).code(),
            kv::Status::Code::kNotFound);
}

TEST_F(FilesConformance, CopiesKeepContentAndHonourFailIfExists) {
  Write(dir_ + "\\from.txt", "one");
  Write(dir_ + "\\to.txt", "two");
  // With true as the last argument an existing target is an error and keeps its content; with
  // false, further down, it is replaced.
  const kv::Status refused = files().CopyFile(dir_ + "\\from.txt", dir_ + "\\to.txt", true);
  EXPECT_EQ(refused.code(), kv::Status::Code::kAlreadyExists) << refused.ToString();
  EXPECT_EQ(Read(dir_ + "\\to.txt"), "two");
  EXPECT_TRUE(files().CopyFile(dir_ + "\\from.txt", dir_ + "\\to.txt", false).ok());
  EXPECT_EQ(Read(dir_ + "\\to.txt"), "one");
  EXPECT_TRUE(files().CopyFile(dir_ + "\\none.txt", dir_ + "\\x.txt", false).IsNotFound());

  // The shell's copy into a folder keeps the file's name.
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\into").ok());
  // Both paths carry a doubled backslash, which the shell copy has to accept. The target is an
  // existing folder, so the file lands inside it.
  EXPECT_TRUE(files().ShellCopy(dir_ + "\\\\from.txt", dir_ + "\\\\into"));
  EXPECT_EQ(Read(dir_ + "\\into\\from.txt"), "one");
}

TEST_F(FilesConformance, DeleteTreeRemovesEverythingAndFailsForAMissingPath) {
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\tree").ok());
  ASSERT_TRUE(files().CreateDirectory(dir_ + "\\tree\\inner").ok());
  Write(dir_ + "\\tree\\inner\\f.txt", "f");
  Write(dir_ + "\\tree\\g.txt", "g");
  // The program's paths carry a doubled backslash after the temporary folder.
  EXPECT_TRUE(files().DeleteTree(dir_ + "\\\\tree"));
  EXPECT_FALSE(files().DirectoryExists(dir_ + "\\tree"));
  // The tree is gone after the first call, so the second has nothing to delete and must say so.
  EXPECT_FALSE(files().DeleteTree(dir_ + "\\tree"));
}

TEST_F(FilesConformance, PathsLongerThanMaxPathWork) {
  std::string path = dir_;
  // Each level is created before the next is added, because CreateDirectory does not make missing
  // parents.
  while (path.size() < 300) {
    path += "\\длинная папка";
    ASSERT_TRUE(files().CreateDirectory(path).ok()) << path.size();
  }
  Write(path + "\\файл.txt", "deep");
  EXPECT_EQ(Read(path + "\\файл.txt"), "deep");
  std::vector<kv::DirEntry> entries;
  ASSERT_TRUE(files().ListDirectory(path, &entries).ok());
  // The file and the two dot entries.
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(FilesConformance, CurrentFolderResolvesRelativeNames) {
  ASSERT_TRUE(files().SetCurrentDirectory(dir_).ok());
  Write("relative.txt", "r");
  // Reading by the full path proves that the relative name was resolved against the folder just
  // set.
  EXPECT_EQ(Read(dir_ + "\\relative.txt"), "r");
  EXPECT_TRUE(files().SetCurrentDirectory(dir_ + "\\nothing").IsNotFound());
}

TEST_F(FilesConformance, EnvironmentStringsExpandKnownNamesOnly) {
  const std::string temp = files().GetEnvironmentVariable("TEMP");
  EXPECT_FALSE(temp.empty());
  // Variable names match without regard to case; an unknown name, as in the next check, stays in
  // the text with its percent signs.
  EXPECT_EQ(files().ExpandEnvironmentStrings("%temp%\\x"), temp + "\\x");
  EXPECT_EQ(files().ExpandEnvironmentStrings("a %KV_NO_SUCH_NAME% b"), "a %KV_NO_SUCH_NAME% b");
  EXPECT_EQ(files().GetEnvironmentVariable("KV_NO_SUCH_NAME"), "");
  EXPECT_FALSE(files().SpecialFolderPath(kv::csidl::kAppData).empty());
  // Unlike TempPath(), this path has no trailing backslash, so callers add their own.
  EXPECT_NE(files().SpecialFolderPath(kv::csidl::kAppData).back(), '\\');
}

TEST_F(FilesConformance, DrivesReportDriveC) {
  // Bit 0 stands for drive A, so C is bit 2, the mask 4.
  EXPECT_NE(files().LogicalDrives() & (1u << 2), 0u);
  EXPECT_EQ(files().DriveType("C:\\"), kv::drive_type::kFixed);
  kv::DiskSpace space;
  ASSERT_TRUE(files().DiskFreeSpace("C:\\", &space).ok());
  EXPECT_GT(space.total, 0u);
  EXPECT_LE(space.total_free, space.total);
}

// A runaway log of several gigabytes (sparse, so it costs no disk): its
// size, reading from a position past 4 GiB, and a copy of its last part
// made in pieces, as the collection copies such a log, in the 32-bit
// Windows build too.
TEST_F(FilesConformance, AFileOfSeveralGigabytesIsReadPastFourGigabytesAndCopiedInPieces) {
  // This is 5368709127 bytes. A size cut to 32 bits would read 1073741831, so a lost upper half
  // shows in the checks below.
  constexpr uint64_t kSize = (5ull << 30) + 7;
  // Lines in the machine's ANSI code page, as a product writes its log:
  // the Cyrillic goes through the copy's conversion unchanged.
  std::string text;
  // Grows the text to at least 2621440 bytes of UTF-8. It shrinks in a single-byte Cyrillic code
  // page, where a letter takes one byte instead of two, but still fills several of the copy's
  // pieces.
  for (int i = 0; text.size() < (5u << 19); ++i) text += "строка " + std::to_string(i) + "\r\n";
  text += "the last line\r\n";
  kv::CodePages& codepages = env_->platform().codepages;
  const std::string tail = codepages.FromUtf8(text, codepages.AnsiCodePage());
  const std::string path = dir_ + "\\runaway.log";
  if (!env_->MakeSparseFile(path, kSize, tail)) GTEST_SKIP() << "no sparse files here";

  std::unique_ptr<kv::ReadableFile> file;
  ASSERT_TRUE(files().OpenForRead(path, kv::ShareMode::kRead, &file).ok());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, kSize);
  // The same position at which the tail was written. Starting here skips the hole, which would
  // otherwise be read as gigabytes of zeros.
  const uint64_t tail_at = kSize - tail.size();
  ASSERT_TRUE(file->Seek(tail_at).ok());
  EXPECT_EQ(file->Position(), tail_at);

  std::unique_ptr<kv::WritableFile> copy;
  const std::string copy_path = dir_ + "\\runaway-copy.log";
  ASSERT_TRUE(files().OpenForWrite(copy_path, &copy).ok());
  // The copy starts at the reader's current position and is given 262144 bytes as its piece size,
  // so the tail's lines are cut at piece borders and must join again without loss.
  const kv::TextCopyOutcome outcome = kv::AppendTextCopy(codepages, *file, *copy, size_t{1} << 18);
  EXPECT_TRUE(outcome.ok()) << outcome.read.ToString() << " " << outcome.write.ToString();
  // The copy has to be closed before it is read back, since an open writer keeps readers out.
  ASSERT_TRUE(copy->Close().ok());
  // The source was read to its very end, not just to the last full piece.
  EXPECT_EQ(file->Position(), kSize);
  const std::string copied = Read(copy_path);
  EXPECT_EQ(copied.size(), tail.size());
  // Compared inside EXPECT_TRUE so that a mismatch prints the first 200 bytes and not megabytes of
  // log.
  EXPECT_TRUE(copied == tail) << copied.substr(0, 200);
}

}  // namespace
}  // namespace kvconf
