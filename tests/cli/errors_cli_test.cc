// What kvinta-cli says when it cannot do what it was asked: one line on
// stderr naming what and why, nothing on stdout, and an exit status that
// tells a usage error (2) from a failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_tools/cabinet_writer.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunCli;
using ::testing::HasSubstr;

// Counts line ends, not lines of text: a message without its final newline gives 0, so a result of
// 1 means exactly one line that is also terminated.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliErrorsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a fresh fixture for each test, so the files are made anew every time.
  // EXPECT_TRUE is used because ASSERT macros return and cannot stand in a constructor.
  CliErrorsTest() {
    kvtest::WriteHostFile(dir_.path() + "/summary", "summary\r\n");
    good_ = dir_.path() + "/good.kv";
    EXPECT_TRUE(
        kv::WriteCabinet(good_, {{"Kvinta!.txt", dir_.path() + "/summary"}}, true, nullptr).ok());
    const std::string bytes = kvtest::ReadHostFile(good_);
    // The cut of 10 bytes and the text in missing_bytes_ belong together: change one and the other
    // must follow.
    kvtest::WriteHostFile(dir_.path() + "/cut.kv", bytes.substr(0, bytes.size() - 10));
    missing_bytes_ = "10 bytes missing";
    // The name ends in .kv but the content is plain text, so the refusal has to come from reading
    // the bytes.
    kvtest::WriteHostFile(dir_.path() + "/notes.kv", "{\\rtf1 not a cabinet}");
    kvtest::WriteHostFile(dir_.path() + "/say \"hi\".kv", bytes);
    fs::create_directories(dir_.path() + "/folder.kv");
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  kvtest::TempDir dir_, temp_;
  std::string good_;
  std::string missing_bytes_;
};

TEST_F(CliErrorsTest, ResultFilesThatCannotBeReadSayWhy) {
  struct Case {
    std::string file;
    std::string says;
  };
  // A missing file in an existing folder and a missing folder get different messages, so the user
  // learns which part of the path is wrong.
  const Case cases[] = {
      {Path("missing.kv"), Path("missing.kv") + ": no such file"},
      {Path("no-folder/a.kv"), "the folder " + Path("no-folder") + " does not exist"},
      {Path("folder.kv"), Path("folder.kv") + " is a folder"},
      {Path("cut.kv"), Path("cut.kv") + " is truncated: " + missing_bytes_},
      {Path("notes.kv"), "is not a result file"},
  };
  for (const Case& c : cases) {
    // show and nodes fail; diff reports trouble (2), on either side.
    const std::vector<std::vector<std::string>> commands = {
        {"show", "--temp", temp_.path(), c.file, "События"},
        {"nodes", "--temp", temp_.path(), c.file},
        {"diff", "--temp", temp_.path(), good_, c.file},
    };
    // good_ comes first in the diff, so the failure is met on the second file and must still name
    // that file.
    for (const auto& args : commands) {
      const auto r = RunCli(args);
      // For diff, 1 already means that the results differ, so trouble needs 2; the other two
      // commands have no such meaning to protect and fail with 1.
      EXPECT_EQ(r.exit_code, args[0] == "diff" ? 2 : 1) << args[0] << " " << c.file;
      EXPECT_THAT(r.err, HasSubstr(c.says)) << args[0];
      EXPECT_EQ(Lines(r.err), 1u) << r.err;
      EXPECT_EQ(r.out, "") << args[0];
    }
  }
}

TEST_F(CliErrorsTest, AFileNameWithADoubleQuoteIsRead) {
  const auto r = RunCli({"show", "--temp", temp_.path(), Path("say \"hi\".kv"), "События"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "summary\n");
}

TEST_F(CliErrorsTest, AnUnreadableFileSaysPermissionDenied) {
  // Permission bits do not stop root, so the file would open and the expected error would never
  // come.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string locked = Path("locked.kv");
  fs::copy_file(good_, locked);
  fs::permissions(locked, fs::perms::none);
  const auto r = RunCli({"show", "--temp", temp_.path(), locked, "События"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr(locked + ": cannot read it: permission denied"));
}

TEST(CliUsageTest, UsageErrorsExitTwoWithAHintToHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Before a command is recognised the message starts with the bare program name; after that it
  // carries the command too. An unknown command is reported even when --help follows it.
  const Case cases[] = {
      {{}, "kvinta-cli: "},
      {{"shwo"}, "kvinta-cli: unknown command \"shwo\"; the commands: md5 inventory"},
      {{"shwo", "--help"}, "kvinta-cli: unknown command \"shwo\"; the commands: md5 inventory"},
      {{"show"}, "kvinta-cli show: "},
      {{"show", "a.kv", "События", "extra"}, "kvinta-cli show: "},
      {{"diff", "--md5", "some", "a.kv", "b.kv"}, "kvinta-cli diff: "},
      {{"open", "--slot", "3", "a.kv"}, "kvinta-cli open: "},
  };
  for (const Case& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    // The text before the first colon is the command to get help on: "kvinta-cli show: " gives
    // "kvinta-cli show", and the unknown command case gives "kvinta-cli", so its hint is "(see
    // kvinta-cli --help)".
    const std::string command = c.says.substr(0, c.says.find(':'));
    EXPECT_THAT(r.err, HasSubstr("(see " + command + " --help)"));
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliUsageTest, EveryCommandsHelpShowsAnExample) {
  // The names are spelled out here, so a new command is covered only once it is added to this
  // list.
  for (const char* command :
       {"md5", "inventory", "collect", "pack", "open", "clear", "nodes", "show", "diff"}) {
    const auto r = RunCli({command, "--help"});
    EXPECT_EQ(r.exit_code, 0) << command;
    EXPECT_THAT(r.out, HasSubstr("Пример:\n  kvinta-cli " + std::string(command))) << command;
    EXPECT_THAT(r.out, HasSubstr("Использование:")) << command;
    EXPECT_THAT(r.out, HasSubstr("Показать эту справку и выйти")) << command;
  }
  EXPECT_THAT(RunCli({"diff", "--help"}).out, HasSubstr("Код завершения: 0 результаты совпадают"));
  EXPECT_THAT(RunCli({"collect", "--help"}).out, HasSubstr("Параметры:"));
  EXPECT_THAT(RunCli({"--help"}).out, HasSubstr("Просмотр результатов:"));
}

}  // namespace
