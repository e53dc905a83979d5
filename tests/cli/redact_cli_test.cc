// kvinta-cli redact and pack --redact run as programs on a small result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::Not;

// The path holds two backslashes in a row before KV_Temp. File and HostPath below are given the
// same string, so both mean the same file.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";
// One line for each treatment: a user name that becomes a token, a password that is masked with
// ***, and a path that must come through unchanged.
constexpr char kSet[] =
    "USERNAME=kanareikin\r\nDB_PASSWORD=x1\r\nPath=C:\\Program Files\\Zelvant\r\n";

// The first line of text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Opens kv_file into slot 2 of the machine and returns the slot's host folder.
std::string OpenSlot2(const kv::MachineOptions& options, const std::string& kv_file) {
  // With --force the command does not stop to ask about what the slot holds, which a run without a
  // terminal could not answer. The folder is read from the first line of stdout.
  const auto opened = RunCli({"open", "--machine", options.profile_dir, "--temp", options.temp_dir,
                              "--slot", "2", "--force", kv_file});
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  return FirstLine(opened.out);
}

TEST(CliRedactTest, WritesARedactedCopyAndRevealsItsTokens) {
  kvtest::MachineBuilder builder;
  // The length 14 is needed because the literal holds zero bytes: 2 letters, 2 zeros and 10
  // letters. Without it the string would end after "BM".
  builder.File(std::string(kWorkspace) + "(cmd)set.txt", kSet)
      .File(std::string(kWorkspace) + "screen.bmp", std::string("BM\0\0kanareikin", 14));
  const kv::MachineOptions options = builder.Prepare();
  kvtest::TempDir out;
  const std::string in = out.path() + "/in.kv";
  const std::string redacted = out.path() + "/out.kv";
  const std::string keys = out.path() + "/keys";
  ASSERT_EQ(
      RunCli({"pack", "--machine", options.profile_dir, "--temp", options.temp_dir, in}).exit_code,
      0);
  // Kept to compare byte for byte after the run, since input and output lie in the same folder.
  const std::string before = kvtest::ReadHostFile(in);

  // The test never creates the key folder; the command does, as the permission check below relies
  // on.
  const auto run = RunCli({"redact", "--machine", options.profile_dir, "--temp", options.temp_dir,
                           "--key-folder", keys, in, redacted});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("out.kv"));
  EXPECT_THAT(run.err, HasSubstr("Имена пользователей: "));
  EXPECT_THAT(run.err, HasSubstr("left out (binary): screen.bmp"));
  EXPECT_EQ(kvtest::ReadHostFile(in), before) << "the input is never changed";
  // Never over an existing file.
  const auto again = RunCli({"redact", "--machine", options.profile_dir, "--temp", options.temp_dir,
                             "--key-folder", keys, in, redacted});
  EXPECT_NE(again.exit_code, 0);
  EXPECT_THAT(again.err, HasSubstr("already exists"));

  const std::string slot = OpenSlot2(options, redacted);
  const std::string set = kvtest::ReadHostFile(slot + "/(cmd)set.txt");
  EXPECT_THAT(set, Not(HasSubstr("kanareikin")));
  EXPECT_THAT(set, HasSubstr("DB_PASSWORD=***\r\n"));
  EXPECT_THAT(set, HasSubstr("Path=C:\\Program Files\\Zelvant\r\n"));
  EXPECT_FALSE(fs::exists(slot + "/screen.bmp"));
  EXPECT_TRUE(fs::exists(slot + "/Kvinta_redacted.txt"));
  for (const char* name : {"key.txt", "mapping.txt"}) {
    // Read and write for the owner and nothing else (0600), since these files lead from tokens
    // back to names. The mask drops bits outside the usual nine. A missing file has no permissions
    // and fails here too.
    EXPECT_EQ(fs::status(keys + "/" + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }

  // The token of the user, and back.
  const size_t at = set.find("USERNAME=") + 9;
  // 9 is the length of "USERNAME=", and the value runs up to the CR. These are the bytes as stored
  // in the file; they are only checked for not being empty.
  const std::string token_oem = set.substr(at, set.find('\r', at) - at);
  const auto mapping = RunCli({"redact", "--reveal", keys + "/mapping.txt"});
  ASSERT_EQ(mapping.exit_code, 0) << mapping.err;
  EXPECT_THAT(mapping.out, HasSubstr("\tkanareikin\n"));
  // Each mapping line is token, tab, original value, so the part before the first tab can be
  // handed back to --reveal, which then prints that one line.
  const std::string token = FirstLine(mapping.out).substr(0, FirstLine(mapping.out).find('\t'));
  EXPECT_EQ(RunCli({"redact", "--reveal", keys + "/mapping.txt", token}).out,
            token + "\tkanareikin\n");
  const auto unknown = RunCli({"redact", "--reveal", keys + "/mapping.txt", "ПОЛЬЗОВАТЕЛЬ-0"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_THAT(unknown.err, HasSubstr("no token"));
  EXPECT_FALSE(token_oem.empty());

  // pack --redact: the same key gives the same token; the workspace stays.
  const std::string packed = out.path() + "/packed.kv";
  const auto pack = RunCli({"pack", "--redact", "--machine", options.profile_dir, "--temp",
                            options.temp_dir, "--key-folder", keys, packed});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(kvtest::ReadHostFile(builder.HostPath(std::string(kWorkspace) + "(cmd)set.txt")), kSet);
  const std::string slot_again = OpenSlot2(options, packed);
  // Comparing the whole file covers the token, the mask and the untouched path at once, and shows
  // that both ways of redacting agree.
  EXPECT_EQ(kvtest::ReadHostFile(slot_again + "/(cmd)set.txt"), set);
}

}  // namespace
