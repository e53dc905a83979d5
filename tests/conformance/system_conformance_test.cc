// The processes, system, network and COM+ ports, the same on the stand-in
// and on the Windows API.

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "tests/conformance/conformance_env.h"
#include "tests/conformance/hostile_member_names.h"

namespace kvconf {
namespace {

class SystemConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = Env::Create({});
    ASSERT_NE(env_, nullptr);
  }
  kv::Platform& p() { return env_->platform(); }
  std::unique_ptr<Env> env_;
};

TEST_F(SystemConformance, ConsoleCommandsRunThroughTheCommandInterpreter) {
  const std::string dir = env_->Scratch();
  ASSERT_TRUE(p().files.SetCurrentDirectory(dir).ok());
  int code = -1;
  ASSERT_TRUE(p().processes.RunAndWait("cmd /c set > set.txt", &code).ok());
  std::string bytes;
  ASSERT_TRUE(p().files.ReadFileBytes(dir + "\\set.txt", &bytes).ok());
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_NE(p().text.ToUpper(bytes).find("TEMP="), std::string::npos);

  // A tool the system does not have leaves an empty output file.
  ASSERT_TRUE(p().processes.RunAndWait("cmd /c kvnosuchtool /x > none.txt", &code).ok());
  EXPECT_NE(code, 0);
  ASSERT_TRUE(p().files.ReadFileBytes(dir + "\\none.txt", &bytes).ok());
  EXPECT_EQ(bytes, "");
}

TEST_F(SystemConformance, TheCabinetMakerPacksADirectiveFile) {
  const std::string dir = env_->Scratch();
  ASSERT_TRUE(p().files.WriteFileBytes(dir + "\\a.txt", std::string(5000, 'a')).ok());
  ASSERT_TRUE(p().files.WriteFileBytes(dir + "\\b.txt", "bee").ok());
  ASSERT_TRUE(p().files
                  .WriteFileBytes(dir + "\\k.ddf",
                                  ".Set CabinetName1=out.cab\r\n.Set DiskDirectory1=.\r\n"
                                  ".Set DiskLabel=\"KV_Archive\"\r\n\"a.txt\"\r\n\"b.txt\"\r\n")
                  .ok());
  ASSERT_TRUE(p().files.SetCurrentDirectory(dir).ok());
  int code = -1;
  ASSERT_TRUE(p().processes.RunAndWait("cmd /c MakeCab /F k.ddf /V2 > list.txt", &code).ok());
  EXPECT_EQ(code, 0);
  std::string cab;
  ASSERT_TRUE(p().files.ReadFileBytes(dir + "\\out.cab", &cab).ok());
  EXPECT_EQ(cab.substr(0, 4), "MSCF");
  EXPECT_LT(cab.size(), 5000u);
  EXPECT_TRUE(p().files.FileExists(dir + "\\list.txt"));
}

// The members of a cabinet land inside the folder they are expanded into,
// whatever names they were stored under: the stand-in's expand and the
// built-in expander on Windows follow the same rule.
TEST_F(SystemConformance, ExpandedMembersStayInTheTargetFolder) {
  const std::string dir = env_->Scratch();
  ASSERT_TRUE(p().files.WriteFileBytes(dir + "\\src.txt", "x").ok());
  std::string ddf =
      ".Set CabinetName1=h.cab\r\n.Set DiskDirectory1=.\r\n.Set MaxDiskSize=0\r\n"
      ".Set RptFileName=h.rpt\r\n.Set InfFileName=h.inf\r\n";
  // A name that starts with '/' is not stored as written by the cabinet
  // makers, so it cannot reach an expander this way; the rule's own table
  // test covers it.
  const auto packable = [](const MemberNameCase& c) {
    return c.safe != nullptr && c.stored[0] != '/';
  };
  for (const MemberNameCase& c : kMemberNameCases) {
    if (!packable(c)) continue;
    std::string quoted;
    for (const char* ch = c.stored; *ch != '\0'; ++ch) {
      quoted += *ch == '"' ? "\"\"" : std::string(1, *ch);
    }
    ddf += "\"src.txt\" \"" + quoted + "\"\r\n";
  }
  ASSERT_TRUE(p().files
                  .WriteFileBytes(dir + "\\h.ddf",
                                  p().codepages.FromUtf8(ddf, p().codepages.AnsiCodePage()))
                  .ok());
  ASSERT_TRUE(p().files.CreateDirectory(dir + "\\out").ok());
  ASSERT_TRUE(p().files.CreateDirectory(dir + "\\out\\in").ok());
  ASSERT_TRUE(p().files.SetCurrentDirectory(dir).ok());
  int code = -1;
  ASSERT_TRUE(p().processes.RunAndWait("cmd /c MakeCab /F h.ddf > make.txt", &code).ok());
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(p().processes
                  .RunAndWait("cmd /c expand h.cab -f:* \"" + dir + "\\out\\in\" > list.txt", &code)
                  .ok());
  std::string listing;
  ASSERT_TRUE(p().files.ReadFileBytes(dir + "\\list.txt", &listing).ok());
  for (const MemberNameCase& c : kMemberNameCases) {
    if (!packable(c)) continue;
    EXPECT_TRUE(p().files.FileExists(dir + "\\out\\in\\" + c.safe)) << c.stored << "\n" << listing;
  }
  for (const char* outside : {"\\evil.txt", "\\out\\evil.txt", "\\out\\b.txt", "\\b.txt"}) {
    EXPECT_FALSE(p().files.FileExists(dir + outside)) << outside;
  }
  EXPECT_FALSE(p().files.FileExists("C:\\x.txt"));
  EXPECT_FALSE(p().files.FileExists("\\\\server\\share\\y"));
}

TEST_F(SystemConformance, SystemFactsAreThereAndConsistent) {
  kv::System& s = p().system;
  EXPECT_FALSE(s.ComputerName().empty());
  const std::string user = s.UserName(256);
  EXPECT_FALSE(user.empty());
  EXPECT_EQ(s.UserName(static_cast<int>(user.size())), "");  // no room for the terminator
  // The program runs under WoW64 when it is 32-bit on 64-bit Windows, as
  // it ships; the 64-bit Windows build (for machines that cannot start
  // 32-bit programs) and the stand-in's 32-bit program say so too.
#ifdef _WIN64
  EXPECT_FALSE(s.IsWow64());
#else
  EXPECT_EQ(s.IsWow64(), env_->Is64Bit());
#endif
  EXPECT_NE(s.WindowsDirectory().back(), '\\');
  EXPECT_EQ(s.SystemDirectory().rfind(s.WindowsDirectory(), 0), 0u);
  EXPECT_EQ(s.OsVersion().platform_id, 2u);
  EXPECT_GE(s.NumberOfProcessors(), 1u);
  const kv::MemoryStatus m = s.GlobalMemoryStatus();
  EXPECT_GT(m.total_phys, 0u);
  EXPECT_LE(m.avail_phys, m.total_phys);
  EXPECT_LE(m.memory_load, 100u);
  EXPECT_FALSE(s.ShortDateFormat().empty());
  EXPECT_FALSE(s.LongTimeFormat().empty());
  const kv::LocalDateTime now = s.Now();
  EXPECT_GE(now.year, 2020);
  const std::string date = kv::FormatDate(now, s.ShortDateFormat());
  EXPECT_NE(date.find(std::to_string(now.year)), std::string::npos) << date;
}

TEST_F(SystemConformance, NetworkNameAndComPlusAnswer) {
  std::string host;
  ASSERT_TRUE(p().network.HostName(&host).ok());
  EXPECT_FALSE(host.empty());
  std::vector<std::string> addresses;
  EXPECT_TRUE(p().network.ResolveHost("kv-no-such-host.invalid", &addresses).IsNotFound());

  std::unique_ptr<kv::ComPlusCatalog> catalog;
  const kv::Status created = p().complus.CreateCatalog(&catalog);
  if (!created.ok()) {
    // No COM+ on this system.
    EXPECT_EQ(created.code(), kv::Status::Code::kNotSupported) << created.ToString();
    return;
  }
  std::unique_ptr<kv::ComPlusCollection> apps;
  ASSERT_TRUE(catalog->GetCollection("Applications", &apps).ok());
  ASSERT_TRUE(apps->Populate().ok());
  std::unique_ptr<kv::ComPlusObject> item;
  EXPECT_EQ(apps->Item(apps->Count(), &item).code(), kv::Status::Code::kInvalidArgument);
}

}  // namespace
}  // namespace kvconf
