// The files of a machine profile bear the dates its [FileDates] gives them,
// whatever times the host copy of the profile has; files the machine writes
// keep their real times.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/simulated/profile_file_dates.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A UTC moment as a FILETIME.
FileTime Utc(int year, int month, int day, int hour, int minute, int second) {
  // The fields run from year to second; the one after them is left at its default, so the result
  // has no sub-second part set here and its ticks can be compared exactly.
  return BrokenDownToFileTime(LocalDateTime{year, month, day, hour, minute, second});
}

// The machine is UTC+3: "01.12.2021 09:00:00" there is 06:00 UTC.
void AddDatedFiles(kvtest::MachineBuilder& b) {
  // The keys differ from the file names in case and in slash direction on purpose:
  // "drives/c/APP/logs" has to match C:\App\Logs. Taking off the three hours, 17:52:08 becomes
  // 14:52:08 UTC and 08:40:12 becomes 05:40:12 UTC.
  b.Set("FileDates", "Default", "01.12.2021 09:00:00")
      .Set("FileDates", "drives/c/APP/logs", "14.12.2021 17:52:08")
      .Set("FileDates", "temp\\Service.log", "15.12.2021 08:40:12")
      .File("C:\\App\\app.exe", "MZ")
      .File("C:\\App\\Logs\\a.log", "a")
      .File("C:\\App\\Logs\\Old\\b.log", "b");
  // These go straight into the profile's temp folder on the host, before a machine is opened.
  // Service.log has an entry of its own, while Other.log has none and must fall back to Default.
  kvtest::WriteHostFile(b.profile_dir() + "/temp/Service.log", "service");
  kvtest::WriteHostFile(b.profile_dir() + "/temp/Other.log", "other");
}

// Sets every host file and folder of a tree to one time, as a checkout on
// another day would.
void TouchTree(const std::string& root, fs::file_time_type when) {
  // The iterator yields what lies below the root but not the root itself, hence the separate call
  // after the loop.
  for (const auto& e : fs::recursive_directory_iterator(root)) fs::last_write_time(e.path(), when);
  fs::last_write_time(root, when);
}

// The dates one opening of the machine reports, kept together so that two openings can be compared
// field by field.
struct Dates {
  FileTime exe, a_log, b_log, app_dot, app_found, service, other, copy;
};

// Reads the dates through both ListDirectory and FindFile, since both must report the profile's
// date. It expects the files of AddDatedFiles to exist, and it leaves app-copy.exe in the
// machine's temp folder. The checks are EXPECT_ because gtest's ASSERT_ macros return without a
// value and cannot be used in a function that returns one.
Dates DatesOf(Platform& p) {
  Dates d;
  std::vector<DirEntry> entries;
  EXPECT_TRUE(p.files.ListDirectory("C:\\App", &entries).ok());
  for (const DirEntry& e : entries) {
    if (e.name == "app.exe") d.exe = e.last_write;
    // The "." entry is C:\App itself, so the folder's date is read here from inside and below, by
    // FindFile, from outside.
    if (e.name == ".") d.app_dot = e.last_write;
  }
  DirEntry e;
  EXPECT_TRUE(p.files.FindFile("C:\\App", &e).ok());
  d.app_found = e.last_write;
  // The path is in another case than the file's, so the lookup and its date must both ignore case.
  EXPECT_TRUE(p.files.FindFile("c:\\app\\logs\\A.LOG", &e).ok());
  d.a_log = e.last_write;
  EXPECT_TRUE(p.files.ListDirectory("C:\\App\\Logs\\Old", &entries).ok());
  for (const DirEntry& x : entries) {
    if (x.name == "b.log") d.b_log = x.last_write;
  }
  const std::string temp = p.files.TempPath();
  // The name is appended without a separator: TempPath ends with a backslash.
  EXPECT_TRUE(p.files.FindFile(temp + "Service.log", &e).ok());
  d.service = e.last_write;
  EXPECT_TRUE(p.files.FindFile(temp + "Other.log", &e).ok());
  d.other = e.last_write;
  // CopyFile keeps the source's time: the profile's date.
  EXPECT_TRUE(p.files.CopyFile("C:\\App\\app.exe", temp + "app-copy.exe", false).ok());
  EXPECT_TRUE(p.files.FindFile(temp + "app-copy.exe", &e).ok());
  d.copy = e.last_write;
  return d;
}

// Opens one profile twice under different host times and expects equal dates. The first opening is
// checked against fixed moments and the second against the first.
TEST(ProfileFileDatesTest, ProfileFilesBearTheProfilesDatesOnEveryCheckout) {
  kvtest::MachineBuilder first;
  AddDatedFiles(first);
  MachineOptions options = first.Prepare();
  // Touching comes after the profile is prepared and before the machine opens, so the host times
  // seen at opening are 30 hours old and far from the 2021 dates expected below.
  TouchTree(first.profile_dir(), fs::file_time_type::clock::now() - std::chrono::hours(30));
  std::unique_ptr<Machine> machine;
  ASSERT_TRUE(OpenMachine(options, &machine).ok());
  const Dates d1 = DatesOf(machine->platform());
  machine.reset();

  // Default is 09:00:00 local time, which is 06:00:00 UTC on a UTC+3 machine.
  const FileTime fallback = Utc(2021, 12, 1, 6, 0, 0);
  EXPECT_EQ(d1.exe.ticks, fallback.ticks);
  EXPECT_EQ(d1.app_dot.ticks, fallback.ticks);
  EXPECT_EQ(d1.app_found.ticks, fallback.ticks);
  EXPECT_EQ(d1.copy.ticks, fallback.ticks);
  EXPECT_EQ(d1.other.ticks, fallback.ticks);
  // A folder's date covers everything under it; names in any case.
  EXPECT_EQ(d1.a_log.ticks, Utc(2021, 12, 14, 14, 52, 8).ticks);
  // b.log lies one folder deeper, in Logs\Old, and still gets the date of Logs rather than
  // Default.
  EXPECT_EQ(d1.b_log.ticks, Utc(2021, 12, 14, 14, 52, 8).ticks);
  EXPECT_EQ(d1.service.ticks, Utc(2021, 12, 15, 5, 40, 12).ticks);

  // The same profile checked out later, opened with a temporary folder that
  // holds an identical copy of a seed with a newer time: the same dates.
  kvtest::TempDir second_profile, second_temp;
  fs::copy(first.profile_dir(), second_profile.path(), fs::copy_options::recursive);
  // Gives the copy a host time about 30 hours later than the first tree had, so a host time
  // leaking through would make d2 differ from d1.
  TouchTree(second_profile.path(), fs::file_time_type::clock::now());
  kvtest::WriteHostFile(second_temp.path() + "/Other.log", "other");
  // The other options stay as the first opening had them; just the two folders change.
  options.profile_dir = second_profile.path();
  options.temp_dir = second_temp.path();
  ASSERT_TRUE(OpenMachine(options, &machine).ok());
  const Dates d2 = DatesOf(machine->platform());
  EXPECT_EQ(d2.exe.ticks, d1.exe.ticks);
  EXPECT_EQ(d2.app_dot.ticks, d1.app_dot.ticks);
  EXPECT_EQ(d2.a_log.ticks, d1.a_log.ticks);
  EXPECT_EQ(d2.b_log.ticks, d1.b_log.ticks);
  EXPECT_EQ(d2.service.ticks, d1.service.ticks);
  EXPECT_EQ(d2.other.ticks, d1.other.ticks);
  EXPECT_EQ(d2.copy.ticks, d1.copy.ticks);
}

// A date from the profile belongs to the seeded content, so once the run writes a file its real
// time must show, even where [FileDates] names that file.
TEST(ProfileFileDatesTest, FilesTheMachineWritesKeepTheirRealTimes) {
  kvtest::MachineBuilder b;
  AddDatedFiles(b);
  std::unique_ptr<SimulatedMachine> machine = b.Open();
  ASSERT_NE(machine, nullptr);
  Files& files = machine->platform().files;
  const std::string temp = files.TempPath();
  // Two seconds of slack on either side allow for time() dropping fractions and for file clocks
  // that run slightly behind.
  const int64_t before = static_cast<int64_t>(std::time(nullptr)) - 2;
  // A new file, and a seeded one the run rewrites.
  ASSERT_TRUE(files.WriteFileBytes(temp + "run.txt", "mine").ok());
  ASSERT_TRUE(files.WriteFileBytes(temp + "Service.log", "rewritten").ok());
  const int64_t after = static_cast<int64_t>(std::time(nullptr)) + 2;
  for (const char* name : {"run.txt", "Service.log"}) {
    DirEntry e;
    ASSERT_TRUE(files.FindFile(temp + name, &e).ok()) << name;
    // FILETIME ticks are 100 ns long, 10,000,000 to a second; subtracting the ticks of 1970 gives
    // Unix seconds, comparable with time().
    const int64_t seconds = (e.last_write.ticks - Utc(1970, 1, 1, 0, 0, 0).ticks) / 10000000;
    EXPECT_GE(seconds, before) << name;
    EXPECT_LE(seconds, after) << name;
  }
  // Opening the machine again (a console process does) keeps the run's file.
  std::unique_ptr<Machine> again;
  // The first machine is still open here. Seeding again must not put the profile's "service" back
  // over "rewritten".
  ASSERT_TRUE(OpenMachine(b.Prepare(), &again).ok());
  EXPECT_EQ(kvtest::ReadHostFile(b.temp_dir() + "/Service.log"), "rewritten");
}

TEST(ProfileFileDatesTest, MalformedDatesAndUnknownPathsStopTheMachine) {
  struct Case {
    const char* key;
    const char* value;
    const char* message_after_profile;
  } cases[] = {
      {"Default", "2026-12-01 09:00:00",
       "/machine.ini:19: [FileDates] Default = 2026-12-01 09:00:00 is not a date dd.mm.yyyy "
       "hh:mm:ss"},
      {"Default", "31.02.2026",
       "/machine.ini:19: [FileDates] Default = 31.02.2026 is not a date "
       "dd.mm.yyyy hh:mm:ss"},
      {"drives/C/Missing", "01.12.2026",
       "/machine.ini:19: [FileDates] drives/C/Missing: no such file or folder in the profile"},
      {"drives/C/../../..", "01.12.2026",
       "/machine.ini:19: [FileDates] drives/C/../../..: no such file or folder in the profile"},
  };
  for (const Case& c : cases) {
    kvtest::MachineBuilder b;
    b.Set("FileDates", c.key, c.value);
    std::unique_ptr<Machine> machine;
    const Status s = OpenMachine(b.Prepare(), &machine);
    EXPECT_EQ(s.message(), b.profile_dir() + c.message_after_profile);
  }
}

// Day and month need two digits and the time must be complete or absent; absent means midnight.
// 2024 is a leap year and 2026 is not, which decides the two 29 February rows. Even one trailing
// space is refused.
TEST(ProfileFileDatesTest, DatesAreDayMonthYearWithAnOptionalTime) {
  struct Case {
    const char* text;
    bool ok;
    LocalDateTime t;
  } cases[] = {
      {"01.12.2026 09:05:07", true, {2026, 12, 1, 9, 5, 7}},
      {"29.02.2024", true, {2024, 2, 29, 0, 0, 0}},
      {"29.02.2026", false, {}},
      {"1.12.2026", false, {}},
      {"01.12.2026 9:05:07", false, {}},
      {"01.12.2026 24:00:00", false, {}},
      {"01.12.2026 09:05", false, {}},
      {"01.12.2026 09:05:07 ", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    LocalDateTime t;
    EXPECT_EQ(ParseProfileDate(c.text, &t), c.ok) << c.text;
    // The parsed value is compared for accepted texts alone; what a refused text leaves in t is
    // not pinned down.
    if (c.ok) {
      EXPECT_EQ(t, c.t) << c.text;
    }
  }
}

}  // namespace
}  // namespace kv
