#include "formats/file_inventory.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/collect_context.h"
#include "formats/file_facts.h"
#include "formats/inventory_lookahead.h"
#include "formats/md5.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/forwarding.h"
#include "settings/settings.h"
#include "tests/support/pe_image.h"
#include "tests/support/platform_with.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
constexpr char kDate[] = "17.05.2023 13:20:30";  // every fixture file's date
constexpr int64_t kMtime = 1684318831;           // 10:20:31 UTC, the machine is UTC+3

const char kHeader[] = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:";

// A file whose size can be taken but whose digest cannot: reading it fails,
// as when the disk reports an error in the middle of the file.
class FailingRead : public ReadableFile {
 public:
  explicit FailingRead(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}
  Status Read(size_t, char*, size_t* got) override {
    *got = 0;
    return Status::IOError("файл занят");
  }
  Status Seek(uint64_t offset) override { return file_->Seek(offset); }
  uint64_t Position() const override { return file_->Position(); }
  Status Size(uint64_t* size) override { return file_->Size(size); }

 private:
  std::unique_ptr<ReadableFile> file_;
};

// Files whose digest fails (flaky), files nobody may open (denied) and
// folders nobody may list (unlistable). Read from several threads at once
// while a listing runs; set beforehand.
class FlakyFiles : public FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) override {
    if (unlistable.count(folder) != 0) return Status::AccessDenied("Отказано в доступе.");
    return FilesWrapper::ListDirectory(folder, entries);
  }
  Status OpenForRead(const std::string& path, ShareMode share,
                     std::unique_ptr<ReadableFile>* file) override {
    if (denied.count(path) != 0) return Status::AccessDenied("Отказано в доступе.");
    Status status = FilesWrapper::OpenForRead(path, share, file);
    if (status.ok() && path == flaky) *file = std::make_unique<FailingRead>(std::move(*file));
    return status;
  }
  Status GetFileVersion(const std::string& path, FileVersion* version) override {
    if (denied.count(path) != 0) return Status::AccessDenied("Отказано в доступе.");
    return FilesWrapper::GetFileVersion(path, version);
  }
  std::string flaky;
  std::set<std::string> denied;
  std::set<std::string> unlistable;
};

// Records message boxes; optionally stops the run once the copy buffer holds
// stop_at lines, as a user pressing Stop during the walk.
class TestUi : public UserInterface {
 public:
  void ShowError(const std::string& message, const std::string& caption) override {
    errors.emplace_back(caption, message);
  }
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
  void ProcessMessages() override {
    ++processed;
    if (run != nullptr && buffer != nullptr && buffer->size() >= stop_at) run->SetRunning(false);
  }
  std::vector<std::pair<std::string, std::string>> errors;
  int processed = 0;
  RunState* run = nullptr;
  const TextList* buffer = nullptr;
  size_t stop_at = 0;
};

// The tree every test lists:
//   C:\P\a.txt "abc", C:\P\Empty\, C:\P\Sub\b.txt "message digest",
//   C:\P\Sub\Deep\c.txt (empty), C:\P\z.txt "a"
class FileInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::pair<const char*, const char*> files[] = {
        {"C:\\P\\a.txt", "abc"},
        {"C:\\P\\Sub\\b.txt", "message digest"},
        {"C:\\P\\Sub\\Deep\\c.txt", ""},
        {"C:\\P\\z.txt", "a"},
    };
    for (const auto& [path, bytes] : files) builder_.File(path, bytes);
    builder_.Folder("C:\\P\\Empty").Folder(std::string(kTemp) + "KV_Temp");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    for (const auto& [path, bytes] : files) {
      const std::string host = builder_.HostPath(path);
      const timespec times[2] = {{kMtime, 0}, {kMtime, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    }
    files_ = std::make_unique<FlakyFiles>(machine_->files());
    processes_ = std::make_unique<kvtest::RecordingProcesses>(machine_->platform().processes);
    platform_ = std::make_unique<Platform>(kvtest::PlatformWith(
        machine_->platform(), {.files = files_.get(), .processes = processes_.get()}));
    log_ = std::make_unique<EventLog>(*files_, machine_->codepages());
    settings_.Set(Option::kMd5, true);
    run_.SetRunning(true);
    ctx_ = std::make_unique<CollectContext>(CollectContext{
        *platform_, settings_, *log_, summary_, copy_buffer_, scratch_buffer_, run_, ui_,
        [this](ListingContext&, const std::string& name, const std::string& folder) {
          listed_.push_back(folder + name);
        }});
  }

  // The workspace file's lines (ANSI decoded); checks every line ends in CR LF.
  std::vector<std::string> ListLines(const std::string& name) {
    const std::string bytes =
        kvtest::ReadHostFile(builder_.HostPath(std::string(kTemp) + "KV_Temp\\" + name));
    EXPECT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") << name;
    std::vector<std::string> lines;
    const std::string text = machine_->codepages().ToUtf8(bytes, 1251);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  bool ListExists(const std::string& name) {
    return files_->FileExists(std::string(kTemp) + "KV_Temp\\" + name);
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (const auto& p : log_->paragraphs()) lines.push_back(p.text);
    return lines;
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<FlakyFiles> files_;
  std::unique_ptr<kvtest::RecordingProcesses> processes_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<EventLog> log_;
  Settings settings_;
  RunSummary summary_;
  TextList copy_buffer_, scratch_buffer_;
  RunState run_;
  TestUi ui_;
  std::vector<std::string> listed_;
  std::unique_ptr<CollectContext> ctx_;
};

std::string Row(const std::string& name, const std::string& size, const std::string& md5,
                const std::string& folder) {
  return name + "\t" + size + "\t" + kDate + "\t\t" + md5 + "\t" + folder;
}

// cacls splits its arguments by the C runtime's rules: a folder ending in a
// backslash (a product's install path, a drive root) is passed with that
// backslash doubled, so cacls gets it whole and not with a quote instead.
TEST_F(FileInventoryTest, AccessListFolderEndingInABackslashReachesCaclsWhole) {
  DumpAccessList(*ctx_, "C:\\P\\", "Prod");
  DumpAccessList(*ctx_, "D:\\", "Root");
  EXPECT_THAT(processes_->started,
              ElementsAre("cmd /c cacls \"C:\\P\\\\\" > C:\\Users\\user\\AppData\\Local\\Temp\\"
                          "\\KV_Temp\\(cmd)(Prod)cacls.txt",
                          "cmd /c cacls \"D:\\\\\" > C:\\Users\\user\\AppData\\Local\\Temp\\"
                          "\\KV_Temp\\(cmd)(Root)cacls.txt"));
}

const std::string kRowA = Row("a.txt", "3", "900150983CD24FB0D6963F7D28E17F72", "C:\\P\\");
const std::string kRowB = Row("b.txt", "14", "F96B697D7CB7938D525A2F31AAF161D0", "C:\\P\\Sub\\");
const std::string kRowC =
    Row("c.txt", "0", "D41D8CD98F00B204E9800998ECF8427E", "C:\\P\\Sub\\Deep\\");
const std::string kRowZ = Row("z.txt", "1", "0CC175B9C0F1B6A831C399E269772661", "C:\\P\\");

TEST_F(FileInventoryTest, FullListingDepthFirstWithLogAndAccessListCommand) {
  ListFolderToCsv(*ctx_, "C:\\P", "Prod");

  // A subfolder's rows appear where the subfolder is met.
  EXPECT_THAT(ListLines("(Prod)Files.csv"), ElementsAre(kHeader, kRowA, kRowB, kRowC, kRowZ));
  // The header is written in code page 1251.
  EXPECT_EQ(kvtest::ReadHostFile(builder_.HostPath(std::string(kTemp) + "KV_Temp\\(Prod)Files.csv"))
                .substr(0, 4),
            "\xC8\xEC\xFF\x20");
  EXPECT_THAT(LogLines(), ElementsAre("Список файлов Prod в папке [C:\\P] ---> \"(Prod)Files.csv\"",
                                      "Список безопасности: \"C:\\P\" > (cmd)(Prod)cacls.txt"));
  EXPECT_THAT(processes_->started,
              ElementsAre("cmd /c cacls \"C:\\P\" > C:\\Users\\user\\AppData\\Local\\Temp\\"
                          "\\KV_Temp\\(cmd)(Prod)cacls.txt"));
  EXPECT_THAT(listed_, ElementsAre("C:\\P\\a.txt", "C:\\P\\Sub\\b.txt", "C:\\P\\Sub\\Deep\\c.txt",
                                   "C:\\P\\z.txt"));
  EXPECT_TRUE(copy_buffer_.empty());
  EXPECT_THAT(ui_.errors, IsEmpty());
  EXPECT_GE(ui_.processed, 4);
  EXPECT_NE(run_.status_text().find('.'), std::string::npos);  // activity dots shown
}

TEST_F(FileInventoryTest, Md5SettingAndFilesHeldOpen) {
  auto held = machine_->HoldOpen("C:\\P\\a.txt");
  const struct {
    bool md5;
    std::string row_a, row_z;
  } kCases[] = {
      {true, Row("a.txt", "-1", "-1", "C:\\P\\"), kRowZ},
      {false, Row("a.txt", "-1", "00", "C:\\P\\"), Row("z.txt", "1", "00", "C:\\P\\")},
  };
  for (const auto& c : kCases) {
    settings_.Set(Option::kMd5, c.md5);
    ListFolderToCsv(*ctx_, "C:\\P\\", "Prod");
    const auto lines = ListLines("(Prod)Files.csv");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], c.row_a) << c.md5;
    EXPECT_EQ(lines[4], c.row_z) << c.md5;
  }
}

TEST_F(FileInventoryTest, MissingFolderAndEmptyFolder) {
  ListFolderToCsv(*ctx_, "C:\\Nowhere", "None");
  EXPECT_FALSE(ListExists("(None)Files.csv"));
  EXPECT_THAT(LogLines(),
              ElementsAre("[-] Не могу получить список файлов None, каталог [C:\\Nowhere] не "
                          "найден."));
  EXPECT_THAT(processes_->started, IsEmpty());

  ListFolderToCsv(*ctx_, "C:\\P\\Empty", "Empty");
  EXPECT_THAT(ListLines("(Empty)Files.csv"), ElementsAre(kHeader));
}

TEST_F(FileInventoryTest, SelectiveListingNewFlatThenAppend) {
  ListFolderToCsvEx(*ctx_, "C:\\P", "Prod", "+");
  EXPECT_THAT(ListLines("(Prod)Files.csv"), ElementsAre(kHeader, kRowA, kRowZ));
  EXPECT_TRUE(copy_buffer_.empty());
  ListFolderToCsvEx(*ctx_, "C:\\P\\Sub", "Prod", "");
  EXPECT_THAT(ListLines("(Prod)Files.csv"), ElementsAre(kHeader, kRowA, kRowZ, kRowB, kRowC));
  EXPECT_TRUE(copy_buffer_.empty());
  ListFolderToCsvEx(*ctx_, "C:\\P\\Sub", "Other", "");
  EXPECT_FALSE(ListExists("(Other)Files.csv"));
  ListFolderToCsvEx(*ctx_, "C:\\Nowhere", "Prod", "+");

  EXPECT_THAT(
      LogLines(),
      ElementsAre(
          "Список файлов Prod в папке [C:\\P] ---> в файл \"(Prod)Files.csv\"",
          "Список безопасности: \"C:\\P\" >  (cmd)(Prod)cacls.txt",
          "[++] Список файлов Prod в папке [C:\\P\\Sub] ---> дополнить файл \"(Prod)Files.csv\"",
          "[-] Списком файлов Other в папке [C:\\P\\Sub] ---> не удалось дополнить файл "
          "\"(Other)Files.csv\", т.к. файл не найден",
          "[-] Не могу получить список файлов Prod, каталог [C:\\Nowhere] не найден."));
  EXPECT_THAT(processes_->started,
              ElementsAre("cmd /c cacls \"C:\\P\" > C:\\Users\\user\\AppData\\Local\\Temp\\"
                          "\\KV_Temp\\(cmd)(Prod)cacls.txt"));
  // The appended list was untouched by the refused "+" on a missing folder.
  EXPECT_EQ(ListLines("(Prod)Files.csv").size(), 5u);
}

TEST_F(FileInventoryTest, StopEndsTheWalkAfterTheCurrentEntryAndKeepsTheRows) {
  ui_.run = &run_;
  ui_.buffer = &copy_buffer_;
  ui_.stop_at = 2;  // header and the first row
  ListFolderToCsv(*ctx_, "C:\\P", "Prod");
  EXPECT_THAT(ListLines("(Prod)Files.csv"), ElementsAre(kHeader, kRowA));

  // The flat listing does not look at the running flag.
  ListFolderToCsvEx(*ctx_, "C:\\P", "Flat", "+");
  EXPECT_THAT(ListLines("(Flat)Files.csv"), ElementsAre(kHeader, kRowA, kRowZ));
}

TEST_F(FileInventoryTest, ErrorEndsOnlyThatFolderAfterAMessageBox) {
  files_->flaky = "C:\\P\\Sub\\b.txt";
  EXPECT_FALSE(AppendFolderListing(*ctx_, "C:\\P\\Sub"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0].first, "Ошибка");
  EXPECT_EQ(ui_.errors[0].second, "файл занят");
  EXPECT_TRUE(copy_buffer_.empty());

  // Within a full listing the parent goes on after the failed subfolder.
  ListFolderToCsv(*ctx_, "C:\\P", "Prod");
  EXPECT_THAT(ListLines("(Prod)Files.csv"), ElementsAre(kHeader, kRowA, kRowZ));
  EXPECT_EQ(ui_.errors.size(), 2u);
}

// The threads that read the files ahead of the listing change nothing in
// it: over folders holding files open in another process, files nobody may
// open, version resources and a file whose digest fails (which ends its
// folder with a message), the rows, messages and listed-file calls with
// four reading threads are those of a listing that reads every file itself,
// with digests and without, and a Stop ends both at the same row.
TEST_F(FileInventoryTest, ReadingThreadsListExactlyAsOneThread) {
  std::vector<FileLocks::Lease> held;
  const auto add = [&](const std::string& path, int n) {
    builder_.File(path, n % 7 == 0 ? kvtest::BuildPeImage({.build = static_cast<uint16_t>(n)})
                                   : std::string(static_cast<size_t>(n) * 37, 'k'));
    if (n % 11 == 3) held.push_back(machine_->HoldOpen(path));
    if (n % 13 == 5) files_->denied.insert(path);
  };
  for (int d = 0; d < 6; ++d) {
    for (int f = 0; f < 30; ++f)
      add("C:\\Big\\D" + std::to_string(d) + "\\f" + std::to_string(f) + ".dll", f);
  }
  for (int f = 0; f < 10; ++f) add("C:\\Big\\D2\\Deep\\g" + std::to_string(f) + ".txt", f);
  builder_.Folder("C:\\Big\\D4\\Empty");
  // More subfolders than are listed ahead at once, some below the folder
  // whose listing ends early, one that cannot be listed.
  for (int s = 0; s < 20; ++s) {
    const std::string sub =
        "C:\\Big\\D" + std::to_string(s % 2 == 0 ? 3 : 5) + "\\S" + std::to_string(s) + "\\";
    add(sub + "h.dll", s);
    add(sub + "Inner\\i.dll", s + 1);
  }
  files_->unlistable.insert("C:\\Big\\D5\\S7\\");
  files_->flaky = "C:\\Big\\D3\\f20.dll";

  struct Listing {
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::string> listed;
  };
  const auto list = [&](int workers, bool md5, size_t stop_at) {
    ctx_->listing_workers = workers;
    settings_.Set(Option::kMd5, md5);
    run_.SetRunning(true);
    ui_.run = stop_at == 0 ? nullptr : &run_;
    ui_.buffer = &copy_buffer_;
    ui_.stop_at = stop_at;
    ui_.errors.clear();
    listed_.clear();
    ListFolderToCsv(*ctx_, "C:\\Big", "Big");
    return Listing{ListLines("(Big)Files.csv"), ui_.errors, listed_};
  };
  for (const bool md5 : {true, false}) {
    for (const size_t stop_at : {size_t{0}, size_t{75}}) {
      const Listing one = list(0, md5, stop_at);
      const Listing many = list(4, md5, stop_at);
      EXPECT_EQ(many.lines, one.lines) << md5 << " " << stop_at;
      EXPECT_EQ(many.errors, one.errors) << md5 << " " << stop_at;
      EXPECT_EQ(many.listed, one.listed) << md5 << " " << stop_at;
      // What the comparison covers: held, denied and versioned files, the
      // failed folder's message, and the Stop.
      if (stop_at != 0) {
        EXPECT_GE(one.lines.size(), stop_at);
        EXPECT_LE(one.lines.size(), stop_at + 1);
      } else {
        // 190 files in D0..D5, 40 in the S folders less the two of the
        // folder that cannot be listed; the digest of D3\f20.dll fails
        // after 13 of D3's 30 rows, which drops its last 17 files and its
        // ten S folders listed after them.
        EXPECT_EQ(one.lines.size(), md5 ? 1u + 228u - 17u - 20u : 1u + 228u);
        EXPECT_EQ(one.errors.size(), md5 ? 1u : 0u);
      }
      const std::string joined = ::testing::PrintToString(one.lines);
      EXPECT_NE(joined.find("f3.dll\\t-1\\t"), std::string::npos);
      EXPECT_NE(joined.find("f5.dll\\t-1\\t"), std::string::npos);
      EXPECT_NE(joined.find("\\t1.2.3.14\\t"), std::string::npos);
    }
  }
}

// A row takes size, digest and version from one open where the machine
// reads the version through it: the same facts FileSizeOf, Md5OfFile and
// FileVersionText give one by one, also for a file another process holds
// open (no exclusive open, but its version is read by name).
TEST(FileRowTest, AgreesWithTheFactsReadOneByOne) {
  kvtest::MachineBuilder builder;
  builder.File("C:\\F\\app.exe", kvtest::BuildPeImage({.major = 9, .build = 77}))
      .File("C:\\F\\Held.dll", kvtest::BuildPeImage({.minor = 5}))
      .File("C:\\F\\notes.txt", "MZ but no more")
      .File("C:\\F\\empty.bin", "");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& p = machine->platform();
  auto held = machine->HoldOpen("C:\\F\\Held.dll");
  for (const char* name : {"app.exe", "Held.dll", "notes.txt", "empty.bin"}) {
    const std::string path = std::string("C:\\F\\") + name;
    const int64_t size = FileSizeOf(p, path);
    const std::string version = FileVersionText(p, path);
    std::string digest = "-1";
    if (size != -1) digest = Md5ToText(Md5OfFile(p.files, path));
    for (const bool md5 : {false, true}) {
      EXPECT_EQ(FileRow(p, name, "C:\\F\\", "01.02.2026", md5),
                std::string(name) + "\t" + std::to_string(size) + "\t01.02.2026\t" + version +
                    "\t" + (md5 ? digest : "00") + "\tC:\\F\\")
          << name << " " << md5;
    }
  }
  EXPECT_EQ(FileVersionText(p, "C:\\F\\app.exe"), "9.2.3.77");
  EXPECT_EQ(FileVersionText(p, "C:\\F\\Held.dll"), "1.5.3.4");
  EXPECT_EQ(FileSizeOf(p, "C:\\F\\Held.dll"), -1);
}

TEST_F(FileInventoryTest, HotFixRowsCreateTheListThenAppend) {
  AddHotFixRow(*ctx_, "a.txt", "C:\\\\P\\\\", "SP1");
  AddHotFixRow(*ctx_, "conv.dll", "\\\\srv\\share\\\\x\\", " ");
  EXPECT_THAT(ListLines("(Mendrel_HotFix)Files.csv"),
              ElementsAre("Путь:\tИмя файла:\tSP/HotFix\tВерсия:\tБайт:\tДата:",
                          std::string("C:\\P\\\ta.txt\tSP1\t\t3\t") + kDate,
                          // A network path keeps its doubled backslashes.
                          "\\\\srv\\share\\\\x\\\tconv.dll\t \t\t-1\t30.12.1899"));
}

// A temporary folder with a space (as under "Documents and Settings"): the
// redirection target is quoted so cmd does not cut it at the space; a folder
// holding a double quote starts no command at all.
TEST(AccessListCommandTest, QuotesATargetWithASpaceAndRefusesAQuoteInTheFolder) {
  kvtest::MachineBuilder builder;
  builder.Set("Folders", "Temp", "C:\\Documents and Settings\\user\\Temp")
      .Folder("C:\\Documents and Settings\\user\\Temp\\KV_Temp")
      .File("C:\\P\\a.txt", "abc");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  kvtest::RecordingProcesses processes(machine->platform().processes);
  Platform p = kvtest::PlatformWith(machine->platform(), {.processes = &processes});
  EventLog log(p.files, p.codepages);
  Settings settings;
  RunSummary summary;
  TextList copy_buffer, scratch_buffer;
  RunState run;
  run.SetRunning(true);
  TestUi ui;
  CollectContext ctx{p, settings, log, summary, copy_buffer, scratch_buffer, run, ui, nullptr};
  ASSERT_EQ(p.files.TempPath(), "C:\\Documents and Settings\\user\\Temp\\");

  ListFolderToCsv(ctx, "C:\\P", "Prod");
  EXPECT_THAT(processes.started,
              ElementsAre("cmd /c cacls \"C:\\P\" > \"C:\\Documents and Settings\\user\\Temp\\"
                          "\\KV_Temp\\(cmd)(Prod)cacls.txt\""));
  EXPECT_TRUE(
      p.files.FileExists("C:\\Documents and Settings\\user\\Temp\\KV_Temp\\(Prod)Files.csv"));
}

}  // namespace
}  // namespace kv
