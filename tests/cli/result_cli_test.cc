// kvinta-cli pack, open, nodes, show and diff run as programs on small
// results.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_tools/cabinet_writer.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunCli;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A file placed here turns up on the host in KV_Temp below the temporary folder; the tests read it
// there to see whether the workspace was touched.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes a .kv file holding files (name, bytes) as dir/name.kv.
std::string MakeResult(const std::string& dir, const std::string& name, const Files& files) {
  // Member names and host names are kept apart: the sources are called src-0, src-1 and so on, so
  // a member may have a name the host file never needs. A second call for the same folder uses the
  // same source names again, which does no harm because the earlier cabinet already holds its
  // bytes.
  std::vector<kv::CabinetInput> inputs;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string host = dir + "/src-" + std::to_string(i);
    kvtest::WriteHostFile(host, files[i].second);
    inputs.push_back({files[i].first, host});
  }
  const std::string kv_file = dir + "/" + name + ".kv";
  EXPECT_TRUE(kv::WriteCabinet(kv_file, inputs, true, nullptr).ok());
  return kv_file;
}

// The extraction folders in the cache of the temporary folder temp.
std::vector<std::string> CacheEntries(const std::string& temp) {
  std::vector<std::string> names;
  // With the error code, a cache folder that does not exist gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(temp + "/KV_Cache", ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified. A test below takes the first entry as the extraction, so the
  // order has to be fixed.
  std::sort(names.begin(), names.end());
  return names;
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

  const auto packed =
      RunCli({"pack", "--machine", options.profile_dir, "--temp", options.temp_dir, kv_file});
  // ASSERT, because everything after this needs the file to exist.
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_THAT(packed.out, HasSubstr("ws.kv"));
  // Never over an existing file.
  const auto again =
      RunCli({"pack", "--machine", options.profile_dir, "--temp", options.temp_dir, kv_file});
  EXPECT_NE(again.exit_code, 0);
  EXPECT_THAT(again.err, HasSubstr("already exists"));

  const auto opened = RunCli({"open", "--machine", options.profile_dir, "--temp", options.temp_dir,
                              "--slot", "2", kv_file});
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  const std::string slot = opened.out.substr(0, opened.out.find('\n'));
  // The bytes must return exactly as they went in, with CRLF and non-ASCII letters intact: packing
  // and opening convert nothing. Conversion for display is the business of show.
  EXPECT_EQ(kvtest::ReadHostFile(slot + "/programs.csv"), "Имя\tВерсия\r\n");
  EXPECT_EQ(kvtest::ReadHostFile(slot + "/Kvinta!.txt"), "summary\r\n");
}

TEST(CliResultTest, OpenAsksBeforeReplacingAnUnpackedRun) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "WS01")
      .File(std::string(kWorkspace) + "Kvinta!.txt", "collected\r\n");
  const kv::MachineOptions options = builder.Prepare();
  const std::vector<std::string> machine = {"--machine", options.profile_dir, "--temp",
                                            options.temp_dir};
  // Puts the machine options right after the command name, so {"open", "--force", f} becomes open
  // --machine P --temp T --force f. The list must not be empty, or begin() + 1 would point past
  // its end.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, machine.begin(), machine.end());
    return RunCli(args);
  };
  kvtest::TempDir dir;
  const std::string other = MakeResult(dir.path(), "other", {{"Kvinta!.txt", "other\r\n"}});
  // Where open unpacks when no --slot is given, and also where the collected run lies, so the two
  // compete for this one folder.
  const std::string workspace = options.temp_dir + "/KV_Temp/Kvinta!.txt";

  // In a script (no terminal to ask on) the run stays unless --force.
  const auto refused = with({"open", other});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("holds a collected result that was not packed"));
  EXPECT_THAT(refused.err, HasSubstr("--force"));
  EXPECT_EQ(kvtest::ReadHostFile(workspace), "collected\r\n");

  // A file that cannot be opened never empties the slot, and no success
  // line follows its error.
  kvtest::WriteHostFile(dir.path() + "/cut.kv", kvtest::ReadHostFile(other).substr(0, 40));
  // --force is given on purpose: permission to replace is there, so only the failed reading of the
  // file can keep the collected text in place.
  const auto cut = with({"open", "--force", dir.path() + "/cut.kv"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_THAT(cut.err, HasSubstr("is truncated"));
  EXPECT_THAT(cut.err, Not(HasSubstr("Загружена")));
  EXPECT_EQ(kvtest::ReadHostFile(workspace), "collected\r\n");

  // Packed into a folder: the default name, and the run may go.
  const auto packed = with({"pack", dir.path() + "/"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  // The trailing slash marks a folder, and the file name is then made up by the command, beginning
  // with the computer name set above.
  EXPECT_THAT(packed.out, StartsWith(dir.path() + "/WS01_"));
  EXPECT_THAT(packed.out, ::testing::EndsWith(".kv\n"));
  // Dropping the last character removes the newline. Since the rest must be an existing path, this
  // also proves that stdout holds nothing but the path.
  EXPECT_TRUE(fs::exists(packed.out.substr(0, packed.out.size() - 1)));
  // The same command that was refused above; the only change in between that matters is that the
  // run has been packed.
  const auto opened = with({"open", other});
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  EXPECT_EQ(kvtest::ReadHostFile(workspace), "other\r\n");

  // An opened result is no collected run: opening again asks nothing; a
  // name with a double quote opens too.
  fs::copy_file(other, dir.path() + "/say \"hi\".kv");
  const auto quoted = with({"open", dir.path() + "/say \"hi\".kv"});
  EXPECT_EQ(quoted.exit_code, 0) << quoted.err;
  EXPECT_THAT(quoted.err, HasSubstr("Загружена информация из файла"));

  // The message names the folder without the trailing slash that was typed.
  const auto nowhere = with({"pack", dir.path() + "/no-such-folder/"});
  EXPECT_EQ(nowhere.exit_code, 1);
  EXPECT_THAT(nowhere.err,
              HasSubstr("the folder " + dir.path() + "/no-such-folder does not exist"));
  EXPECT_EQ(std::count(nowhere.err.begin(), nowhere.err.end(), '\n'), 1);
}

TEST(CliResultTest, ShowPrintsWhatThePaneShows) {
  kvtest::TempDir dir, temp;
  // "Настройка протокола IP" in code page 866, and a table in 1251.
  const std::string oem = "\x8D\xA0\xE1\xE2\xE0\xAE\xA9\xAA\xA0 IP\r\n";
  // The heading and the first row end in empty columns. The output expected below has its line end
  // right after the second column, so trailing tabs must be dropped for display.
  const std::string table =
      "\xC8\xEC\xFF\t\xC2\xE5\xF0\xF1\xE8\xFF\t\t\t\t\r\nZ-app\t1.0\t\t\t\t\r\nA-app\t2.0\r\n";
  const std::string kv_file =
      MakeResult(dir.path(), "a", {{"(cmd)ipconfig_all.txt", oem}, {"programs.csv", table}});

  const auto console = RunCli({"show", "--temp", temp.path(), kv_file, kIpconfigNode});
  ASSERT_EQ(console.exit_code, 0) << console.err;
  EXPECT_EQ(console.out, "Настройка IP\n");
  // The same bytes read without the OEM conversion have to look different; otherwise the option
  // would have no effect and the check above would prove little.
  const auto raw = RunCli({"show", "--temp", temp.path(), "--no-oem", kv_file, kIpconfigNode});
  EXPECT_NE(raw.out, console.out);

  const auto rows = RunCli({"show", "--temp", temp.path(), kv_file, kProgramsNode});
  ASSERT_EQ(rows.exit_code, 0) << rows.err;
  EXPECT_THAT(rows.out, HasSubstr("Имя\tВерсия\n"));
  EXPECT_THAT(rows.out, HasSubstr("A-app\t2.0\n"));
}

TEST(CliResultTest, ShowAcceptsCaptionsAndPathsAsTyped) {
  kvtest::TempDir dir, temp;
  const std::string kv_file = MakeResult(dir.path(), "a",
                                         {{"Kvinta!.txt", "summary\r\n"},
                                          {"(VELMAR)vHome.ini", "[velmar]\r\n"},
                                          {"(VELMAR_Home)vHome.ini", "[home]\r\n"}});
  struct Case {
    const char* node;
    int exit_code;
    const char* out;  // stdout, or a part of stderr when the exit code is not 0
  };
  // Case and outer spaces do not matter, a path may leave out its upper levels, and spaces around
  // the bar are optional. vHome.ini exists under two parents, so the bare name is ambiguous and
  // the error lists the full paths to choose from. An incomplete caption is not completed
  // silently: it fails with 2 and names the closest node.
  const Case cases[] = {
      {"События", 0, "summary\n"},
      {"  события ", 0, "summary\n"},
      {"Kvinta! | События", 0, "summary\n"},
      {"ВЕЛМАР-3D MCAD/AEC | vHome.ini", 0, "[velmar]\n"},
      {"BEЛMAP-3D Home|vHome.ini", 0, "[home]\n"},  // Latin B, M, A, P typed
      {"vHome.ini", 2, "\"ВЕЛМАР-3D | ВЕЛМАР-3D Home | vHome.ini\""},
      {"Событи", 2, "the closest: \"Kvinta! | События\""},
  };
  for (const Case& c : cases) {
    const auto r = RunCli({"show", "--temp", temp.path(), kv_file, c.node});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.node << ": " << r.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(r.out, c.out) << c.node;
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.out)) << c.node;
      // Even an error that lists several candidates has to fit on one line.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST(CliResultTest, LookingNeverTouchesTheWorkspaceAndReusesTheExtraction) {
  kvtest::TempDir dir, temp;
  // A workspace with a run in it is set up by hand, so that a command which unpacked there would
  // overwrite text the test can check.
  const std::string workspace = temp.path() + "/KV_Temp";
  fs::create_directories(workspace);
  kvtest::WriteHostFile(workspace + "/Kvinta!.txt", "collected, not packed\r\n");
  const std::string kv_file = MakeResult(dir.path(), "a", {{"Kvinta!.txt", "first\r\n"}});

  ASSERT_EQ(RunCli({"show", "--temp", temp.path(), kv_file, "События"}).out, "first\n");
  EXPECT_EQ(RunCli({"nodes", "--temp", temp.path(), kv_file}).exit_code, 0);
  // A result compared with itself has no differences, hence 0. diff takes two results, yet the
  // check on KV_Temp2 shows that it does not use the second slot either.
  EXPECT_EQ(RunCli({"diff", "--temp", temp.path(), kv_file, kv_file}).exit_code, 0);
  EXPECT_EQ(kvtest::ReadHostFile(workspace + "/Kvinta!.txt"), "collected, not packed\r\n");
  EXPECT_FALSE(fs::exists(temp.path() + "/KV_Temp2"));

  // One extraction, found again: a file left in it survives the next show.
  std::vector<std::string> entries = CacheEntries(temp.path());
  // The sorted list puts the extraction before the index, which is why entries[0] is taken as its
  // folder.
  ASSERT_EQ(entries.size(), 2u);  // the extraction and the index
  const std::string extraction = temp.path() + "/KV_Cache/" + entries[0];
  // An extra file serves as a witness: it stays only if the next show leaves this folder in place
  // instead of building it again.
  kvtest::WriteHostFile(extraction + "/marker", "");
  EXPECT_EQ(RunCli({"show", "--temp", temp.path(), kv_file, "События"}).out, "first\n");
  EXPECT_TRUE(fs::exists(extraction + "/marker"));

  // A changed file under the same name is extracted anew.
  fs::remove(kv_file);
  // Path and name are the same as before and only the content is new, so a cache that went by the
  // name alone would still print "first".
  MakeResult(dir.path(), "a", {{"Kvinta!.txt", "second\r\n"}});
  EXPECT_EQ(RunCli({"show", "--temp", temp.path(), kv_file, "События"}).out, "second\n");
}

TEST(CliResultTest, CommandsLookingAtOneResultAtOnceAllSucceed) {
  kvtest::TempDir dir, temp;
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  const std::string kv_file = MakeResult(dir.path(), "a", {{"Kvinta!.txt", lines}});
  std::vector<std::future<kvtest::CliResult>> runs;
  for (int i = 0; i < 6; ++i) {
    // std::launch::async forces real threads. With the default policy the calls could be put off
    // until get() and run one after another, and nothing would be tested. The lambda refers to
    // temp and kv_file, which are declared before runs and so outlive its futures.
    runs.push_back(std::async(std::launch::async, [&] {
      return RunCli({"show", "--temp", temp.path(), kv_file, "События"});
    }));
  }
  for (auto& run : runs) {
    // get() waits for the command to end. The cache may be counted only after all of them are
    // done, since a running one may still have its unfinished folder.
    const kvtest::CliResult r = run.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith("line 0\nline 1\n"));
    EXPECT_THAT(r.out, HasSubstr("line 1999\n"));
  }
  // One extraction kept, no unfinished folder left behind.
  std::vector<std::string> entries = CacheEntries(temp.path());
  EXPECT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
  for (const std::string& name : entries) EXPECT_THAT(name, Not(StartsWith("tmp-")));
}

TEST(CliResultTest, NodesListsTheTreeAndMarksNodesWithContent) {
  kvtest::TempDir dir, temp;
  // Two of the files belong to nodes of the tree and Office.txt does not, so the counts below can
  // tell the two kinds apart.
  const std::string kv_file = MakeResult(
      dir.path(), "a",
      {{"Kvinta!.txt", "summary\r\n"}, {"programs.csv", "Имя\r\n"}, {"Office.txt", "office\r\n"}});
  const auto tree = RunCli({"nodes"});
  ASSERT_EQ(tree.exit_code, 0) << tree.err;
  // One line per node and no heading, so this number equals the size of the JSON array checked
  // below. A change to the tree has to change both.
  EXPECT_EQ(std::count(tree.out.begin(), tree.out.end(), '\n'), 292);
  // The newline in front ties the match to the start of a line, so the indentation, two spaces per
  // level, is checked as well.
  EXPECT_NE(tree.out.find("\n  Мой компьютер / Приложения COM+\tгруппа\n"), std::string::npos);
  EXPECT_NE(tree.out.find("\n    Zelvant Applications\tдокумент\tZelvant_Applications.rtf\n"),
            std::string::npos);

  // With a result given, each node line gains two characters in front: "* " when marked, two
  // spaces when not. "*   События" is therefore the mark and a level of indentation, and "
  // Kvinta.ini" is an unmarked node at the same level.
  const auto marked = RunCli({"nodes", "--temp", temp.path(), kv_file});
  ASSERT_EQ(marked.exit_code, 0) << marked.err;
  // Marked: nodes with their file, and groups above them; a document whose
  // own file is missing is not marked even when a node below it is.
  for (const char* line :
       {"\n*   События\tдокумент\tKvinta!.txt\n", "\n  Kvinta!\t", "\n    Kvinta.ini\t",
        "\n*   Установленные программы\t", "\nФайлы вне каталога: 1\n* Office.txt\n"}) {
    EXPECT_NE(marked.out.find(line), std::string::npos) << line;
  }

  const auto json = RunCli({"nodes", "--json", "--temp", temp.path(), kv_file});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const auto parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed["nodes"].size(), 292u);
  EXPECT_EQ(parsed["other_files"], nlohmann::json::array({"Office.txt"}));
  size_t with_content = 0;
  for (const auto& node : parsed["nodes"]) {
    // A group can have content through the nodes below it but has no file of its own, so it is
    // neither shown nor counted here.
    if (!node["has_content"].get<bool>() || node["kind"] == "group") continue;
    ++with_content;
    // Every path the list prints is accepted back.
    const auto shown =
        RunCli({"show", "--temp", temp.path(), kv_file, node["path"].get<std::string>()});
    EXPECT_EQ(shown.exit_code, 0) << node["path"] << shown.err;
  }
  // Also keeps the loop honest: were no node marked, it would pass without showing anything.
  EXPECT_EQ(with_content, 2u);  // События and Установленные программы
}

// Two results that differ in known ways. Of the catalogue files, one has a differing line, one is
// identical and two exist only in a_; of the files outside the catalogue, one differs and one is
// the same. The counts expected in the tests, 4 and 2 compared, 3 and 1 differing, follow from
// these lists.
class CliDiffTest : public ::testing::Test {
 protected:
  CliDiffTest() {
    a_ = MakeResult(dir_.path(), "a",
                    {{"Kvinta!.txt", "same\r\nonly in a\r\n"},
                     {"software.txt", "identical\r\n"},
                     {"Kvinta.ini", "[a]\r\n"},
                     {"Zelvant_Applications.rtf", "com+\r\n"},
                     {"(REG)SMB22.txt", "smb a\r\n"},
                     {"Office.txt", "office\r\n"}});
    b_ = MakeResult(dir_.path(), "b",
                    {{"Kvinta!.txt", "same\r\nonly in b\r\n"},
                     {"software.txt", "identical\r\n"},
                     {"(REG)SMB22.txt", "smb b\r\n"},
                     {"Office.txt", "office\r\n"}});
  }
  // Puts the command and the cache folder in front of the arguments, so Diff({"--slot", "2", a_,
  // b_}) runs diff --temp T --slot 2 a b. Every call in a test shares temp_, so later ones can
  // reuse what the first unpacked.
  kvtest::CliResult Diff(std::vector<std::string> args) {
    args.insert(args.begin(), {"diff", "--temp", temp_.path()});
    return RunCli(args);
  }
  kvtest::TempDir dir_, temp_;
  std::string a_, b_;
};

TEST_F(CliDiffTest, ReportsDifferingNodesAndOtherFilesWithExitOne) {
  const auto report = Diff({a_, b_});
  EXPECT_EQ(report.exit_code, 1) << report.err;
  // The whole text is pinned, so any change of wording or order shows up here. Identical sections
  // count as compared but get no row: 4 compared, 3 listed.
  EXPECT_EQ(report.out,
            "Сравнение результатов\n(1) " + a_ + "\n(2) " + b_ +
                "\nСравнение таблиц: Только по md5; Не учитывать дату\n"
                "Сравнено разделов: 4, файлов вне каталога: 2\n"
                "\nРаздел\t(1) осталось\t(2) осталось\n"
                "Параметры программного обеспечения | Мой компьютер / Приложения COM+ | "
                "Zelvant Applications\t1\tнет файла\n"
                "Kvinta! | Kvinta.ini\t1\tнет файла\n"
                "Kvinta! | События\t1\t1\n"
                "\nФайл вне каталога\t(1) осталось\t(2) осталось\n"
                "(REG)SMB22.txt\t1\t1\n"
                "\nРазличаются разделов: 3, файлов вне каталога: 1.\n");
  EXPECT_EQ(report.err, "");

  // Every node the report names is found again by that name.
  const size_t table = report.out.find("\nРаздел\t");
  ASSERT_NE(table, std::string::npos);
  // Cuts out the table from its heading up to the blank line that ends it. The search for the
  // blank line starts at table + 1, past the newline that table itself points to.
  const std::string rows =
      report.out.substr(table + 1, report.out.find("\n\n", table + 1) - table - 1);
  size_t named = 0;
  // Starting at the first newline skips the heading. Each name runs from there to the next tab:
  // "Kvinta! | События\t1\t1" gives "Kvinta! | События".
  for (size_t at = rows.find('\n'); at != std::string::npos; at = rows.find('\n', at + 1)) {
    const std::string name = rows.substr(at + 1, rows.find('\t', at + 1) - at - 1);
    // a_ has to be the one asked, because two of the three nodes have no file in b_ and could not
    // be shown from it.
    const auto shown = RunCli({"show", "--temp", temp_.path(), a_, name});
    EXPECT_EQ(shown.exit_code, 0) << name << ": " << shown.err;
    ++named;
  }
  // Without this count the loop would pass just as well if it found no rows.
  EXPECT_EQ(named, 3u);

  // With one slot chosen the row carries a single count instead of two.
  const auto one_side = Diff({"--slot", "2", a_, b_});
  EXPECT_THAT(one_side.out, HasSubstr("\nKvinta! | События\t1\n"));

  const auto same = Diff({a_, a_});
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_THAT(same.out, HasSubstr("\nРазличий нет.\n"));
  EXPECT_THAT(same.out, Not(HasSubstr("No ")));
}

TEST_F(CliDiffTest, OneNodePrintsWhatRemainsOfBothPanes) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
  };
  // The separator stands between the two panes even when nothing remains of either, so identical
  // sections print it alone and exit with 0. A file missing on one side puts its message in that
  // pane and counts as a difference.
  const Case cases[] = {
      {{"События"}, 1, "only in a\n-----\nonly in b\n"},
      {{"--slot", "2", "события"}, 1, "only in b\n"},
      {{"Параметры программного обеспечения"}, 0, "-----\n"},
      {{"Kvinta.ini"}, 1, "[a]\n-----\nФайл: Kvinta.ini не найден\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Inserts both files before the last argument, which is the node: {"--slot", "2", "события"}
    // becomes --slot 2 a b события. Each case therefore needs at least one argument.
    args.insert(args.end() - 1, {a_, b_});
    const auto r = Diff(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args.back() << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
  // A group limits the report to the nodes below it.
  const auto group = Diff({a_, b_, "Мой компьютер / Приложения COM+"});
  EXPECT_EQ(group.exit_code, 1);
  // Files outside the catalogue lie below no group, so their count drops to 0 as well.
  EXPECT_THAT(group.out, HasSubstr("Сравнено разделов: 1, файлов вне каталога: 0\n"));
  EXPECT_THAT(group.out, HasSubstr("| Zelvant Applications\t1\tнет файла\n"));
  EXPECT_THAT(group.out, Not(HasSubstr("События")));
}

TEST_F(CliDiffTest, PagesHoldTheDifferingLines) {
  const std::string report = dir_.path() + "/report.html";
  // Writing a page does not change the meaning of the exit code: 1 still says that the results
  // differ.
  ASSERT_EQ(Diff({"--html", report, a_, b_}).exit_code, 1);
  const std::string page = kvtest::ReadHostFile(report);
  EXPECT_THAT(page, HasSubstr("<details class=\"kv-item\""));
  EXPECT_THAT(page, HasSubstr(">only in a</div>"));
  EXPECT_THAT(page, HasSubstr(">smb b</div>"));
  EXPECT_THAT(page, Not(HasSubstr("src=")));  // nothing from outside
  EXPECT_THAT(page, Not(HasSubstr("href=\"http")));

  const std::string node = dir_.path() + "/node.html";
  ASSERT_EQ(Diff({"--html", node, a_, b_, "События"}).exit_code, 1);
  const std::string node_page = kvtest::ReadHostFile(node);
  // The page of one node also holds the common lines. Only the class kv-rest tells a differing
  // line from a common one, so both forms are checked.
  EXPECT_THAT(node_page, HasSubstr("<div class=\"kv-line\">same</div>"));
  EXPECT_THAT(node_page, HasSubstr("<div class=\"kv-line kv-rest\">only in b</div>"));

  const auto unwritable = Diff({"--html", dir_.path() + "/missing/r.html", a_, b_});
  // The two results do differ, but a page that could not be written is trouble and must not pass
  // for the 1 of an ordinary difference.
  EXPECT_EQ(unwritable.exit_code, 2);
  EXPECT_THAT(unwritable.err, HasSubstr("missing/r.html"));
}

}  // namespace
