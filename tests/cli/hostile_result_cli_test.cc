// Results made to exhaust the reader: members that declare more than may be
// unpacked (refused before anything is written, the slot as it was) and a
// real, highly compressible member bigger than the view limit (its first
// part shown with the line that says what was left out). The limits are
// made small through Kvinta.ini so that the files stay small.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console_tools/cabinet_writer.h"
#include "tests/support/cabinet_bytes.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunCli;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kSoftwareNode[] = "Параметры программного обеспечения";
constexpr char kProgramsNode[] = "Установленные программы";

using Members = std::vector<std::pair<std::string, std::string>>;

std::string MakeCabinet(const std::string& dir, const std::string& name, const Members& members) {
  std::vector<kv::CabinetInput> inputs;
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string host = dir + "/src-" + name + std::to_string(i);
    kvtest::WriteHostFile(host, members[i].second);
    inputs.push_back({members[i].first, host});
  }
  const std::string file = dir + "/" + name + ".kv";
  EXPECT_TRUE(kv::WriteCabinet(file, inputs, true, nullptr).ok());
  return file;
}

// A cabinet whose members' entries declare the sizes given (in order),
// whatever their data hold: the declared sizes of a damaged or hostile file.
std::string LyingCabinet(const std::string& dir, const std::string& name, const Members& members,
                         const std::vector<uint32_t>& declared) {
  const std::string file = MakeCabinet(dir, name, members);
  std::string bytes = kvtest::ReadHostFile(file);
  kvtest::DeclareSizes(bytes, declared);
  kvtest::WriteHostFile(file, bytes);
  return file;
}

// A result made one part of a set whose next part, a cabinet with a big
// member, lies beside it.
std::string SetPartFile(const std::string& dir, const std::string& name) {
  const std::string file = dir + "/" + name + ".kv";
  kvtest::WriteHostFile(
      file,
      kvtest::SetPart(kvtest::ReadHostFile(MakeCabinet(dir, name + "-whole", {{"a.txt", "a"}})),
                      0x2, "", std::string("next.kv\0disk 2\0", 15)));
  MakeCabinet(dir, "next", {{"software.txt", std::string(3 << 20, 'n')}});
  return file;
}

// Every file below root with its size, relative path first.
std::map<std::string, uintmax_t> Tree(const std::string& root) {
  std::map<std::string, uintmax_t> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    files[relative] = entry.is_regular_file() ? entry.file_size() : 0;
  }
  return files;
}

// The limits of Kvinta.ini in the temporary host folder temp.
void SetLimits(const std::string& temp, int max_member_mb, int view_limit_mb) {
  kvtest::WriteHostFile(temp + "/Kvinta.ini",
                        "[Viewer]\r\nMaxMemberMB=" + std::to_string(max_member_mb) +
                            "\r\nViewLimitMB=" + std::to_string(view_limit_mb) + "\r\n");
}

TEST(CliHostileResultTest, DeclaredSizesAreRefusedBeforeUnpacking) {
  kvtest::TempDir dir;
  struct Case {
    const char* what;
    std::vector<uint32_t> declared;
    std::string says;
  };
  const Case cases[] = {
      {"one member of several GB",
       {3'500'000'000u, 10},
       "файл \"software.txt\" в нём объявляет размер 3,3 ГБ (3500000000 байт), больше "
       "допустимых 1,0 ГБ ([Viewer] MaxMemberMB в Kvinta.ini)"},
      {"the greatest size a member can declare",
       {10, 0xFFFFFFFFu},
       "файл \"programs.csv\" в нём объявляет размер 4,0 ГБ (4294967295 байт)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = LyingCabinet(
        dir.path(), "bomb", {{"software.txt", "x"}, {"programs.csv", "y"}}, c.declared);
    kvtest::TempDir temp;
    const auto shown = RunCli({"show", "--temp", temp.path(), bomb, kSoftwareNode});
    EXPECT_EQ(shown.exit_code, 1) << shown.err;
    EXPECT_THAT(shown.err, HasSubstr("Файл \"bomb.kv\" не открыт: " + c.says));
    EXPECT_EQ(shown.out, "");
    // Nothing extracted, nothing left half-written in the cache.
    for (const auto& [path, size] : Tree(temp.path())) {
      EXPECT_THAT(path, Not(HasSubstr("software"))) << path;
      EXPECT_THAT(path, Not(HasSubstr("tmp-"))) << path;
    }
  }
}

TEST(CliHostileResultTest, ARefusedOpeningLeavesTheSlotAsItWas) {
  kvtest::TempDir dir;
  kvtest::MachineBuilder builder;
  // A drive with 100 MB free: two members of 900 MB each do not fit.
  builder.Set("Drives", "C.Size", "100000000000").Set("Drives", "C.Free", "100000000");
  const kv::MachineOptions options = builder.Prepare();
  const std::string good = MakeCabinet(dir.path(), "good", {{"software.txt", "Windows 10\r\n"}});
  const auto opened = RunCli(
      {"open", "--machine", options.profile_dir, "--temp", options.temp_dir, "--slot", "2", good});
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  const auto before = Tree(options.temp_dir);

  struct Case {
    const char* what;
    std::string file;
    std::string says;
  };
  // One part of a set, its next part beside it: the expanders would read
  // that file too.
  const std::string part_file = SetPartFile(dir.path(), "part");
  const Case cases[] = {
      {"one part of a set", part_file,
       "Файл \"part.kv\" не открыт: это часть кабинета из нескольких файлов (другая часть — "
       "\"next.kv\"), а результат всегда один файл; другие части не читаются"},
      {"a member over the limit",
       LyingCabinet(dir.path(), "big", {{"software.txt", "a"}}, {2'000'000'000u}),
       "Файл \"big.kv\" не открыт: файл \"software.txt\" в нём объявляет размер 1,9 ГБ"},
      {"more than the drive has free",
       LyingCabinet(dir.path(), "full", {{"a.txt", "a"}, {"b.txt", "b"}},
                    {900'000'000u, 950'000'000u}),
       "Файл \"full.kv\" не открыт: его файлы займут 1,7 ГБ (1850000000 байт; самый большой — "
       "\"b.txt\", 906 МБ), а на диске свободно 95 МБ, из них 64 МБ остаются в запасе"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refused = RunCli({"open", "--machine", options.profile_dir, "--temp",
                                 options.temp_dir, "--slot", "2", c.file});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_THAT(refused.err, HasSubstr(c.says));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Tree(options.temp_dir), before);
  }
}

TEST(CliHostileResultTest, ABigMemberShowsItsFirstPartWithTheCutLine) {
  kvtest::TempDir dir;
  // A real member of 3 MiB in one line, and a table of 3 MiB of rows; both
  // compress to a few kilobytes.
  const std::string line(3 << 20, 'x');
  std::string table = "Name\tVersion\r\n";
  for (int i = 0; table.size() < (3u << 20); ++i)
    table += "Program " + std::to_string(i) + "\t1.0\r\n";
  const std::string bomb =
      MakeCabinet(dir.path(), "real", {{"software.txt", line}, {"programs.csv", table}});
  ASSERT_LT(fs::file_size(bomb), 1'000'000u);

  kvtest::TempDir temp;
  SetLimits(temp.path(), 2, 1);
  // 3 MiB members are more than the 2 MiB a member may declare.
  const auto refused = RunCli({"show", "--temp", temp.path(), bomb, kSoftwareNode});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("Файл \"real.kv\" не открыт: файл \"software.txt\" в нём "
                                     "объявляет размер 3,0 МБ (3145728 байт), больше допустимых "
                                     "2,0 МБ ([Viewer] MaxMemberMB в Kvinta.ini)"));

  SetLimits(temp.path(), 16, 1);
  const auto cut = RunCli({"show", "--temp", temp.path(), bomb, kSoftwareNode});
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  const std::string note_head = "[Показана только первая часть файла software.txt: не показано ";
  ASSERT_THAT(cut.out, HasSubstr(note_head));
  // The first line as much as the limit holds with the cost of its line.
  const std::string shown = cut.out.substr(0, cut.out.find('\n'));
  EXPECT_EQ(shown.find_first_not_of('x'), std::string::npos);
  EXPECT_LE(shown.size(), 1u << 20);
  EXPECT_GT(shown.size(), (1u << 20) - 1024);
  EXPECT_THAT(cut.out, HasSubstr("2,0 МБ из 3,0 МБ (предел просмотра — [Viewer] ViewLimitMB в "
                                 "Kvinta.ini). Весь файл: kvinta-cli show --all или откройте "
                                 "software.txt из каталога результата.]\n"));

  const auto all = RunCli({"show", "--all", "--temp", temp.path(), bomb, kSoftwareNode});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.out, line + "\n");

  const auto rows = RunCli({"show", "--temp", temp.path(), bomb, kProgramsNode});
  ASSERT_EQ(rows.exit_code, 0) << rows.err;
  EXPECT_THAT(rows.out, ::testing::StartsWith("Name\tVersion\n"));
  EXPECT_THAT(rows.out, HasSubstr("\nProgram 0\t1.0\n"));
  EXPECT_THAT(rows.out, EndsWith(" из каталога результата.]\n"));
  EXPECT_THAT(rows.out, HasSubstr("\n[Показана только первая часть файла programs.csv"));
  EXPECT_LT(rows.out.size(), 2u << 20);
  const auto all_rows = RunCli({"show", "--all", "--temp", temp.path(), bomb, kProgramsNode});
  EXPECT_THAT(all_rows.out, Not(HasSubstr("[Показана только первая часть")));
  EXPECT_GT(all_rows.out.size(), (3u << 20) * 9 / 10);  // the rows without their CRs
}

// The bombs a hostile sender would try: members declaring sizes that lie,
// one highly compressible member, many members, deep folder names. Each
// is refused with a message or shown (cut where it is big), never more;
// each is also kept as a seed of the open-path fuzz target.
TEST(CliHostileResultTest, EveryKindOfBombIsRefusedOrShown) {
  kvtest::TempDir dir;
  Members many;
  for (int i = 0; i < 3000; ++i) many.push_back({"f" + std::to_string(i) + ".txt", "x"});
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "d\\";
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {"lying", LyingCabinet(dir.path(), "lying", {{"software.txt", "x"}}, {0xFFFFFFF0u})},
      {"lying-small",
       LyingCabinet(dir.path(), "lying-small", {{"software.txt", std::string(100000, 'z')}}, {10})},
      {"compressible",
       MakeCabinet(dir.path(), "compressible", {{"software.txt", std::string(3 << 20, 'q')}})},
      {"many", MakeCabinet(dir.path(), "many", many)},
      {"deep", MakeCabinet(dir.path(), "deep", {{deep + "software.txt", "deep"}})},
      {"set-part", SetPartFile(dir.path(), "set-part")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::TempDir temp;
    SetLimits(temp.path(), 2, 1);
    const auto shown = RunCli({"show", "--temp", temp.path(), c.file, kSoftwareNode});
    EXPECT_TRUE(shown.exit_code == 0 || shown.exit_code == 1) << shown.exit_code << shown.err;
    if (shown.exit_code == 1) {
      EXPECT_THAT(shown.err, HasSubstr("не открыт"));
    }
    EXPECT_LT(shown.out.size(), 2u << 20);
    // Nothing written outside the cache folder.
    for (const auto& [path, size] : Tree(temp.path())) {
      EXPECT_TRUE(path == "Kvinta.ini" || path.starts_with("KV_Cache")) << path;
    }
#ifdef KV_BOMB_SEEDS_DIR
    fs::create_directories(KV_BOMB_SEEDS_DIR);
    fs::copy_file(c.file, std::string(KV_BOMB_SEEDS_DIR) + "/" + c.name + ".kv",
                  fs::copy_options::overwrite_existing);
#endif
  }
}

}  // namespace
