/*
 * Runs the report of the user's shell folders on a simulated machine and checks both the text it
 * writes and the lines it logs. Each test puts registry values on the machine through Open, calls
 * the report, then reads Paths.txt back or inspects the log between its fixed opening and closing
 * lines. Failures in reading the registry or creating the file must end as a log line, not as an
 * exception.
 */
#include "collect/system/paths_report.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;

// Ends right after the section header, so the values passed to Open become values of this key.
constexpr char kShellFolders[] =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]"
    "\r\n";

// The context is built on the machine's platform, and the machine comes from the builder. The
// members are declared in that order, so they are destroyed in reverse, context first.
class PathsReportTest : public ::testing::Test {
 protected:
  // Empty values leave the key out altogether, which differs from a key without values. The
  // workspace folder is created last, because its path comes from the context.
  void Open(const std::string& values) {
    builder_->Set("Machine", "Is64Bit", "0");
    if (!values.empty()) {
      builder_->Registry("Windows Registry Editor Version 5.00\r\n\r\n" +
                         std::string(kShellFolders) + values);
    }
    machine_ = builder_->Open();
    ASSERT_NE(machine_, nullptr);
    context_ = std::make_unique<kvtest::TestContext>(machine_->platform());
    context_->log.SetDebugMode(true);
    ASSERT_TRUE(machine_->platform().files.CreateDirectory(context_->ctx().Workspace()).ok());
  }
  bool PathsWritten() {
    return machine_->platform().files.FileExists(context_->ctx().WorkspaceFile("Paths.txt"));
  }
  // The report is stored in code page 1251; converting it to UTF-8 lets the tests compare it with
  // the literals in this source.
  std::string PathsText() {
    const std::string bytes =
        kvtest::ReadHostFile(builder_->HostPath(context_->ctx().WorkspaceFile("Paths.txt")));
    return machine_->platform().codepages.ToUtf8(bytes, 1251);
  }
  // The log with the fixed opening and closing lines checked and cut off.
  std::vector<std::string> MiddleOfLog() {
    std::vector<std::string> log = context_->LogLines();
    // Three opening and four closing lines make 7. A shorter log returns early, since the iterator
    // ranges below would run past its ends.
    EXPECT_GE(log.size(), 7u);
    if (log.size() < 7) return {};
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 3),
                ElementsAre(" ", "Каталоги: ", "Системные каталоги ---> \"Paths.txt\""));
    EXPECT_THAT(std::vector<std::string>(log.end() - 4, log.end()),
                ElementsAre("", "... + Каталоги ...", "", "... + КОНЕЦ. Информация о системе ..."));
    return std::vector<std::string>(log.begin() + 3, log.end() - 4);
  }

  // A new machine for the next case of a table.
  void Fresh() {
    context_.reset();
    machine_.reset();
    builder_ = std::make_unique<kvtest::MachineBuilder>();
  }

  std::unique_ptr<kvtest::MachineBuilder> builder_ = std::make_unique<kvtest::MachineBuilder>();
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> context_;
};

// The third value is an expandable string given as UTF-16 bytes, low byte first, and must come out
// as C:\D without its terminator. Its Cyrillic name also tests the code page.
TEST_F(PathsReportTest, OneLinePerValueInEnumerationOrder) {
  Open(
      "\"Personal\"=\"C:\\\\Users\\\\user\\\\Documents\"\r\n"
      "\"AppData\"=\"C:\\\\Users\\\\user\\\\AppData\\\\Roaming\"\r\n"
      "\"Рабочий стол\"=hex(2):43,00,3a,00,5c,00,44,00,00,00\r\n");
  WritePathsReport(context_->ctx());
  EXPECT_EQ(PathsText(),
            "    Personal = C:\\Users\\user\\Documents\r\n"
            "    AppData = C:\\Users\\user\\AppData\\Roaming\r\n"
            "    Рабочий стол = C:\\D\r\n");
  EXPECT_TRUE(MiddleOfLog().empty());
  // Paragraph 1 is the heading "Каталоги: ", after the blank line at 0.
  EXPECT_EQ(context_->log.paragraphs()[1].color, LogColor::kBlue);
}

TEST_F(PathsReportTest, UnreadableFoldersAreLoggedAndNoFileIsWritten) {
  struct Case {
    const char* name;
    std::string values;  // "" leaves the key out
    const char* message_start;
  };
  // In the first case Personal is readable and only Count has the wrong type, yet no file may be
  // left: one bad value drops the whole report.
  const Case cases[] = {
      {"value of another type", "\"Personal\"=\"C:\\\\Docs\"\r\n\"Count\"=dword:00000001\r\n",
       "[Каталоги][Получить информацию из реестра не удалось] - RegistryError ошибка, с "
       "сообщением: "},
      {"missing key", "",
       "[Каталоги][Получить информацию из реестра не удалось] - RegistryError ошибка, с "
       "сообщением: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Open(c.values);
    WritePathsReport(context_->ctx());
    EXPECT_FALSE(PathsWritten());
    // Exactly one line is allowed between the fixed ones, which are logged even on failure.
    EXPECT_THAT(MiddleOfLog(), ElementsAre(testing::StartsWith(c.message_start)));
  }
}

TEST_F(PathsReportTest, AMissingWorkspaceIsLoggedNotRaised) {
  Open("\"Personal\"=\"C:\\\\Docs\"\r\n");
  // Open has just created this folder. Without it the registry is read normally and the file
  // cannot be created, but the message keeps the registry wording and differs only in the error's
  // name.
  ASSERT_TRUE(machine_->platform().files.DeleteTree(context_->ctx().Workspace()));
  WritePathsReport(context_->ctx());
  EXPECT_THAT(context_->LogLines(),
              testing::Contains(testing::StartsWith(
                  "[Каталоги][Получить информацию из реестра не удалось] - FileCreateError")));
}

}  // namespace
}  // namespace kv
