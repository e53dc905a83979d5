// kvinta-cli collect and clear run as programs against a small machine
// profile, with the real helper processes: a finished run packed into a
// .kv, the settings file option, Ctrl+C as Stop, the end of the program,
// and the failures that keep a run from starting.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using kvtest::FinishCli;
using kvtest::RunCli;
using kvtest::StartCli;
using Result = kvtest::CliResult;

class CollectCliTest : public ::testing::Test {
 protected:
  void SetUp() override { options_ = builder_.Prepare(); }
  std::vector<std::string> Machine() {
    return {"--machine", options_.profile_dir, "--temp", options_.temp_dir};
  }
  // The command has to come first, so the machine options go between head and tail:
  // Args({"collect"}, {"--out", kv}) gives collect, --machine, its folder, --temp, its folder,
  // --out, kv. Both lists are copies, so head can be extended in place.
  std::vector<std::string> Args(std::vector<std::string> head, std::vector<std::string> tail = {}) {
    for (const std::string& a : Machine()) head.push_back(a);
    for (const std::string& a : tail) head.push_back(a);
    return head;
  }
  // The first of the two slots under the temporary folder; the other, KV_Temp2, matters to the
  // clear test.
  std::string Workspace() { return options_.temp_dir + "/KV_Temp"; }
  bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  kvtest::MachineBuilder builder_;
  kv::MachineOptions options_;
};

TEST_F(CollectCliTest, FinishedRunIsLeftInPlaceAndPacked) {
  // Planted before the program starts, to show that a run does not mix its results with files left
  // in the slot.
  kvtest::WriteHostFile(Workspace() + "/stale.txt", "from an earlier program");
  const std::string kv = options_.temp_dir + "/result.kv";

  Result r = RunCli(Args({"collect", "--variant", "main"}, {"--out", kv}));

  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The workspace is printed first and the packed file second; a stopped run prints just the first
  // line.
  EXPECT_EQ(r.out, Workspace() + "\n" + kv + "\n");
  EXPECT_FALSE(Exists(Workspace() + "/stale.txt"));  // start-up emptied the slot
  EXPECT_TRUE(Exists(Workspace() + "/Kvinta!.txt"));
  EXPECT_TRUE(Exists(Workspace() + "/Kvinta!.rtf"));
  const std::string ini = kvtest::ReadHostFile(Workspace() + "/Kvinta.ini");
  // The main variant decides these options, and the settings saved beside the results record them.
  EXPECT_THAT(ini, HasSubstr("Pelgrin=1"));
  EXPECT_THAT(ini, HasSubstr("Libs=0"));
  // "MSCF" is the signature that opens a cabinet file, so the .kv is checked to be a real cabinet
  // and not merely to exist.
  EXPECT_EQ(kvtest::ReadHostFile(kv).substr(0, 4), "MSCF");
  EXPECT_THAT(r.err, HasSubstr("Тип: \"Основной \""));
  EXPECT_THAT(r.err, HasSubstr("[68%] КВАНДОР:MDM\n"));
  EXPECT_THAT(r.err, HasSubstr("Сбор информации завершен"));
}

TEST_F(CollectCliTest, SettingsFileChoosesTheOptions) {
  const std::string settings = options_.temp_dir + "/chosen.ini";
  // One key is set and the others are left out, so the test also covers what a missing key means.
  kvtest::WriteHostFile(settings, "[Zelvant]\r\nPelgrin=0\r\n");

  Result r = RunCli(Args({"collect"}, {"--settings", settings}));

  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Тип: \"По настройкам \""));
  // The bracket belongs to the progress mark, as in "[68%] КВАНДОР:MDM", so the check looks for
  // the stage being started and not for the bare name elsewhere in the output.
  EXPECT_THAT(r.err, Not(HasSubstr("] ПЕЛГРИН")));
  // The file does not mention this stage, yet it runs: leaving a key out does not by itself turn a
  // stage off.
  EXPECT_THAT(r.err, HasSubstr("] САПР ТП ОСТРАНД"));
  // Loading another file reads Tarnel_Quill as off when it is missing.
  const std::string ini = kvtest::ReadHostFile(Workspace() + "/Kvinta.ini");
  EXPECT_THAT(ini, HasSubstr("Pelgrin=0"));
  EXPECT_THAT(ini, HasSubstr("Tarnel_Quill=0"));
}

TEST_F(CollectCliTest, RunsThatCannotStartFailWithOneMessage) {
  const std::string existing = options_.temp_dir + "/taken.kv";
  kvtest::WriteHostFile(existing, "x");
  const std::string read_only = options_.temp_dir + "/read-only";
  std::filesystem::create_directories(read_only);
  // Read and execute without write let the folder be opened but no file be created in it, which is
  // the case added below for users other than root.
  std::filesystem::permissions(
      read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case spoils one thing in an otherwise usable command: the machine, the settings file, the
  // variant or the place for the packed file. Output problems have to be found before collecting,
  // or a long run would end with nowhere to put its result.
  std::vector<Case> cases = {
      {{"collect", "--machine", options_.profile_dir + "/missing", "--temp", options_.temp_dir},
       "cannot open the machine"},
      {Args({"collect"}, {"--settings", options_.temp_dir + "/missing.ini"}),
       "cannot read the settings file"},
      {Args({"collect"}, {"--out", existing}), "already exists"},
      {Args({"collect"}, {"--variant", "everything"}), "everything"},
      {Args({"collect"}, {"--out", options_.temp_dir + "/no-such-folder/r.kv"}),
       "the folder " + options_.temp_dir + "/no-such-folder does not exist"},
  };
  // Root may create files anywhere.
  if (geteuid() != 0) {
    cases.push_back({Args({"collect"}, {"--out", read_only + "/r.kv"}),
                     "no file can be created in " + read_only + " (permission denied)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = RunCli(c.args);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // Refused before the run: nothing was collected.
    EXPECT_THAT(r.err, Not(HasSubstr("Начало сбора информации")));
    EXPECT_EQ(r.out, "");
  }
  // The refusal must also leave the file already there untouched.
  EXPECT_EQ(kvtest::ReadHostFile(existing), "x");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_all);
}

TEST_F(CollectCliTest, CtrlCStopsTheRun) {
  // Holds the child's output, apart from the machine's folders, so that it can be read while the
  // program is still running.
  kvtest::TempDir dir;
  const std::string kv = options_.temp_dir + "/stopped.kv";
  const pid_t pid = StartCli(Args({"collect", "--variant", "main"}, {"--out", kv}), dir.path());
  // Once the system stage shows, the handler is in place and the stage's
  // collectors still have their waits ahead of them.
  for (int i = 0; i < 600; ++i) {
    if (kvtest::ReadHostFile(dir.path() + "/err").find("] Информация о системе") !=
        std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // SIGINT is what a terminal sends for Ctrl+C. Sent before the handler is in place, it would end
  // the process by default with no orderly stop.
  kill(pid, SIGINT);
  Result r = FinishCli(pid, dir.path());

  // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl+C.
  EXPECT_EQ(r.exit_code, 130) << r.err;
  EXPECT_EQ(r.out, Workspace() + "\n");
  EXPECT_THAT(r.err, HasSubstr("stopped"));
  EXPECT_THAT(r.err, HasSubstr("********************* СТОП "));
  // A stop keeps the log and the settings in the workspace, but the .rtf that a finished run has
  // is not made and nothing is packed.
  EXPECT_TRUE(Exists(Workspace() + "/Kvinta!.txt"));
  EXPECT_FALSE(Exists(Workspace() + "/Kvinta!.rtf"));
  EXPECT_TRUE(Exists(Workspace() + "/Kvinta.ini"));
  EXPECT_FALSE(Exists(kv));
}

TEST_F(CollectCliTest, ClearWritesSettingsAndDeletesBothSlots) {
  // This settings file lies in the temporary folder itself, outside both slots, so deleting them
  // does not take it away.
  kvtest::WriteHostFile(options_.temp_dir + "/Kvinta.ini", "[Zelvant]\r\nPelgrin=0\r\n");
  kvtest::WriteHostFile(Workspace() + "/a.txt", "a");
  kvtest::WriteHostFile(options_.temp_dir + "/KV_Temp2/b.txt", "b");

  Result r = RunCli(Args({"clear"}));

  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Here the slot's folder itself goes, unlike at the start of collect, which empties it and then
  // fills it again.
  EXPECT_FALSE(Exists(Workspace()));
  EXPECT_FALSE(Exists(options_.temp_dir + "/KV_Temp2"));
  const std::string ini = kvtest::ReadHostFile(options_.temp_dir + "/Kvinta.ini");
  EXPECT_THAT(ini, HasSubstr("Pelgrin=0"));  // kept from the file read at start-up
  EXPECT_THAT(ini, HasSubstr("Ostrand=1"));  // every key written
}

}  // namespace
