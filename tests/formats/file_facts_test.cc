#include "formats/file_facts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

void SetHostMtime(const std::string& host_path, int64_t unix_seconds) {
  const timespec times[2] = {{static_cast<time_t>(unix_seconds), 0},
                             {static_cast<time_t>(unix_seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host_path.c_str(), times, 0), 0) << host_path;
}

class FileFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.File("C:\\Data\\a.txt", "abc").File("C:\\Data\\empty.txt", "");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
  }
  Platform& platform() { return machine_->platform(); }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
};

TEST_F(FileFactsTest, SizeThroughExclusiveOpenOrMinusOne) {
  // A sparse host file of 3 GiB: its size must not wrap to a negative 32-bit
  // number.
  const std::string big = builder_.HostPath("C:\\Data\\big.bin");
  {
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, int64_t{3} << 30), 0);
    close(fd);
  }
  auto held = machine_->HoldOpen("C:\\Data\\empty.txt");
  const struct {
    const char* path;
    int64_t size;
  } kCases[] = {
      {"C:\\Data\\a.txt", 3},        {"c:\\data\\A.TXT", 3},  // names compare without case
      {"C:\\Data\\empty.txt", -1},                            // held open by another process
      {"C:\\Data\\missing.txt", -1}, {"C:\\Data\\big.bin", int64_t{3} << 30},
  };
  for (const auto& c : kCases) EXPECT_EQ(FileSizeOf(platform(), c.path), c.size) << c.path;
  held.Release();
  EXPECT_EQ(FileSizeOf(platform(), "C:\\Data\\empty.txt"), 0);
}

TEST_F(FileFactsTest, DateInLocalTimeWithDosResolution) {
  // The machine's zone is UTC+3, its formats "dd.MM.yyyy" and "H:mm:ss".
  const struct {
    int64_t utc_seconds;
    const char* text;
  } kCases[] = {
      {1684318831, "17.05.2023 13:20:30"},  // odd second rounds down
      {1684270800, "17.05.2023"},           // local midnight: no time part
      {1684270801, "17.05.2023"},           // 0:00:01 rounds to midnight
      {1704056399, "31.12.2023 23:59:58"}, {170856000, "30.12.1899"},  // before 1980: no DOS date
  };
  const std::string host = builder_.HostPath("C:\\Data\\a.txt");
  for (const auto& c : kCases) {
    SetHostMtime(host, c.utc_seconds);
    EXPECT_EQ(FileDateText(platform(), "C:\\Data\\a.txt"), c.text) << c.utc_seconds;
  }
  EXPECT_EQ(FileDateOf(platform(), "C:\\Data\\missing.txt"), kDateTimeEpoch);
  EXPECT_EQ(FileDateText(platform(), "C:\\Data\\missing.txt"), "30.12.1899");
}

// Serves a fixed version resource for one file.
class VersionedFiles : public FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  Status GetFileVersion(const std::string& path, FileVersion* version) override {
    if (path != "C:\\Data\\a.txt") return Status::NotFound("no version resource");
    *version = FileVersion{7, 0, 65535, 12};
    return Status::OK();
  }
};

TEST_F(FileFactsTest, VersionTextFromTheFixedFileVersion) {
  VersionedFiles files(machine_->files());
  Platform p = kvtest::PlatformWith(platform(), {.files = &files});
  EXPECT_EQ(FileVersionText(p, "C:\\Data\\a.txt"), "7.0.65535.12");
  EXPECT_EQ(FileVersionText(p, "C:\\Data\\empty.txt"), "");
  // A real file without a PE version resource.
  EXPECT_EQ(FileVersionText(platform(), "C:\\Data\\a.txt"), "");
}

}  // namespace
}  // namespace kv
