// kvinta-cli pack, open, show and diff run as programs on small results.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/cabinet_writer.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

using ::testing::HasSubstr;
using kvtest::RunCli;

constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";

// Writes a .kv file holding files (name, bytes) into dir.
std::string MakeResult(const std::string& dir, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<kv::CabinetInput> inputs;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string host = dir + "/src-" + name + "-" + std::to_string(i);
    kvtest::WriteHostFile(host, files[i].second);
    inputs.push_back({files[i].first, host});
  }
  const std::string kv_file = dir + "/" + name + ".kv";
  EXPECT_TRUE(kv::WriteCabinet(kv_file, inputs, true, nullptr).ok());
  return kv_file;
}

const char kIpconfigNode[] = "IPconfig /all - полная конфигурация TCP/IP для всех адаптеров";
const char kProgramsNode[] = "Установленные программы";

TEST(CliResultTest, PackThenOpenRoundTrips) {
  kvtest::MachineBuilder builder;
  builder.File(std::string(kWorkspace) + "Kvinta!.txt", "summary\r\n")
      .File(std::string(kWorkspace) + "programs.csv", "Имя\tВерсия\r\n");
  const kv::MachineOptions options = builder.Prepare();
  kvtest::TempDir out;
  const std::string kv_file = out.path() + "/ws.kv";

  const auto packed = RunCli({"pack", "--machine", options.profile_dir, "--temp",
                              options.temp_dir, kv_file});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_THAT(packed.out, HasSubstr("ws.kv"));
  // Never over an existing file.
  const auto again = RunCli({"pack", "--machine", options.profile_dir, "--temp",
                             options.temp_dir, kv_file});
  EXPECT_NE(again.exit_code, 0);
  EXPECT_THAT(again.err, HasSubstr("already exists"));

  const auto opened = RunCli({"open", "--machine", options.profile_dir, "--temp",
                              options.temp_dir, "--slot", "2", kv_file});
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  const std::string slot = opened.out.substr(0, opened.out.find('\n'));
  EXPECT_EQ(kvtest::ReadHostFile(slot + "/programs.csv"), "Имя\tВерсия\r\n");
  EXPECT_EQ(kvtest::ReadHostFile(slot + "/Kvinta!.txt"), "summary\r\n");

  const auto missing = RunCli({"open", "--machine", options.profile_dir, "--temp",
                               options.temp_dir, out.path() + "/missing.kv"});
  EXPECT_NE(missing.exit_code, 0);
  EXPECT_THAT(missing.err, HasSubstr("file not found"));
}

TEST(CliResultTest, ShowPrintsWhatThePaneShows) {
  kvtest::TempDir dir, temp;
  // "Настройка протокола IP" in code page 866, and a table in 1251.
  const std::string oem = "\x8D\xA0\xE1\xE2\xE0\xAE\xA9\xAA\xA0 IP\r\n";
  const std::string table =
      "\xC8\xEC\xFF\t\xC2\xE5\xF0\xF1\xE8\xFF\t\t\t\t\r\nZ-app\t1.0\t\t\t\t\r\nA-app\t2.0\r\n";
  const std::string kv_file =
      MakeResult(dir.path(), "a", {{"(cmd)ipconfig_all.txt", oem}, {"programs.csv", table}});

  const auto console = RunCli({"show", "--temp", temp.path(), kv_file, kIpconfigNode});
  ASSERT_EQ(console.exit_code, 0) << console.err;
  EXPECT_EQ(console.out, "Настройка IP\n");
  const auto raw = RunCli({"show", "--temp", temp.path(), "--no-oem", kv_file, kIpconfigNode});
  EXPECT_NE(raw.out, console.out);

  const auto rows = RunCli({"show", "--temp", temp.path(), kv_file, kProgramsNode});
  ASSERT_EQ(rows.exit_code, 0) << rows.err;
  EXPECT_THAT(rows.out, HasSubstr("Имя\tВерсия\n"));
  EXPECT_THAT(rows.out, HasSubstr("A-app\t2.0\n"));

  const auto unknown = RunCli({"show", "--temp", temp.path(), kv_file, "No such node"});
  EXPECT_NE(unknown.exit_code, 0);
  EXPECT_THAT(unknown.err, HasSubstr("No such node"));
}

TEST(CliResultTest, DiffPrintsWhatRemainsAndReportsDifferingNodes) {
  kvtest::TempDir dir, temp;
  const std::string a = MakeResult(dir.path(), "a",
                                    {{"Kvinta!.txt", "same\r\nonly in a\r\n"},
                                     {"software.txt", "identical\r\n"}});
  const std::string b = MakeResult(dir.path(), "b",
                                    {{"Kvinta!.txt", "same\r\nonly in b\r\n"},
                                     {"software.txt", "identical\r\n"}});

  const auto node = RunCli({"diff", "--temp", temp.path(), a, b, "События"});
  ASSERT_EQ(node.exit_code, 0) << node.err;
  EXPECT_EQ(node.out, "only in a\n-----\nonly in b\n");
  const auto one = RunCli({"diff", "--temp", temp.path(), "--slot", "2", a, b, "События"});
  EXPECT_EQ(one.out, "only in b\n");

  const std::string html = dir.path() + "/report.html";
  const auto report = RunCli({"diff", "--temp", temp.path(), "--html", html, a, b});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("События\t1\t1\n"));
  EXPECT_THAT(report.out, ::testing::Not(HasSubstr("Параметры программного обеспечения\t")));
  EXPECT_THAT(kvtest::ReadHostFile(html), HasSubstr("События"));
}

}  // namespace
