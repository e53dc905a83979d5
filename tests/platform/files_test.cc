// The files port: a conformance suite written once against kv::Files and
// run against every implementation, then what the simulated machine adds
// (path mapping, the read-only profile, lock lists, folders, environment).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/forwarding.h"
#include "platform/posix/folder_handles.h"
#include "platform/posix/system_messages.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/pe_image.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;

// ---------------------------------------------------------------------------
// Conformance suite. Each implementation gives a Files port with a writable
// temporary folder and a way to make a file "held open by another process".

struct FilesUnderTest {
  std::shared_ptr<void> owner;  // keeps the implementation alive
  // Stays null when the implementation could not be set up; SetUp turns that into a test failure.
  Files* files = nullptr;
  // The file counts as held for as long as the returned pointer lives. Its type is void so that
  // the suite needs to know nothing of how an implementation holds files.
  std::function<std::shared_ptr<void>(const std::string&)> hold_open;
};

// One entry per implementation. The name becomes part of the test names, so it may hold only
// characters gtest accepts there; make runs anew for each test, which therefore starts with its
// own machine.
struct FilesFactory {
  const char* name;
  std::function<FilesUnderTest()> make;
};

FilesUnderTest MakeSimulatedFiles() {
  // Members are destroyed in reverse order, so the machine goes before the builder it was opened
  // from. Swapping the two would take the builder away from under a live machine.
  struct Owner {
    MachineBuilder builder;
    std::unique_ptr<SimulatedMachine> machine;
  };
  auto owner = std::make_shared<Owner>();
  owner->machine = owner->builder.Open();
  FilesUnderTest t;
  t.owner = owner;
  // A failed opening is reported through the null files pointer, as this function has no test to
  // stop.
  if (owner->machine == nullptr) return t;
  t.files = &owner->machine->files();
  // The lambda below captures a plain pointer. It stays valid because owner, kept in the same
  // FilesUnderTest, holds the machine.
  SimulatedMachine* machine = owner->machine.get();
  t.hold_open = [machine](const std::string& path) {
    // The shared pointer remembers the Lease's real destructor even when it is passed on as
    // shared_ptr<void>, so dropping it releases the file.
    return std::make_shared<FileLocks::Lease>(machine->HoldOpen(path));
  };
  return t;
}

// Gives each test a folder of its own, "conformance", inside the implementation's temporary
// folder. The tests reach the port through files() alone, so that they hold for whatever
// implementation the factory makes.
class FilesConformanceTest : public testing::TestWithParam<FilesFactory> {
 protected:
  void SetUp() override {
    under_test_ = GetParam().make();
    ASSERT_NE(under_test_.files, nullptr);
    // No separator is added, since TempPath ends with a backslash.
    root_ = files().TempPath() + "conformance";
    ASSERT_TRUE(files().CreateDirectory(root_).ok());
  }
  Files& files() { return *under_test_.files; }
  std::string Path(const std::string& name) { return root_ + "\\" + name; }
  // The ASSERT leaves just this helper when it fails; the calling test is marked as failed but
  // runs on.
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(files().WriteFileBytes(Path(name), bytes).ok()) << name;
  }
  // The result includes "." and "..", so expected lists for a folder begin with these two.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(files().ListDirectory(folder, &entries).ok()) << folder;
    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.name);
    return names;
  }

  FilesUnderTest under_test_;
  std::string root_;
};

// Code that builds paths as TempPath() + name, as SetUp does, relies on the closing backslash.
TEST_P(FilesConformanceTest, TempPathEndsWithABackslash) {
  const std::string temp = files().TempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(files().DirectoryExists(temp));
}

TEST_P(FilesConformanceTest, CreatesWritesReadsAndDeletes) {
  EXPECT_EQ(files().CreateDirectory(root_).code(), Status::Code::kAlreadyExists);
  // The parent "no" is missing: one call creates one level and does not fill in the folders above
  // it.
  EXPECT_TRUE(files().CreateDirectory(Path("no\\such")).IsNotFound());
  ASSERT_TRUE(files().CreateDirectory(Path("Sub")).ok());
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The bytes must come back unchanged, zero and line end included.
  Write("Sub\\Mixed.TXT", std::string("a\0b\r\n", 5));
  EXPECT_TRUE(files().FileExists(Path("sub\\mixed.txt")));
  // FileExists is about files alone: a folder of that name does not count.
  EXPECT_FALSE(files().FileExists(Path("Sub")));
  EXPECT_TRUE(files().DirectoryExists(Path("SUB")));
  std::string bytes;
  ASSERT_TRUE(files().ReadFileBytes(Path("SUB\\MIXED.txt"), &bytes).ok());
  EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
  Write("Sub\\Mixed.TXT", "shorter");
  ASSERT_TRUE(files().ReadFileBytes(Path("Sub\\Mixed.TXT"), &bytes).ok());
  EXPECT_EQ(bytes, "shorter");

  EXPECT_FALSE(files().RemoveDirectory(Path("Sub")).ok());  // not empty
  // Writing creates the file but not its folder.
  EXPECT_TRUE(files().WriteFileBytes(Path("missing\\x.txt"), "x").IsNotFound());
  EXPECT_TRUE(files().ReadFileBytes(Path("none.txt"), &bytes).IsNotFound());
  EXPECT_TRUE(files().DeleteFile(Path("none.txt")).IsNotFound());
  // The file has to go first; with it inside, the removal of Sub was refused above.
  ASSERT_TRUE(files().DeleteFile(Path("Sub\\mixed.txt")).ok());
  EXPECT_FALSE(files().FileExists(Path("Sub\\Mixed.TXT")));
  EXPECT_TRUE(files().RemoveDirectory(Path("Sub")).ok());
  EXPECT_FALSE(files().DirectoryExists(Path("Sub")));
  // An empty path names no folder (GetFileAttributes fails), not the
  // current one.
  EXPECT_FALSE(files().DirectoryExists(""));
}

TEST_P(FilesConformanceTest, DoubledBackslashesNameTheSameFile) {
  Write("a.txt", "1");
  const std::string temp = files().TempPath();
  // temp already ends with a backslash, so this path has a doubled one in front of "conformance"
  // as well as in front of the file.
  EXPECT_TRUE(files().FileExists(temp + "\\conformance\\\\a.txt"));
}

// Entries come "." and ".." first, then in NTFS order: upper-cased UTF-16
// code units, so "_" (0x5F) follows the Latin letters and Cyrillic comes last.
TEST_P(FilesConformanceTest, ListsEntriesInNtfsOrderWithTheirFacts) {
  // The names are written out of order and chosen so that plain code order would give another
  // list: "_" (0x5F) would come before "b" (0x62), and "ё" (U+0451) after "Я" (U+042F).
  // Upper-cased, B precedes "_" and Ё (U+0401) precedes Я.
  for (const char* name : {"b.txt", "Яблоко.txt", "_x", "A.txt", "ёж.txt", ".hidden"}) {
    Write(name, "12345");
  }
  ASSERT_TRUE(files().CreateDirectory(Path("C")).ok());
  EXPECT_EQ(Names(root_), (std::vector<std::string>{".", "..", ".hidden", "A.txt", "b.txt", "C",
                                                    "_x", "ёж.txt", "Яблоко.txt"}));
  std::vector<DirEntry> entries;
  // A trailing backslash names the same folder.
  ASSERT_TRUE(files().ListDirectory(root_ + "\\", &entries).ok());
  // Two dot entries, the six files and folder C. By the order above, index 3 is A.txt and index 5
  // is C, which the checks below rely on.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_TRUE(entries[0].is_directory());
  EXPECT_TRUE(entries[5].is_directory());
  EXPECT_EQ(entries[5].size, 0u);
  EXPECT_FALSE(entries[3].is_directory());
  EXPECT_EQ(entries[3].size, 5u);
  EXPECT_TRUE(files().ListDirectory(Path("none"), &entries).IsNotFound());
  // A file cannot be listed as a folder, although the path exists.
  EXPECT_FALSE(files().ListDirectory(Path("A.txt"), &entries).ok());

  ASSERT_TRUE(files().CreateDirectory(Path("Empty")).ok());
  EXPECT_EQ(Names(Path("Empty")), (std::vector<std::string>{".", ".."}));
}

TEST_P(FilesConformanceTest, FindFileGivesTheStoredNameSizeAndTime) {
  const auto before = std::chrono::system_clock::now();
  Write("Report.TXT", "123");
  DirEntry e;
  // Asked for in lower case, the entry still carries the name as it was created.
  ASSERT_TRUE(files().FindFile(Path("report.txt"), &e).ok());
  EXPECT_EQ(e.name, "Report.TXT");
  EXPECT_EQ(e.size, 3u);
  EXPECT_FALSE(e.is_directory());
  // FILETIME ticks of now, within a few seconds.
  const int64_t now_ticks =
      std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() *
          10000000 +
      116444736000000000;
  // The time in before is cut to whole seconds, which alone can account for up to one second of
  // the difference; the five allowed are 5 * 10000000 ticks of 100 nanoseconds.
  EXPECT_LT(std::abs(e.last_write.ticks - now_ticks), 5 * 10000000LL);
  EXPECT_TRUE(files().FindFile(Path("nothing.txt"), &e).IsNotFound());
}

TEST_P(FilesConformanceTest, ReadableFileReadsSeeksAndSizes) {
  Write("r.bin", "0123456789");
  std::unique_ptr<ReadableFile> f;
  ASSERT_TRUE(files().OpenForRead(Path("r.bin"), ShareMode::kExclusive, &f).ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 10u);
  // Read adds no closing zero, so the strings below are built from buf together with the count in
  // got.
  char buf[16];
  size_t got = 0;
  ASSERT_TRUE(f->Read(4, buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "0123");
  // The offset counts from the start of the file: 8 of 10 leaves two bytes. The read of 16 that
  // follows gives those two and still succeeds.
  ASSERT_TRUE(f->Seek(8).ok());
  ASSERT_TRUE(f->Read(16, buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "89");
  EXPECT_EQ(f->Position(), 10u);
  // At the end of the file a read succeeds with zero bytes; that, not an error, is how a reader
  // sees the end.
  ASSERT_TRUE(f->Read(16, buf, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(files().OpenForRead(Path("none"), ShareMode::kRead, &f).IsNotFound());
}

// Share mode 0: an exclusive open fails while any other handle is open, and
// while it is open every other open fails.
TEST_P(FilesConformanceTest, ExclusiveOpensModelShareModeZero) {
  Write("f.log", "data");
  const std::string f = Path("f.log");
  std::unique_ptr<ReadableFile> shared, exclusive, other;
  ASSERT_TRUE(files().OpenForRead(f, ShareMode::kRead, &shared).ok());
  // Opened under another case on purpose: sharing goes by the file, not by the spelling of its
  // path.
  Status s = files().OpenForRead(Path("F.LOG"), ShareMode::kExclusive, &exclusive);
  EXPECT_TRUE(s.IsSharingViolation()) << s.ToString();
  EXPECT_EQ(s.system_error(), win_error::kSharingViolation);
  EXPECT_TRUE(files().OpenForRead(f, ShareMode::kRead, &other).ok());  // readers share
  // Both readers have to be closed; with either one left open, the exclusive open below would
  // still be refused.
  shared.reset();
  other.reset();
  ASSERT_TRUE(files().OpenForRead(f, ShareMode::kExclusive, &exclusive).ok());
  EXPECT_TRUE(files().OpenForRead(f, ShareMode::kRead, &other).IsSharingViolation());
  EXPECT_TRUE(files().OpenForRead(f, ShareMode::kExclusive, &other).IsSharingViolation());
  std::string bytes;
  // ReadFileBytes opens the file itself and is therefore refused like any other open.
  EXPECT_TRUE(files().ReadFileBytes(f, &bytes).IsSharingViolation());
  // The reset must come before the next open. Without it OpenForRead would run while the old
  // handle was still held, and the file would be refused to its own holder.
  exclusive.reset();
  EXPECT_TRUE(files().OpenForRead(f, ShareMode::kExclusive, &exclusive).ok());
}

// A file another process holds open (letting others read): shared reads
// work; exclusive opens, writes, deletes and a tree delete of it fail.
TEST_P(FilesConformanceTest, FileHeldOpenByAnotherProcess) {
  ASSERT_TRUE(files().CreateDirectory(Path("Logs")).ok());
  Write("Logs\\app.log", "line");
  Write("Logs\\free.log", "line");
  {
    // The lease lasts until the closing brace, and the DeleteTree after the block depends on its
    // end. The file is held under another case than the one used to open it.
    std::shared_ptr<void> hold = under_test_.hold_open(Path("logs\\APP.log"));
    std::unique_ptr<ReadableFile> f;
    Status s = files().OpenForRead(Path("Logs\\app.log"), ShareMode::kExclusive, &f);
    EXPECT_TRUE(s.IsSharingViolation());
    // The status carries the system's own text for the error, in Russian, as a user would see it.
    EXPECT_EQ(s.message(),
              "Процесс не может получить доступ к файлу, так как этот файл занят другим "
              "процессом.");
    std::string bytes;
    // The holder lets others read, so a plain read gets through where an exclusive open did not.
    EXPECT_TRUE(files().ReadFileBytes(Path("Logs\\app.log"), &bytes).ok());
    EXPECT_EQ(bytes, "line");
    EXPECT_TRUE(files().WriteFileBytes(Path("Logs\\app.log"), "x").IsSharingViolation());
    EXPECT_TRUE(files().DeleteFile(Path("Logs\\app.log")).IsSharingViolation());
    // Here the held file is the target: leave to overwrite (false) does not get past the sharing
    // rule.
    EXPECT_TRUE(files()
                    .CopyFile(Path("Logs\\free.log"), Path("Logs\\app.log"), false)
                    .IsSharingViolation());
    // The shell's silent delete removes what it can; the held file stays.
    EXPECT_FALSE(files().DeleteTree(Path("Logs")));
    // Deleting a tree is not all or nothing: it reports failure, yet the free neighbour is gone.
    EXPECT_TRUE(files().FileExists(Path("Logs\\app.log")));
    EXPECT_FALSE(files().FileExists(Path("Logs\\free.log")));
  }
  EXPECT_TRUE(files().DeleteTree(Path("Logs")));
  EXPECT_FALSE(files().DirectoryExists(Path("Logs")));
  EXPECT_FALSE(files().DeleteTree(Path("Logs")));  // a missing path reports failure
}

TEST_P(FilesConformanceTest, CopyFileHonoursFailIfExistsAndKeepsTheDate) {
  Write("src.txt", "new");
  Write("dst.txt", "old");
  // With true as the last argument an existing target is an error, and the read below checks that
  // its old content was left alone.
  Status s = files().CopyFile(Path("src.txt"), Path("dst.txt"), true);
  EXPECT_EQ(s.code(), Status::Code::kAlreadyExists);
  EXPECT_EQ(s.system_error(), win_error::kFileExists);  // as CopyFileEx reports it
  std::string bytes;
  ASSERT_TRUE(files().ReadFileBytes(Path("dst.txt"), &bytes).ok());
  EXPECT_EQ(bytes, "old");
  ASSERT_TRUE(files().CopyFile(Path("src.txt"), Path("dst.txt"), false).ok());
  ASSERT_TRUE(files().ReadFileBytes(Path("dst.txt"), &bytes).ok());
  EXPECT_EQ(bytes, "new");
  DirEntry a, b;
  ASSERT_TRUE(files().FindFile(Path("src.txt"), &a).ok());
  ASSERT_TRUE(files().FindFile(Path("dst.txt"), &b).ok());
  // The times must be equal to the tick: the copy takes the source's date instead of the moment of
  // copying.
  EXPECT_EQ(a.last_write, b.last_write);
  EXPECT_TRUE(files().CopyFile(Path("none.txt"), Path("x.txt"), false).IsNotFound());
  // As with writing, a missing target folder is an error and is not created.
  EXPECT_TRUE(files().CopyFile(Path("src.txt"), Path("no\\x.txt"), false).IsNotFound());
}

TEST_P(FilesConformanceTest, ShellCopyToAFolderOrAFile) {
  Write("one.txt", "1");
  ASSERT_TRUE(files().CreateDirectory(Path("Into")).ok());
  // The target decides the meaning: an existing folder receives the file under its old name, any
  // other path is the name of the copy. Hence the folder ends up with one.txt and renamed.txt.
  EXPECT_TRUE(files().ShellCopy(Path("one.txt"), Path("Into")));
  EXPECT_TRUE(files().ShellCopy(Path("one.txt"), Path("Into\\renamed.txt")));
  EXPECT_TRUE(files().ShellCopy(Path("one.txt"), Path("Into\\renamed.txt")));  // no question
  EXPECT_EQ(Names(Path("Into")), (std::vector<std::string>{".", "..", "one.txt", "renamed.txt"}));
  EXPECT_FALSE(files().ShellCopy(Path("none.txt"), Path("Into")));
}

TEST_P(FilesConformanceTest, CurrentDirectoryResolvesRelativePaths) {
  ASSERT_TRUE(files().CreateDirectory(Path("Work")).ok());
  Write("Work\\w.txt", "w");
  ASSERT_TRUE(files().SetCurrentDirectory(Path("work")).ok());
  // The folder was created as "Work" but is reported as "work": the path is kept the way it was
  // set, not the way it is stored.
  EXPECT_EQ(files().GetCurrentDirectory(), root_ + "\\work");
  EXPECT_TRUE(files().FileExists("w.txt"));
  // Resolved from the current folder: up to the test's folder, then down into Work again.
  EXPECT_TRUE(files().FileExists("..\\Work\\w.txt"));
  EXPECT_FALSE(files().SetCurrentDirectory(Path("none")).ok());
  // A file cannot become the current folder, even though it exists.
  EXPECT_FALSE(files().SetCurrentDirectory(Path("Work\\w.txt")).ok());
}

TEST_P(FilesConformanceTest, ExpandsEnvironmentStringsWithoutRegardToCase) {
  const std::string temp = files().GetEnvironmentVariable("TEMP");
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(files().GetEnvironmentVariable("temp"), temp);
  EXPECT_EQ(files().ExpandEnvironmentStrings("%Temp%\\x"), temp + "\\x");
  // An unknown name stays in the text, percent signs included, instead of turning into nothing.
  EXPECT_EQ(files().ExpandEnvironmentStrings("%NO_SUCH_NAME_42%\\x"), "%NO_SUCH_NAME_42%\\x");
  // The percent sign that closes the unknown name must not be taken as opening the next one;
  // otherwise %TMP% would be missed.
  EXPECT_EQ(files().ExpandEnvironmentStrings("%NO_SUCH_NAME_42%%TMP%"),
            "%NO_SUCH_NAME_42%" + files().GetEnvironmentVariable("TMP"));
  // A percent sign without a partner is ordinary text.
  EXPECT_EQ(files().ExpandEnvironmentStrings("100% sure"), "100% sure");
  // Only a string comes back, so a missing variable looks the same as an empty one.
  EXPECT_EQ(files().GetEnvironmentVariable("NO_SUCH_NAME_42"), "");
}

// Another implementation joins the suite with one more FilesFactory in the list of values; the
// tests themselves stay as they are.
INSTANTIATE_TEST_SUITE_P(Ports, FilesConformanceTest,
                         testing::Values(FilesFactory{"SimulatedFiles", MakeSimulatedFiles}),
                         [](const testing::TestParamInfo<FilesFactory>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The simulated machine's paths.

class MachineFilesTest : public testing::Test {
 protected:
  void Open() {
    machine_ = builder_.Open();
    // A failure here leaves Open() and not the test that called it.
    ASSERT_NE(machine_, nullptr);
  }
  Files& files() { return machine_->platform().files; }
  // Host path of something on drive C:, which the profile keeps under drives/C. rest begins with a
  // slash, or is empty for the root.
  std::string Drive(const std::string& rest) { return builder_.profile_dir() + "/drives/C" + rest; }

  // Declared before the machine so that it is destroyed after it.
  MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
};

TEST_F(MachineFilesTest, WindowsPathsMapOntoTheProfile) {
  builder_.File("C:\\Data\\a.txt", "a")
      .File("C:\\Данные\\Файл.txt", "ф")
      .Set("Shares", "Public", "C:\\Data");
  Open();
  const std::string a = Drive("/Data/a.txt");
  // The temporary folder is kept apart from drives/C, so Windows paths below it must lead to this
  // host folder, whatever their case and even after a detour through "..".
  const std::string temp = builder_.temp_dir();
  // A path need not exist to map: C:\..\..\..\etc\passwd stops at the root of the drive and gives
  // /etc/passwd below drives/C. The share Public stands for C:\Data, so \\ws-test\public\a.txt
  // gives the same file as C:\Data\a.txt. Another computer, an unknown share, a computer without a
  // share, a drive the profile lacks and a "?" in a name give no host path.
  struct Case {
    const char* windows;
    std::string host;  // empty: the path does not map
  } cases[] = {
      {"C:\\Data\\a.txt", a},
      {"c:/DATA/A.TXT", a},
      {"C:\\\\Data\\\\\\a.txt", a},
      {"C:\\Data\\..\\Data\\.\\a.txt", a},
      {"C:\\Data\\a.txt. ", a},  // Windows drops trailing dots and blanks
      {"C:\\данные\\ФАЙЛ.TXT", Drive("/Данные/Файл.txt")},
      {"\\\\WS-TEST\\C$\\Data\\a.txt", a},
      {"\\\\ws-test\\public\\a.txt", a},
      {"\\\\localhost\\Public\\a.txt", a},
      {"\\\\?\\C:\\Data\\a.txt", a},
      {"\\\\?\\UNC\\WS-TEST\\Public\\a.txt", a},
      {"C:\\..\\..\\..\\etc\\passwd", Drive("/etc/passwd")},  // never above the root
      {"C:\\Users\\user\\AppData\\Local\\Temp\\t.txt", temp + "/t.txt"},
      {"c:\\users\\USER\\appdata\\local\\TEMP\\sub\\t.txt", temp + "/sub/t.txt"},
      {"C:\\Users\\user\\AppData\\Local\\Temp\\..\\Temp\\t.txt", temp + "/t.txt"},
      {"\\\\OTHER-PC\\C$\\Data\\a.txt", ""},
      {"\\\\WS-TEST\\NoShare\\a.txt", ""},
      {"\\\\WS-TEST", ""},
      {"Q:\\x.txt", ""},
      {"C:\\Data\\a?.txt", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files().WindowsToHost(c.windows), c.host) << c.windows;
  }
  std::string bytes;
  EXPECT_TRUE(files().ReadFileBytes("C:\\Данные\\файл.TXT", &bytes).ok());
  EXPECT_EQ(bytes, "ф");
  Status s = files().ReadFileBytes("\\\\OTHER-PC\\C$\\Data\\a.txt", &bytes);
  EXPECT_TRUE(s.IsNotFound());
  // The kind of the status is an ordinary "not found"; the system error still tells an unreachable
  // computer from a missing file.
  EXPECT_EQ(s.system_error(), win_error::kBadNetPath);
  EXPECT_EQ(s.message(), "Не найден сетевой путь.");
}

TEST_F(MachineFilesTest, HostPathsMapBackToWindowsPaths) {
  builder_.Folder("C:\\Data");
  Open();
  // A host folder outside the profile, which is reached through Z:, the drive that stands for the
  // host's root.
  kvtest::TempDir outside;
  struct Case {
    std::string host;
    std::string windows;
  } cases[] = {
      {Drive("/Data/a b.txt"), "C:\\Data\\a b.txt"},
      {Drive(""), "C:\\"},
      {builder_.temp_dir() + "/x/../y.kv", "C:\\Users\\user\\AppData\\Local\\Temp\\y.kv"},
      {"/etc/hosts", "Z:\\etc\\hosts"},
      {outside.path() + "/out.kv", "Z:" +
                                       [&] {
                                         std::string p = outside.path() + "/out.kv";
                                         std::replace(p.begin(), p.end(), '/', '\\');
                                         return p;
                                       }()},
  };
  for (const Case& c : cases) {
    // Both directions are checked. The way back gives the tidied host path: temp/x/../y.kv becomes
    // y.kv in the temporary folder, hence NormalizeHostPath in the comparison.
    EXPECT_EQ(files().HostToWindows(c.host), c.windows) << c.host;
    EXPECT_EQ(files().WindowsToHost(c.windows), NormalizeHostPath(c.host)) << c.windows;
  }
}

TEST_F(MachineFilesTest, NamesDifferingOnlyInCaseResolveToTheSameOne) {
  // The host tells the two names apart, so both files exist side by side, which Windows itself
  // would normally not allow.
  builder_.File("C:\\Case\\File.txt", "mixed").File("C:\\Case\\FILE.txt", "upper");
  Open();
  // Asked repeatedly because later calls may use what the first one resolved; the choice between
  // the two files must not change.
  for (int i = 0; i < 3; ++i) {
    std::string bytes;
    ASSERT_TRUE(files().ReadFileBytes("c:\\case\\file.txt", &bytes).ok());
    EXPECT_EQ(bytes, "upper");  // byte order: "FILE.txt" < "File.txt"
  }
  std::string bytes;
  ASSERT_TRUE(files().ReadFileBytes("c:\\case\\File.txt", &bytes).ok());
  EXPECT_EQ(bytes, "mixed");  // the exact name wins
}

// Each folder's case is resolved once for the files in it; the folder
// resolved before must not outlive the folder itself, whether the program
// replaced it or something else renamed it on the host.
TEST_F(MachineFilesTest, ResolvedFoldersFollowTheirReplacement) {
  Open();
  const std::string temp = "C:\\Users\\user\\AppData\\Local\\Temp\\";
  // The same folder in another case, so that each use has to match the names against what is
  // stored on the host.
  const std::string typed = "c:\\users\\user\\appdata\\local\\temp\\WORK\\";
  std::string bytes;
  ASSERT_TRUE(files().CreateDirectory(temp + "Work").ok());
  ASSERT_TRUE(files().WriteFileBytes(temp + "Work\\a.txt", "old").ok());
  // This read resolves "WORK" to the stored "Work", which the replacement below then makes out of
  // date.
  ASSERT_TRUE(files().ReadFileBytes(typed + "a.txt", &bytes).ok());
  EXPECT_EQ(bytes, "old");

  // Replaced by the program under another case.
  ASSERT_TRUE(files().DeleteTree(temp + "Work"));
  ASSERT_TRUE(files().CreateDirectory(temp + "work").ok());
  ASSERT_TRUE(files().WriteFileBytes(typed + "b.txt", "new").ok());
  EXPECT_EQ(files().WindowsToHost(typed + "b.txt"), builder_.temp_dir() + "/work/b.txt");
  std::unique_ptr<ReadableFile> file;
  // a.txt went away with the old folder. The error must be "file not found": the new folder is
  // found, the file in it is not.
  EXPECT_EQ(files().OpenForRead(typed + "a.txt", ShareMode::kExclusive, &file).system_error(),
            win_error::kFileNotFound);
  ASSERT_TRUE(files().ReadFileBytes(typed + "b.txt", &bytes).ok());
  EXPECT_EQ(bytes, "new");

  // Renamed on the host behind the program's back.
  std::filesystem::rename(builder_.temp_dir() + "/work", builder_.temp_dir() + "/Work");
  ASSERT_TRUE(files().OpenForRead(typed + "b.txt", ShareMode::kExclusive, &file).ok());
  FileVersion version;
  // The exclusive handle is closed first, as other opens of the file fail while it is held.
  file.reset();
  // Found and read: it simply has no version resource.
  EXPECT_EQ(files().GetFileVersion(typed + "b.txt", &version).system_error(),
            win_error::kResourceTypeNotFound);
  EXPECT_EQ(files().WindowsToHost(typed + "b.txt"), builder_.temp_dir() + "/Work/b.txt");
}

// A path whose folder resolved before takes a short way; it must map
// exactly as the full resolution does, whatever the path holds.
TEST_F(MachineFilesTest, PathsInAResolvedFolderMapAsWithoutIt) {
  builder_.File("C:\\Data\\Sub\\a.txt", "a").File("C:\\Data\\Sub\\B.txt", "b");
  const std::string temp = "C:\\Users\\user\\AppData\\Local\\Temp";
  // The list mixes plain names with forms a shortcut could get wrong: other case, a missing file,
  // trailing dot or blank, "." and "..", a forbidden "?", a forward slash, and the temporary
  // folder itself, its parent and its child.
  const char* paths[] = {
      "C:\\Data\\Sub\\a.txt",
      "C:\\Data\\Sub\\b.txt",
      "C:\\Data\\Sub\\A.TXT",
      "C:\\Data\\Sub\\missing",
      "C:\\Data\\Sub\\a.txt.",
      "C:\\Data\\Sub\\a.txt ",
      "C:\\Data\\Sub\\..",
      "C:\\Data\\Sub\\.",
      "C:\\Data\\Sub\\a?b",
      "C:\\Data\\Sub/a.txt",
      "c:\\Data\\Sub\\a.txt",
      "C:\\data\\sub\\a.txt",
      "C:\\Users\\user\\AppData\\Local",
      "C:\\Users\\user\\AppData\\Local\\Temp",
      "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp",
  };
  // Maps the whole list on a newly opened machine, so nothing resolved by an earlier run carries
  // over. With resolve_first the folders have been used before the mapping starts.
  const auto map_all = [&](bool resolve_first) {
    Open();
    if (resolve_first) {
      // Resolves the folders of every path, and the temporary folder's.
      for (const char* path : paths) (void)files().FileExists(path);
      (void)files().CreateDirectory(temp + "\\KV_Temp\\x");
      // The CreateDirectory above finds no KV_Temp to create "x" in, so it leaves the disk
      // unchanged and both runs map the same files. This second pass goes over folders the first
      // has already resolved.
      for (const char* path : paths) (void)files().FileExists(path);
    }
    std::vector<std::string> mapped;
    for (const char* path : paths) {
      MappedPath m;
      const Status s = machine_->files().Map(path, &m);
      // Status and fields are joined into one string, so a difference in any of them, or in the
      // error of a path that does not map, fails the comparison and shows in its output.
      mapped.push_back(std::string(path) + " -> " + s.ToString() + " " + m.windows + " | " +
                       m.host + " | " + std::to_string(m.drive_root) + std::to_string(m.writable) +
                       " " + m.temp_child);
    }
    return mapped;
  };
  const std::vector<std::string> full = map_all(false);
  EXPECT_EQ(map_all(true), full);
  // Equal lists could still be wrong in the same way, so two results are checked on their own;
  // b.txt has to come out under its stored name, B.txt.
  EXPECT_NE(full[0].find("/Data/Sub/a.txt"), std::string::npos);
  EXPECT_NE(full[1].find("/Data/Sub/B.txt"), std::string::npos);
}

// Files are opened through a handle on their folder; a folder removed or
// renamed on the host and made anew under its old name is read anew.
TEST_F(MachineFilesTest, FoldersReplacedOnTheHostAreReadAnew) {
  Open();
  const std::string work = builder_.temp_dir() + "/Work";
  const std::string file = "C:\\Users\\user\\AppData\\Local\\Temp\\Work\\a.txt";
  std::filesystem::create_directory(work);
  kvtest::WriteHostFile(work + "/a.txt", "first");
  std::string bytes;
  ASSERT_TRUE(files().ReadFileBytes(file, &bytes).ok());
  EXPECT_EQ(bytes, "first");

  // The new folder has the same path but is another one. The next read follows at once, with no
  // time for a handle to grow old, so the removal itself must be noticed.
  std::filesystem::remove_all(work);
  std::filesystem::create_directory(work);
  kvtest::WriteHostFile(work + "/a.txt", "second");
  ASSERT_TRUE(files().ReadFileBytes(file, &bytes).ok());
  EXPECT_EQ(bytes, "second");
}

// A handle follows a folder renamed on the host, so it is trusted only
// briefly: once that time is over the path decides again.
TEST(FolderHandlesTest, RenamedFolderIsLookedUpAgainOnceTheHandleIsOld) {
  kvtest::TempDir temp;
  const std::string work = temp.path() + "/Work";
  std::filesystem::create_directory(work);
  kvtest::WriteHostFile(work + "/a.txt", "first");
  // A clock the test moves by hand. The lambda given to FolderHandles holds it by reference, so
  // adding to now lets time pass without waiting.
  auto now = std::chrono::steady_clock::time_point();
  FolderHandles handles([&now] { return now; });
  // Opens the file anew at each call and gives its content, or "(none)" if the open fails. The
  // "::" is needed because the lambda itself is called read.
  const auto read = [&handles, &work] {
    const int fd = handles.Open(work + "/a.txt", O_RDONLY);
    if (fd < 0) return std::string("(none)");
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  };
  EXPECT_EQ(read(), "first");

  // The handle already taken now leads to Work-old, which holds "first", while the path leads to
  // the new folder with "second". Which text is read shows which of the two was used.
  std::filesystem::rename(work, work + "-old");
  std::filesystem::create_directory(work);
  kvtest::WriteHostFile(work + "/a.txt", "second");
  // Half the trusted time: the handle still counts, and the outdated answer is the price accepted
  // for it.
  now += FolderHandles::kTrusted / 2;
  EXPECT_EQ(read(), "first") << "a fresh handle is used";
  // A full kTrusted on top of the half, so the handle is too old whether its age runs from its
  // opening or from its last use.
  now += FolderHandles::kTrusted;
  EXPECT_EQ(read(), "second") << "an old handle is dropped";
  // Dropping the handles by hand must do no harm: the next open simply goes by the path again.
  handles.Forget();
  EXPECT_EQ(read(), "second");
}

// The profile is read-only; the temporary folder and host folders outside
// the profile (through Z:) are writable.
TEST_F(MachineFilesTest, OnlyTheProfileIsReadOnly) {
  builder_.File("C:\\Data\\a.txt", "a");
  Open();
  EXPECT_TRUE(files().WriteFileBytes("C:\\Data\\a.txt", "x").IsAccessDenied());
  EXPECT_TRUE(files().WriteFileBytes("C:\\Data\\new.txt", "x").IsAccessDenied());
  EXPECT_TRUE(files().DeleteFile("C:\\Data\\a.txt").IsAccessDenied());
  EXPECT_TRUE(files().CreateDirectory("C:\\New").IsAccessDenied());
  EXPECT_FALSE(files().DeleteTree("C:\\Data"));
  // Reading the source is allowed; it is the target inside the profile that is refused.
  EXPECT_TRUE(files().CopyFile("C:\\Data\\a.txt", "C:\\Data\\b.txt", false).IsAccessDenied());
  const std::string through_z = files().HostToWindows(Drive("/Data/a.txt"));
  EXPECT_EQ(through_z, "C:\\Data\\a.txt");
  // Put together by hand, because HostToWindows gives the C: form for files of the profile, as the
  // line above shows. Here the same file is to be reached through Z:.
  std::string z = "Z:" + Drive("/Data/a.txt");
  std::replace(z.begin(), z.end(), '/', '\\');
  EXPECT_TRUE(files().FileExists(z));
  // Protection goes by where the file lies on the host, so the detour through Z: does not open the
  // profile for writing.
  EXPECT_TRUE(files().WriteFileBytes(z, "x").IsAccessDenied());
  // Read straight from the host, after all the refused calls, to show that none of them changed
  // the file.
  EXPECT_EQ(kvtest::ReadHostFile(Drive("/Data/a.txt")), "a");

  kvtest::TempDir outside;
  const std::string kv = files().HostToWindows(outside.path() + "/result.kv");
  ASSERT_TRUE(files().CopyFile("C:\\Data\\a.txt", kv, false).ok());
  EXPECT_EQ(kvtest::ReadHostFile(outside.path() + "/result.kv"), "a");
}

TEST_F(MachineFilesTest, DriveRootsListWithoutDotEntries) {
  builder_.File("C:\\b.txt", "b").Folder("C:\\Windows");
  Open();
  std::vector<DirEntry> entries;
  ASSERT_TRUE(files().ListDirectory("C:\\", &entries).ok());
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  // The temporary folder's ancestors show even where the profile lacks them.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "Users", "Windows"}));
  // The profile has no Users folder; it exists because the temporary folder lies below it.
  EXPECT_TRUE(files().DirectoryExists("C:\\Users\\user\\AppData"));
  ASSERT_TRUE(files().ListDirectory("C:\\Users\\user\\AppData\\Local", &entries).ok());
  // Unlike the root, this folder has its dot entries: ".", ".." and Temp make three.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "Temp");
  DirEntry root;
  // A drive root has no entry in a parent folder, so a search for it finds nothing although the
  // root can be listed.
  EXPECT_TRUE(files().FindFile("C:\\", &root).IsNotFound());
}

TEST_F(MachineFilesTest, LockListOfTheProfileHoldsFilesOpen) {
  // The path in the lock list is matched without regard to case. It is set before Open(), since
  // the machine takes the list from its profile.
  builder_.File("C:\\App\\busy.log", "busy").Set("Locks", "c:\\app\\BUSY.LOG", "1");
  Open();
  std::unique_ptr<ReadableFile> f;
  EXPECT_TRUE(
      files().OpenForRead("C:\\App\\busy.log", ShareMode::kExclusive, &f).IsSharingViolation());
  // A listed lock behaves like a holder that shares reading: it blocks exclusive opens alone.
  EXPECT_TRUE(files().OpenForRead("C:\\App\\busy.log", ShareMode::kRead, &f).ok());
}

TEST_F(MachineFilesTest, SpecialFoldersAndEnvironmentFollowTheProfile) {
  // One folder and two variables are replaced; the other values below are the machine's defaults.
  // The backslash at the end of the AppData path is dropped when it is returned.
  builder_.Set("Folders", "AppData", "D:\\Roaming\\")
      .Set("Environment", "KV_HOME", "%ProgramFiles%\\Zelvant")
      .Set("Environment", "windir", "C:\\WINNT");
  Open();
  struct FolderCase {
    int csidl;
    const char* path;
  } folders[] = {
      {csidl::kAppData, "D:\\Roaming"},
      {csidl::kLocalAppData, "C:\\Users\\user\\AppData\\Local"},
      {csidl::kCommonAppData, "C:\\ProgramData"},
      {csidl::kPersonal, "C:\\Users\\user\\Documents"},
      {csidl::kWindows, "C:\\Windows"},
      {csidl::kSystem, "C:\\Windows\\system32"},
      {csidl::kProgramFiles, "C:\\Program Files (x86)"},
      {csidl::kProgramFilesCommon, "C:\\Program Files (x86)\\Common Files"},
      {0x7777, ""},
  };
  // An unknown number, such as 0x7777, gives an empty path and no error.
  for (const FolderCase& c : folders) {
    EXPECT_EQ(files().SpecialFolderPath(c.csidl), c.path) << c.csidl;
  }
  struct EnvCase {
    const char* name;
    const char* value;
  } env[] = {
      {"TEMP", "C:\\Users\\user\\AppData\\Local\\Temp"},
      {"tmp", "C:\\Users\\user\\AppData\\Local\\Temp"},
      {"USERNAME", "user"},
      {"COMPUTERNAME", "WS-TEST"},
      {"SystemRoot", "C:\\Windows"},
      {"WINDIR", "C:\\WINNT"},
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"KV_HOME", "%ProgramFiles%\\Zelvant"},
  };
  // Changing windir touches that variable only: SystemRoot and the Windows folder above keep
  // C:\Windows. KV_HOME comes back with %ProgramFiles% still in it, as reading a variable does not
  // expand its value.
  for (const EnvCase& c : env) {
    EXPECT_EQ(files().GetEnvironmentVariable(c.name), c.value) << c.name;
  }
  // Expansion takes the profile's windir, not the default.
  EXPECT_EQ(files().ExpandEnvironmentStrings("%windir%\\x %USERPROFILE%"),
            "C:\\WINNT\\x C:\\Users\\user");
}

TEST_F(MachineFilesTest, VersionsComeFromPeResources) {
  // Four different numbers, so that fields read in the wrong order would show.
  kvtest::PeImageOptions o;
  o.major = 20;
  o.minor = 4;
  o.release = 23;
  o.build = 1;
  builder_.File("C:\\App\\tool.exe", kvtest::BuildPeImage(o)).File("C:\\App\\readme.txt", "r");
  Open();
  FileVersion v;
  ASSERT_TRUE(files().GetFileVersion("c:\\app\\TOOL.EXE", &v).ok());
  EXPECT_EQ(v.major, 20);
  EXPECT_EQ(v.minor, 4);
  EXPECT_EQ(v.release, 23);
  EXPECT_EQ(v.build, 1);
  // A file without a version resource and a missing file are both "not found"; the system error is
  // what tells them apart.
  EXPECT_TRUE(files().GetFileVersion("C:\\App\\readme.txt", &v).IsNotFound());
  EXPECT_TRUE(files().GetFileVersion("C:\\App\\none.exe", &v).IsNotFound());
}

TEST_F(MachineFilesTest, ShellOpenRecordsTheRequestAndStartsNothing) {
  builder_.Folder("C:\\Data");
  Open();
  EXPECT_TRUE(files().ShellOpen("C:\\Data").ok());
  EXPECT_TRUE(files().ShellOpen("https://support.example/kb").ok());
  // A path that does not exist is refused and leaves no record, so the list below has two entries.
  // The web address is accepted without being looked up as a path.
  EXPECT_TRUE(files().ShellOpen("C:\\None").IsNotFound());
  EXPECT_EQ(machine_->files().shell_requests(),
            (std::vector<std::string>{"C:\\Data", "https://support.example/kb"}));
}

// A forwarding wrapper lets a fake change one call and keep the rest.
TEST_F(MachineFilesTest, WrapperOverridesOneMethod) {
  builder_.File("C:\\Data\\a.txt", "a");
  Open();
  // The inherited constructor takes the port to forward to. The override works for calls made
  // through fake; the machine's own files object is unchanged.
  struct FailingWrites : FilesWrapper {
    using FilesWrapper::FilesWrapper;
    Status WriteFileBytes(const std::string&, std::string_view) override {
      return Status::IOError("disk full");
    }
  } fake(files());
  // TempPath is not overridden and reaches the machine, so the folder is writable and the failure
  // can come only from the override.
  EXPECT_FALSE(fake.WriteFileBytes(fake.TempPath() + "x", "x").ok());
  EXPECT_TRUE(fake.FileExists("C:\\Data\\a.txt"));
}

}  // namespace
}  // namespace kv
