/*
 * Checks the hiding of personal data at two levels: the text lines a preview builds from a report,
 * and a whole pass over a simulated machine. The second test plants known values in a workspace
 * file, takes a preview, saves, then opens the saved file into the second slot and reads it back.
 * Preview and save each fill a report of their own, so their counts can be compared kind by kind.
 * The key folder is shared by two Redaction objects, the later one built only after the first has
 * saved.
 */
#include "app/redaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/redaction_preview.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// The doubled backslash is how a slot path comes out when joined: the temp path ends with one and
// the slot name starts with one.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp";

TEST(RedactionPreviewTest, ListsEachKindWithItsCountExamplesAndWhatIsLeftOut) {
  privacy::RedactReport report;
  // The count and the examples are independent: 5 replacements with two examples must print 5, not
  // 2. Kinds left at zero get no line.
  report.kinds[static_cast<size_t>(privacy::Kind::kUserName)] = {
      5, {{"kolesov", "ПОЛЬЗОВАТЕЛЬ-7"}, {"ivanov", "ПОЛЬЗОВАТЕЛЬ-12"}}};
  report.kinds[static_cast<size_t>(privacy::Kind::kSecret)] = {1, {{"pa55", "***"}}};
  report.left_out = {"screen.bmp"};
  RedactionPreview preview(report);
  EXPECT_EQ(preview.Lines(),
            (std::vector<std::string>{
                "Имена пользователей: 5 (kolesov → ПОЛЬЗОВАТЕЛЬ-7, ivanov → ПОЛЬЗОВАТЕЛЬ-12)",
                "Пароли, ключи и другие секреты: 1 (pa55 → ***)",
                "Не будут включены (их нельзя очистить):", "  screen.bmp"}));
  EXPECT_EQ(preview.choice(), RedactionPreview::Choice::kUndecided);
  preview.Cancel();
  EXPECT_EQ(preview.choice(), RedactionPreview::Choice::kCancel);
  // An empty report still gives one line, so the preview is never blank.
  EXPECT_EQ(RedactionPreview(privacy::RedactReport{}).Lines(),
            std::vector<std::string>{"Личные данные не найдены."});
}

// Saving with personal data hidden: the preview counts what the save
// replaces, the workspace stays as it was, the key and mapping are made
// once, owner-only, outside the result, and the saved result opens again.
TEST(RedactionTest, SavesARedactedResultAndKeepsTheKeyWithTheCustomer) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "PC-CANARY7").Set("Machine", "UserName", "kanareikin");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& p = machine->platform();
  kvtest::TestContext test(p);
  CollectContext& ctx = test.ctx();
  ASSERT_TRUE(p.files.CreateDirectory(kWorkspace).ok());
  // One value of each of three kinds: the machine's own computer name, a secret recognisable by
  // its variable name, and an IPv4 address. The counts of 1 below rest on this text.
  const std::string set =
      p.codepages.FromUtf8("COMPUTERNAME=PC-CANARY7\r\nAPI_TOKEN=abc\r\nIP 10.1.2.3\r\n", 866);
  ASSERT_TRUE(p.files.WriteFileBytes(std::string(kWorkspace) + "\\(cmd)set.txt", set).ok());

  // The same folder under two names: this host path is for reading the files directly, the C: path
  // in the setup is what the simulated machine sees.
  const std::string keys = builder.temp_dir() + "/keys";
  RedactionSetup setup{"C:\\Users\\user\\AppData\\Local\\Temp\\keys", {}};
  Redaction redaction(ctx, setup);
  ASSERT_EQ(redaction.error(), "");
  privacy::RedactReport preview, saved;
  ASSERT_TRUE(redaction.Preview(kWorkspace, &preview));
  const std::string target = "C:\\Users\\user\\AppData\\Local\\Temp\\r.kv";
  ASSERT_TRUE(redaction.Save(kWorkspace, target, CommandWait::kProcessExit, &saved))
      << redaction.error();
  for (size_t k = 0; k < privacy::kKindCount; ++k) {
    EXPECT_EQ(preview.kinds[k].count, saved.kinds[k].count);
  }
  EXPECT_EQ(saved.kinds[static_cast<size_t>(privacy::Kind::kComputerName)].count, 1u);
  EXPECT_EQ(saved.kinds[static_cast<size_t>(privacy::Kind::kSecret)].count, 1u);
  EXPECT_EQ(saved.kinds[static_cast<size_t>(privacy::Kind::kIpv4)].count, 1u);

  std::string kept;
  ASSERT_TRUE(p.files.ReadFileBytes(std::string(kWorkspace) + "\\(cmd)set.txt", &kept).ok());
  EXPECT_EQ(kept, set) << "the workspace is never changed";
  namespace fs = std::filesystem;
  for (const char* name : {"key.txt", "mapping.txt"}) {
    const fs::path path = fs::path(keys) / name;
    ASSERT_TRUE(fs::exists(path)) << name;
    // Masking with perms::all keeps just the read, write and execute bits, so the comparison
    // demands exactly 0600.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
  // The mapping holds the original values in the clear, which is why it must stay out of the saved
  // file.
  EXPECT_NE(kvtest::ReadHostFile(keys + "/mapping.txt").find("PC-CANARY7"), std::string::npos);
  EXPECT_FALSE(fs::exists(builder.temp_dir() + "/KV_Redact"));

  // The saved result opens again: its files are the redacted ones.
  ASSERT_TRUE(OpenResultFile(ctx, "\\KV_Temp2", target, nullptr, CommandWait::kProcessExit));
  std::string opened;
  ASSERT_TRUE(
      p.files
          .ReadFileBytes("C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp2\\(cmd)set.txt", &opened)
          .ok());
  const std::string text = p.codepages.ToUtf8(opened, 866);
  EXPECT_EQ(text.find("PC-CANARY7"), std::string::npos) << text;
  // The variable name survives and its value alone is replaced.
  EXPECT_NE(text.find("API_TOKEN=***"), std::string::npos) << text;
  EXPECT_EQ(text.find("10.1.2.3"), std::string::npos) << text;
  // These are the three address ranges reserved for documentation. The test accepts any of them,
  // as it does not fix which one the replacement falls in.
  EXPECT_TRUE(text.find("IP 192.0.2.") != std::string::npos ||
              text.find("IP 198.51.100.") != std::string::npos ||
              text.find("IP 203.0.113.") != std::string::npos)
      << text;
  EXPECT_TRUE(p.files.FileExists("C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp2\\" +
                                 std::string(privacy::kRedactedListName)));

  // The key stays the same from one save to the next.
  const std::string key = kvtest::ReadHostFile(keys + "/key.txt");
  // The key is read before this second object is built, so a key rewritten during construction
  // would show up as a difference.
  Redaction again(ctx, setup);
  ASSERT_EQ(again.error(), "");
  EXPECT_EQ(kvtest::ReadHostFile(keys + "/key.txt"), key);
}

}  // namespace
}  // namespace kv
