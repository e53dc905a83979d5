// kvinta-cli archive against both engines: adding files and folders,
// damaged files, the queries, show/diff/export of archived results, four
// adders at once and an adder killed in the middle.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_store.h"
#include "archive/result_adder.h"
#include "archive/result_reader.h"
#include "console_tools/cabinet_writer.h"
#include "results/result_cache.h"
#include "tests/archive/archive_place.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

// posix_spawn takes the child's environment as an argument; this hands the adder in the kill test
// the same variables the test itself runs with.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvtest::ArchiveEngine;
using kvtest::RunCli;
using ::testing::HasSubstr;

// A small result of computer, run at "dd.MM.yyyy - H:mm:ss", with a
// VELMAR-3D of version and a log line of its own.
struct ResultSpec {
  std::string computer;
  // Day first, with an unpadded hour: "01.02.2024 - 9:00:00" is listed by the archive as
  // "2024-02-01 09:00:00".
  std::string when;
  std::string version;
  // UTF-8 here. It lands between the opening and closing markers of Kvinta!.txt, so it is the text
  // that find, show and diff work on in the tests below.
  std::string log_line;
};

// Each test runs the command line against an archive place of its own, once per engine. MakeKv
// builds the input cabinets under dir_, Archive runs one subcommand against the place, and Json
// does the same for a query and parses its answer.
class ArchiveCliTest : public ::testing::TestWithParam<ArchiveEngine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kv::OpenMachine({}, &machine_).ok());
    place_ = std::make_unique<kvtest::ArchivePlace>(GetParam(), &skip_);
    if (place_->location().empty()) {
      // An empty location with no reason to skip means ArchivePlace has already recorded a
      // failure. Stopping with FAIL keeps a broken server from passing as a skipped test.
      if (skip_.empty()) FAIL() << "no archive location";
      GTEST_SKIP() << skip_;
    }
  }

  // The literals in this test are UTF-8, while the text files inside a result are written in the
  // machine's ANSI code page, so their Cyrillic has to pass through here first.
  std::string Ansi(const std::string& utf8) {
    kv::CodePages& pages = machine_->platform().codepages;
    return pages.FromUtf8(utf8, pages.AnsiCodePage());
  }

  // Writes each member as a loose host file, packs them under their names inside the result, and
  // returns the path of the cabinet. The one product appears twice, in the registry dump and in
  // the file list, both times with r.version.
  std::string MakeKv(const std::string& folder, const std::string& name, const ResultSpec& r) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"software.txt", Ansi("Windows:\r\nMicrosoft Windows 10 Pro  [18362]  -  C:\\WINDOWS\r\n"
                              "64-разрядная операционная система.\r\n \r\nИмя компьютера: " +
                              r.computer + "\r\nИмя пользователя: kolesov\r\n")},
        {"Kvinta!.txt",
         Ansi("*** Начало сбора информации " + r.when + " | Тип: \"Основной \"  ***\r\n" +
              r.log_line + "\r\n*** Сбор информации завершен ***\r\n")},
        {"(REG)HKLM_Zelvant.txt", Ansi("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D]"
                                       "\r\n\"CurrentVersion\"=\"21\"\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D\\21]\r\n"
                                       "\"InstallPath\"=\"C:\\\\VELMAR\\\\\"\r\n\"Version\"=\"" +
                                       r.version + "\"\r\n")},
        {"(VELMAR_Bin)Files.csv",
         Ansi(std::string("Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n") +
              "VELMAR.Exe\t1024\t01.02.2024\t" + r.version +
              "\t0123456789ABCDEF0123456789ABCDEF\tC:\\VELMAR\\Bin\\\r\n")},
    };
    std::vector<kv::CabinetInput> inputs;
    for (size_t i = 0; i < files.size(); ++i) {
      // The result's name and an index make up the source name, so two results built in one folder
      // do not overwrite each other's sources.
      const std::string host = folder + "/src-" + name + std::to_string(i);
      kvtest::WriteHostFile(host, files[i].second);
      inputs.push_back({files[i].first, host});
    }
    const std::string kv_file = folder + "/" + name + ".kv";
    fs::create_directories(fs::path(kv_file).parent_path());
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this method
    // has to return a path.
    EXPECT_TRUE(kv::WriteCabinet(kv_file, inputs, true, nullptr).ok());
    // Only the cabinet stays behind, so a later add of the whole folder is not pointed at the
    // loose sources as well.
    for (const auto& input : inputs) fs::remove(input.host_path);
    return kv_file;
  }

  // args must begin with the subcommand. {"add", f} becomes archive add --db L --temp T f: after
  // the first insert, position 2 is just behind the subcommand. An empty list would put that
  // position past the end.
  kvtest::CliResult Archive(std::vector<std::string> args) {
    args.insert(args.begin(), "archive");
    args.insert(args.begin() + 2, {"--db", place_->location(), "--temp", temp_.path()});
    return RunCli(args);
  }

  nlohmann::json Json(std::vector<std::string> args) {
    args.push_back("--json");
    const kvtest::CliResult r = Archive(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The last argument turns exceptions off, so output that is not JSON gives a discarded value
    // here instead of throwing.
    return nlohmann::json::parse(r.out, nullptr, false);
  }

  std::unique_ptr<kv::Machine> machine_;
  std::string skip_;
  std::unique_ptr<kvtest::ArchivePlace> place_;
  // dir_ holds the inputs and exports of a test, temp_ is what the command line gets as its
  // temporary folder. Keeping them apart means that adding dir_ never picks up working files.
  kvtest::TempDir dir_, temp_;
};

TEST_P(ArchiveCliTest, AddsFilesAndFoldersOnceAndReportsDamagedOnes) {
  const std::string a =
      MakeKv(dir_.path() + "/in", "a", {"WS-A", "01.02.2024 - 9:00:00", "21.0.1", "старт"});
  // One level deeper than a.kv, so the folder add has to descend to find it.
  MakeKv(dir_.path() + "/in/sub", "b", {"WS-B", "02.02.2024 - 9:00:00", "21.0.2", "старт"});
  const std::string bytes = kvtest::ReadHostFile(a);
  // Half of a valid cabinet still begins like one and breaks off later, while the next file is no
  // cabinet from its first byte. Its upper-case extension also checks that a folder add takes .KV
  // for .kv.
  kvtest::WriteHostFile(dir_.path() + "/in/truncated.kv", bytes.substr(0, bytes.size() / 2));
  kvtest::WriteHostFile(dir_.path() + "/in/text.KV", "not a cabinet at all");

  const kvtest::CliResult first = Archive({"add", dir_.path() + "/in"});
  // Two inputs fail and two are stored: a bad file sets the exit code to 1 but does not keep the
  // good ones out.
  EXPECT_EQ(first.exit_code, 1) << first.err;
  EXPECT_THAT(first.out, HasSubstr("a.kv: добавлен"));
  EXPECT_THAT(first.out, HasSubstr("b.kv: добавлен"));
  EXPECT_THAT(first.out, HasSubstr("Добавлено: 2, уже в архиве: 0, не добавлено: 2"));
  EXPECT_THAT(first.err, HasSubstr("truncated.kv"));
  EXPECT_THAT(first.err, HasSubstr("text.KV"));

  const kvtest::CliResult again = Archive({"add", a});
  // A result that is already there is not a failure, so the exit code is 0.
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("уже в архиве"));

  const nlohmann::json list = Json({"list"});
  // ASSERT, because the lines below index both entries. The one run on 1 February comes before the
  // one run on 2 February.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["computer"], "WS-A");
  EXPECT_EQ(list[0]["user"], "kolesov");
  EXPECT_EQ(list[0]["run_time"], "2024-02-01 09:00:00");
  EXPECT_EQ(list[0]["variant"], "Основной");
  EXPECT_EQ(list[0]["ended"], "finished");
  EXPECT_EQ(list[0]["bitness"], 64);
  EXPECT_EQ(list[1]["computer"], "WS-B");

  // No input at all is a usage error with exit code 2; an input that cannot be found is a failed
  // add with exit code 1.
  EXPECT_EQ(Archive({"add"}).exit_code, 2);
  EXPECT_EQ(Archive({"add", dir_.path() + "/missing.kv"}).exit_code, 1);
}

// A result read in memory gives the archive what the same result unpacked
// into the cache by the expander gives.
TEST_P(ArchiveCliTest, AResultReadInMemoryGivesWhatItsUnpackedFilesGive) {
  if (GetParam() != ArchiveEngine::kSqlite) GTEST_SKIP() << "reading a result needs no engine";
  const std::string kv_file =
      MakeKv(dir_.path(), "a", {"WS-A", "01.02.2024 - 9:00:00", "21.0.1", "Ошибка лицензии"});
  // The fixture's machine is opened with default options. This one also gets a temporary folder
  // and the test shell, for the unpacking through ResultCache below.
  kv::MachineOptions options;
  options.temp_dir = temp_.path();
  options.shell_path = kvtest::ShellPath();
  std::unique_ptr<kv::Machine> machine;
  ASSERT_TRUE(kv::OpenMachine(options, &machine).ok());
  kv::Platform& p = machine->platform();
  kv::ArchivedResult in_memory, unpacked;
  // Only the in-memory result is given a digest, so the comparison below leaves that field out.
  in_memory.digest = "0123456789ABCDEF0123456789ABCDEF";
  ASSERT_TRUE(kv::ReadResultInMemory(p, kv_file, &in_memory));
  std::string folder, why;
  ASSERT_TRUE(kv::ResultCache(p).Open(kv_file, &folder, &why)) << why;
  kv::ReadArchivedResult(p, folder, &unpacked);

  // The loop indexes both lists by one counter, so their sizes must agree first. The lower bound
  // after it keeps two nearly empty results from passing as equal.
  ASSERT_EQ(in_memory.nodes.size(), unpacked.nodes.size());
  EXPECT_GE(in_memory.nodes.size(), 3u);
  for (size_t i = 0; i < unpacked.nodes.size(); ++i) {
    EXPECT_EQ(in_memory.nodes[i].node, unpacked.nodes[i].node);
    EXPECT_EQ(in_memory.nodes[i].body, unpacked.nodes[i].body) << unpacked.nodes[i].node;
  }
  // The file list packed by MakeKv has a single data row.
  ASSERT_EQ(in_memory.inventory.size(), 1u);
  ASSERT_EQ(unpacked.inventory.size(), 1u);
  EXPECT_EQ(in_memory.inventory[0].folder, unpacked.inventory[0].folder);
  EXPECT_EQ(in_memory.inventory[0].node_index, unpacked.inventory[0].node_index);
  EXPECT_EQ(in_memory.facts.computer, "WS-A");
  EXPECT_EQ(in_memory.facts.run_time, unpacked.facts.run_time);
  EXPECT_EQ(in_memory.facts.windows_name, unpacked.facts.windows_name);
  ASSERT_EQ(in_memory.products.size(), 1u);
  EXPECT_EQ(in_memory.products[0].file_version, "21.0.1");
  EXPECT_EQ(unpacked.products[0].file_version, "21.0.1");

  // What the port does not read itself is left to the expander.
  kvtest::WriteHostFile(dir_.path() + "/text.kv", "not a cabinet at all");
  kv::ArchivedResult refused;
  refused.digest = in_memory.digest;
  EXPECT_FALSE(kv::ReadResultInMemory(p, dir_.path() + "/text.kv", &refused));
  // A refused file must leave the result without nodes, not with part of them.
  EXPECT_TRUE(refused.nodes.empty());
}

TEST_P(ArchiveCliTest, QueriesShowDiffAndExportArchivedResults) {
  const std::string a1 =
      MakeKv(dir_.path(), "a1", {"WS-A", "01.02.2024 - 9:00:00", "21.0.1", "старт"});
  const std::string a2 = MakeKv(
      dir_.path(), "a2", {"WS-A", "01.03.2024 - 9:00:00", "21.0.2", "Ошибка лицензии 27000"});
  const std::string b1 =
      MakeKv(dir_.path(), "b1", {"WS-B", "15.02.2024 - 9:00:00", "21.0.2", "старт"});
  // Added out of order on purpose: a2 goes in first although it ran last, so the order of the list
  // below has to come from the run time and not from the order of adding.
  ASSERT_EQ(Archive({"add", a2, b1, a1}).exit_code, 0);
  const nlohmann::json list = Json({"list", "--computer", "ws-a"});
  ASSERT_EQ(list.size(), 2u);
  // id1 is the run of 1 February and id2 the one of 1 March, whatever order their numbers are in.
  const int64_t id1 = list[0]["id"], id2 = list[1]["id"];
  // The date drops a1 and leaves b1 and a2. The product is asked for by its Cyrillic name,
  // although the registry dump spells it VELMAR-3D.
  EXPECT_EQ(Json({"list", "--product", "ВЕЛМАР-3D", "--since", "2024-02-10"}).size(), 2u);

  const kvtest::CliResult plain = Archive({"list"});
  EXPECT_THAT(plain.out, HasSubstr("Компьютер"));
  EXPECT_THAT(plain.out, HasSubstr("Результатов: 3"));

  const nlohmann::json found = Json({"find", "ошибка ЛИЦЕНЗИИ"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], id2);
  EXPECT_EQ(found[0]["line"], "Ошибка лицензии 27000");
  EXPECT_EQ(found[0]["node"], "Kvinta! | События");

  const nlohmann::json versions = Json({"versions", "velmar-3d"});
  ASSERT_EQ(versions.size(), 1u);  // both computers' latest results run 21.0.2
  EXPECT_EQ(versions[0]["version"], "21.0.2");
  EXPECT_EQ(versions[0]["computers"], 2);

  const nlohmann::json files = Json({"file", "velmar.exe"});
  // Unlike versions, file counts every result and not just the latest of each computer, so WS-A
  // appears twice.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["folder"], "C:\\VELMAR\\Bin\\");

  // show and diff answer as they do on the files.
  const auto shown = Archive({"show", std::to_string(id2), "События"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, RunCli({"show", "--temp", temp_.path(), a2, "События"}).out);
  const auto diff = Archive({"diff", std::to_string(id1), std::to_string(id2)});
  const auto direct = RunCli({"diff", "--temp", temp_.path(), a1, a2});
  EXPECT_EQ(diff.exit_code, 1);
  EXPECT_EQ(direct.exit_code, 1);
  // Compares from the word "Сравнено" on, since what precedes it may name the results differently,
  // by number or by path. Without that word substr throws, because find returns npos.
  const auto report = [](const std::string& out) { return out.substr(out.find("Сравнено")); };
  EXPECT_EQ(report(diff.out), report(direct.out));

  // history lists what diff lists.
  const nlohmann::json history = Json({"history", "WS-A"});
  ASSERT_EQ(history.size(), 2u);
  // The earliest result of a computer has none before it to be compared with.
  EXPECT_TRUE(history[0]["changed"].empty());
  std::vector<std::string> changed = history[1]["changed"];
  EXPECT_THAT(changed, ::testing::Contains("Kvinta! | События"));
  // The tab ties the name to the end of a column in the diff output, so a longer name that merely
  // starts the same does not match.
  for (const std::string& name : changed) EXPECT_THAT(direct.out, HasSubstr(name + "\t"));

  const std::string out = dir_.path() + "/exported.kv";
  EXPECT_EQ(Archive({"export", std::to_string(id2), out}).exit_code, 0);
  EXPECT_EQ(kvtest::ReadHostFile(out), kvtest::ReadHostFile(a2));
  // The file is there from the first export, and export refuses to overwrite it.
  EXPECT_EQ(Archive({"export", std::to_string(id2), out}).exit_code, 1);
  EXPECT_EQ(Archive({"show", "999999", "События"}).exit_code, 1);
}

TEST_P(ArchiveCliTest, FourAddersAtOnceStoreEveryResultOnce) {
  std::vector<std::string> kv;
  for (int i = 0; i < 4; ++i) {
    // The dates run from 01.02 to 04.02, so the order by run time is also the order of i, which
    // the list check relies on.
    kv.push_back(
        MakeKv(dir_.path(), "r" + std::to_string(i),
               {"WS-" + std::to_string(i), "0" + std::to_string(i + 1) + ".02.2024 - 9:00:00",
                "21.0", "строка " + std::to_string(i)}));
  }
  // The archive is made by the first of them to come.
  std::vector<std::future<kvtest::CliResult>> adders;
  for (int i = 0; i < 4; ++i) {
    // launch::async starts each adder on a thread of its own, so that they overlap. Neighbours
    // share a result: adder 3 brings r3 and r0, which makes eight adds for four results. i is
    // captured by value because the loop goes on changing it.
    adders.push_back(std::async(std::launch::async, [this, &kv, i] {
      return Archive({"add", kv[i], kv[(i + 1) % 4]});
    }));
  }
  for (auto& adder : adders) {
    const kvtest::CliResult r = adder.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  const nlohmann::json list = Json({"list"});
  ASSERT_EQ(list.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i]["computer"], "WS-" + std::to_string(i));
  EXPECT_EQ(Json({"find", "строка"}).size(), 4u);
}

TEST_P(ArchiveCliTest, AnAdderKilledInTheMiddleLeavesTheArchiveConsistent) {
  const int kResults = 12;
  for (int i = 0; i < kResults; ++i) {
    // Starting at 10 keeps the names (k10 to k21) and the seconds at two digits.
    MakeKv(dir_.path() + "/batch", "k" + std::to_string(10 + i),
           {"WS-K" + std::to_string(i), "03.02.2024 - 9:00:" + std::to_string(10 + i), "21.0",
            "метка " + std::to_string(i)});
  }
  ASSERT_EQ(Archive({"list"}).exit_code, 0);  // the archive exists before the kill
  const std::string cli = std::string(KV_BINARY_DIR) + "/kvinta-cli";
  std::vector<std::string> words = {cli,
                                    "archive",
                                    "add",
                                    "--db",
                                    place_->location(),
                                    "--temp",
                                    temp_.path(),
                                    dir_.path() + "/batch"};
  // These pointers lead into the strings of words, which must stay unchanged until the spawn. A
  // null pointer ends the list, as posix_spawn requires.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Discards the child's standard output; its error output still reaches the test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Kill it once some results are in and others are not.
  std::unique_ptr<kv::ArchiveStore> store;
  ASSERT_TRUE(kv::OpenArchive(place_->location(), machine_->platform().text, &store).ok());
  size_t seen = 0;
  // The limit on polls keeps an adder that never stores anything from hanging the test.
  for (int polls = 0; polls < 100000; ++polls) {
    std::vector<kv::ResultSummary> all;
    ASSERT_TRUE(store->List({}, &all).ok());
    seen = all.size();
    // Two of twelve results are enough: the adder is then most likely still at work on the rest.
    if (seen >= 2) break;
    int status = 0;
    // The adder may finish before it is caught. waitpid has then reaped it and its number may be
    // reused, so pid is cleared and the kill below is left out.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
  }
  if (pid != 0) {
    // SIGKILL cannot be caught, so the adder gets no chance to roll back or tidy up. The wait that
    // follows makes sure it is gone before the archive is read.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  store.reset();

  // Every result that is listed is whole: its node text and inventory row.
  const nlohmann::json list = Json({"list"});
  EXPECT_GE(list.size(), 2u);
  const nlohmann::json text = Json({"find", "метка"});
  const nlohmann::json files = Json({"file", "VELMAR.Exe"});
  // Each result carries one line with "метка" and one VELMAR.Exe row, so equal counts mean no
  // listed result lacks them and no unlisted one left any behind. The loop then checks the same by
  // id.
  EXPECT_EQ(text.size(), list.size());
  EXPECT_EQ(files.size(), list.size());
  for (const auto& result : list) {
    const int64_t id = result["id"];
    const bool has_text =
        std::any_of(text.begin(), text.end(), [id](const auto& f) { return f["id"] == id; });
    EXPECT_TRUE(has_text) << id;
    const bool has_file =
        std::any_of(files.begin(), files.end(), [id](const auto& f) { return f["id"] == id; });
    EXPECT_TRUE(has_file) << id;
  }
  // Adding the batch again completes it.
  EXPECT_EQ(Archive({"add", dir_.path() + "/batch"}).exit_code, 0);
  // Exactly twelve: the results stored before the kill are recognised and not stored twice.
  EXPECT_EQ(Json({"list"}).size(), static_cast<size_t>(kResults));
}

// The engine name becomes the suffix of the test name, as in Engines/ArchiveCliTest.<test>/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveCliTest,
                         ::testing::Values(ArchiveEngine::kSqlite, ArchiveEngine::kPostgres),
                         [](const auto& info) { return kvtest::EngineName(info.param); });

}  // namespace
