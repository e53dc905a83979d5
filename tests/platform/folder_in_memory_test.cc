// A folder held in memory seen through the files port as the expander
// would have left it on disk: names found without regard to case, hostile
// member names kept inside it, nothing below it looked for on disk, and
// everything else passed to the machine's own port.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folder_in_memory.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";

class FolderInMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.File(std::string(kTemp) + "beside.txt", "on disk");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Platform& p = machine_->platform();
    folder_ = std::make_unique<FolderInMemory>(
        p.files, p.text, std::string(kTemp) + "KV_Memory\\",
        std::vector<CabinetMemberData>{{"software.txt", "Windows 10"},
                                       {"Журналы\\Сбор.log", "строка"},
                                       {"..\\..\\escape.txt", "inside"},
                                       {"", "no name"},
                                       {"DUP.txt", "first"},
                                       {"dup.TXT", "second"}});
  }

  std::string In(const std::string& name) { return std::string(kTemp) + "KV_Memory\\" + name; }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<FolderInMemory> folder_;
};

TEST_F(FolderInMemoryTest, FindsItsFilesAsTheDiskWould) {
  FolderInMemory& files = *folder_;
  EXPECT_EQ(files.folder(), std::string(kTemp) + "KV_Memory");
  for (const std::string& path :
       {In("software.txt"), In("SOFTWARE.TXT"), In("\\software.txt"),
        std::string(kTemp) + "KV_Memory/журналы//сбор.LOG", In("escape.txt")}) {
    EXPECT_TRUE(files.FileExists(path)) << path;
  }
  EXPECT_TRUE(files.DirectoryExists(In("")));
  EXPECT_TRUE(files.DirectoryExists(In("ЖУРНАЛЫ")));
  EXPECT_FALSE(files.FileExists(In("Журналы")));
  EXPECT_FALSE(files.DirectoryExists(In("software.txt")));

  std::string bytes;
  ASSERT_TRUE(files.ReadFileBytes(In("журналы\\сбор.log"), &bytes).ok());
  EXPECT_EQ(bytes, "строка");
  // Of two members with one name the later stays, under its own spelling.
  ASSERT_TRUE(files.ReadFileBytes(In("Dup.txt"), &bytes).ok());
  EXPECT_EQ(bytes, "second");

  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(files.OpenForRead(In("software.txt"), ShareMode::kExclusive, &file).ok());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 10u);
  char buffer[8];
  size_t got = 0;
  ASSERT_TRUE(file->Seek(8).ok());
  ASSERT_TRUE(file->Read(sizeof buffer, buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "10");
  ASSERT_TRUE(file->Read(sizeof buffer, buffer, &got).ok());
  EXPECT_EQ(got, 0u);

  DirEntry entry;
  ASSERT_TRUE(files.FindFile(In("DUP.TXT"), &entry).ok());
  EXPECT_EQ(entry.name, "dup.TXT");
  EXPECT_EQ(entry.size, 6u);
  EXPECT_FALSE(entry.is_directory());

  std::vector<DirEntry> listed;
  ASSERT_TRUE(files.ListDirectory(In(""), &listed).ok());
  std::vector<std::string> names;
  for (const DirEntry& e : listed) names.push_back(e.name + (e.is_directory() ? "\\" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{".\\", "..\\", "software.txt", "Журналы\\",
                                             "escape.txt", "dup.TXT"}));
  ASSERT_TRUE(files.ListDirectory(In("Журналы"), &listed).ok());
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2].name, "Сбор.log");
}

TEST_F(FolderInMemoryTest, MissingNamesBelowItAreNotLookedForOnDisk) {
  FolderInMemory& files = *folder_;
  // A file on disk below the folder's path stays unseen.
  builder_.File(In("on-disk.txt"), "disk");
  std::string bytes;
  EXPECT_TRUE(files.ReadFileBytes(In("on-disk.txt"), &bytes).IsNotFound());
  std::unique_ptr<ReadableFile> file;
  EXPECT_TRUE(files.OpenForRead(In("missing.txt"), ShareMode::kRead, &file).IsNotFound());
  EXPECT_TRUE(files.OpenForRead(In("Журналы"), ShareMode::kRead, &file).IsAccessDenied());
  std::vector<DirEntry> listed;
  EXPECT_TRUE(files.ListDirectory(In("missing"), &listed).IsNotFound());
  DirEntry entry;
  EXPECT_TRUE(files.FindFile(In("missing.txt"), &entry).IsNotFound());

  // Beside it (even with a name that starts the same) the machine answers.
  ASSERT_TRUE(files.ReadFileBytes(std::string(kTemp) + "beside.txt", &bytes).ok());
  EXPECT_EQ(bytes, "on disk");
  EXPECT_FALSE(files.DirectoryExists(std::string(kTemp) + "KV_Memory2"));
  EXPECT_TRUE(files.DirectoryExists(kTemp));
}

}  // namespace
}  // namespace kv
