// Start-up and end of the program without a window: the slots, the two
// reading steps of the settings, the run cursor, the window title and the
// administrator warning; the settings written and the slots deleted at the
// end.

#include "app/start_up.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/workspace.h"
#include "platform/error.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Ends with a backslash, so a name can be appended directly. Some paths below add another one, and
// the simulated files accept both spellings.
constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";

// Each test describes the machine through builder_ first and then calls Open(), which builds the
// machine and a context on its platform. Files and settings put into the builder after Open()
// would come too late for that machine.
class StartUpTest : public ::testing::Test {
 protected:
  // The assertion here returns from Open() alone, not from the calling test.
  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    tc_ = std::make_unique<kvtest::TestContext>(machine_->platform());
  }
  Files& files() { return machine_->platform().files; }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> tc_;
};

// The same right decides four things together: the title's suffix, the administrator flag, the
// message box and the log lines. With "0" all four must report the lack of rights, with "1" none
// may.
TEST_F(StartUpTest, AdministratorCheckWarnsWithoutRights) {
  struct Case {
    const char* administrator;
    std::string title;
    bool warned;
  };
  const Case cases[] = {
      {"1", "Информация о системе V 20.04.23 (23.04.2020)", false},
      {"0", "Информация о системе V 20.04.23 (23.04.2020) | Нет прав Администратора", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.administrator);
    // The builder is reused, so the second pass overwrites the value and opens a fresh machine
    // with an empty log and no messages.
    builder_.Set("Machine", "Administrator", c.administrator);
    Open();
    const StartUpResult result = StartUp(tc_->ctx());
    EXPECT_EQ(result.window_title, c.title);
    EXPECT_EQ(result.administrator, !c.warned);
    const auto lines = tc_->LogLines();
    if (c.warned) {
      EXPECT_THAT(tc_->ui.messages,
                  ElementsAre("ВНИМАНИЕ! У текущего пользователя не хватает прав для сбора всех "
                              "данных о компьютере.\rЧтобы получить полную информацию, "
                              "пожалуйста, запустите утилиту от имени Администратора."));
      // "\r...\r": an empty line, the warning, an empty line, at the end.
      ASSERT_GE(lines.size(), 3u);
      EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                  ElementsAre("", "ВНИМАНИЕ! Нет прав Администратора", ""));
    } else {
      EXPECT_THAT(tc_->ui.messages, IsEmpty());
      EXPECT_THAT(lines, Not(Contains(HasSubstr("Администратора"))));
    }
  }
}

TEST_F(StartUpTest, SlotsAreEmptiedAndPreparedAgain) {
  builder_.File(std::string(kTemp) + "KV_Temp\\old.txt", "old")
      .File(std::string(kTemp) + "KV_Temp2\\old.txt", "old");
  Open();
  // Any value but 0 would do: it shows that StartUp rewinds the cursor instead of finding it at 0
  // already.
  tc_->run.SetCursor(40);

  StartUp(tc_->ctx());

  EXPECT_EQ(tc_->run.cursor(), 0);
  for (const char* slot : {kWorkspaceSlot, kSecondSlot}) {
    // The slot constants start with a backslash and kTemp ends with one, so slot + 1 skips the
    // first character to avoid a doubled separator.
    const std::string path = std::string(kTemp) + (slot + 1);
    EXPECT_TRUE(files().DirectoryExists(path)) << path;
    EXPECT_FALSE(files().FileExists(path + "\\old.txt")) << path;
  }
  // The whole log is compared, so an extra line fails the test. Each created folder is preceded by
  // an empty line, and its path is logged with single backslashes.
  EXPECT_THAT(tc_->LogLines(),
              ElementsAre("Пожалуйста закройте все программы ЗЕЛВАНТ до начала сканирования", "",
                          "", std::string("создан временный каталог: ") + kTemp + "KV_Temp", "",
                          std::string("создан временный каталог: ") + kTemp + "KV_Temp2"));
}

// With another copy running, neither start nor end may touch the slots, because both copies use
// the same two folders. The settings file is still written at the end.
TEST_F(StartUpTest, ASecondCopyKeepsTheFirstCopysResults) {
  builder_.File(std::string(kTemp) + "KV_Temp\\Kvinta!.txt", "first copy's run")
      .File(std::string(kTemp) + "KV_Temp2\\old.txt", "first copy's comparison");
  Open();

  StartUp(tc_->ctx(), /*other_copy_running=*/true);
  EXPECT_TRUE(files().FileExists(std::string(kTemp) + "KV_Temp\\Kvinta!.txt"));
  EXPECT_TRUE(files().FileExists(std::string(kTemp) + "KV_Temp2\\old.txt"));

  EndProgram(tc_->ctx(), /*other_copy_running=*/true);
  EXPECT_TRUE(files().FileExists(std::string(kTemp) + "KV_Temp\\Kvinta!.txt"));
  EXPECT_TRUE(files().FileExists(std::string(kTemp) + "KV_Temp2\\old.txt"));
  EXPECT_TRUE(files().FileExists(std::string(kTemp) + "Kvinta.ini"));
}

// The file sets one value in each of three sections. StartUp takes the window position and the
// Tools section, while the Zelvant section waits for FirstActivation. Until then Pelgrin stays on
// although the file says 0.
TEST_F(StartUpTest, SettingsAreReadInTwoSteps) {
  builder_.File(std::string(kTemp) + "Kvinta.ini",
                "[position]\r\nwidth=900\r\n[Zelvant]\r\nPelgrin=0\r\n[Tools]\r\nWordWrap=0\r\n");
  Open();

  StartUp(tc_->ctx());
  EXPECT_EQ(tc_->settings.window.width, 900);
  EXPECT_FALSE(tc_->settings.Get(Option::kWordWrap));
  EXPECT_TRUE(tc_->settings.Get(Option::kPelgrin));  // read at the first activation

  FirstActivation(tc_->ctx());
  EXPECT_FALSE(tc_->settings.Get(Option::kPelgrin));
  // Ostrand is absent from the file, so reading the section must not switch it off.
  EXPECT_TRUE(tc_->settings.Get(Option::kOstrand));  // the default
}

TEST_F(StartUpTest, EndOfProgramWritesSettingsAndDeletesBothSlots) {
  Open();
  StartUp(tc_->ctx());
  ASSERT_TRUE(files().WriteFileBytes(std::string(kTemp) + "\\KV_Temp\\a.txt", "a").ok());
  // Changed after StartUp, so the 0 found in the file can only come from the write at the end.
  tc_->settings.Set(Option::kPelgrin, false);

  EndProgram(tc_->ctx());

  EXPECT_FALSE(files().DirectoryExists(std::string(kTemp) + "KV_Temp"));
  EXPECT_FALSE(files().DirectoryExists(std::string(kTemp) + "KV_Temp2"));
  // The "?" is returned if the key is missing, which keeps an unwritten setting apart from a
  // written 0.
  EXPECT_EQ(machine_->platform().profile.ReadString(std::string(kTemp) + "\\Kvinta.ini", "Zelvant",
                                                    "Pelgrin", "?"),
            "0");
}

// Fixes the order inside EndProgram: settings first, slots second. If the write throws, the
// deletion is not reached and the results survive.
TEST_F(StartUpTest, EndOfProgramLeavesTheSlotsWhenSettingsCannotBeWritten) {
  // A folder where Kvinta.ini should be: the settings cannot be written.
  builder_.Folder(std::string(kTemp) + "Kvinta.ini");
  Open();
  StartUp(tc_->ctx());

  EXPECT_THROW(EndProgram(tc_->ctx()), Error);
  EXPECT_TRUE(files().DirectoryExists(std::string(kTemp) + "KV_Temp"));
}

}  // namespace
}  // namespace kv
