// The results workspace: slot path normalisation, preparing and deleting
// the slots, the administrator check and clearing the results.

#include "app/workspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// The trailing backslash matters: slot names bring a leading one, which is where the doubled
// separators in slot paths come from.
constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";

// A single left-to-right pass turns each pair into one backslash. Three in a row are a pair and a
// single, so two remain. A path that starts with two backslashes is a network path and is returned
// untouched, later pairs included. A lone backslash and an empty path come back as they are.
TEST(NormalizeSlotPathTest, DoubledBackslashesCollapseExceptInUncPaths) {
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {"C:\\Temp\\\\KV_Temp", "C:\\Temp\\KV_Temp"},
      {"C:\\Temp\\KV_Temp2", "C:\\Temp\\KV_Temp2"},
      {"C:\\\\a\\\\\\b", "C:\\a\\\\b"},  // three become two, as one pass leaves them
      {"\\\\server\\share\\Temp\\\\KV_Temp", "\\\\server\\share\\Temp\\\\KV_Temp"},
      {"\\", "\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeSlotPath(c.path), c.expected) << c.path;
}

// Stands in for the user: errors, messages and questions go into one list in the order they
// appear, and each question gets the preset answer. The second argument of ShowError is not kept.
class RecordingUi : public UserInterface {
 public:
  void ShowError(const std::string& message, const std::string&) override {
    shown.push_back(message);
  }
  void ShowMessage(const std::string& message) override { shown.push_back(message); }
  bool Confirm(const std::string& question) override {
    shown.push_back(question);
    return answer;
  }
  void ProcessMessages() override {}

  // Set to false before the call under test to play a user who cancels.
  bool answer = true;
  std::vector<std::string> shown;
};

// Gives each test its own machine and an empty log. The log is built on the machine's files and
// code pages, so machine_ is declared first and destroyed after it.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    log_ = std::make_unique<EventLog>(files(), platform().codepages);
  }
  Platform& platform() { return machine_->platform(); }
  Files& files() { return platform().files; }
  // Drops the colours, so that tests can compare the wording alone.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const LogParagraph& p : log_->paragraphs()) texts.push_back(p.text);
    return texts;
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<EventLog> log_;
};

// Three calls cover the three outcomes: created, already there, and failed. Each one logs an empty
// line and then its message, which makes six entries.
TEST_F(WorkspaceTest, PrepareSlotLogsCreatedExistingOrFailed) {
  ASSERT_EQ(TempPath(files()), kTemp);
  const std::string slot1 = std::string(kTemp) + "KV_Temp";
  const std::string slot2 = std::string(kTemp) + "KV_Temp2";
  // A file with the slot's name keeps the folder from being created.
  ASSERT_TRUE(files().WriteFileBytes(slot2, "a file in the way").ok());

  PrepareSlotDirectory(platform(), *log_, kWorkspaceSlot);
  EXPECT_TRUE(files().DirectoryExists(slot1));
  PrepareSlotDirectory(platform(), *log_, kWorkspaceSlot);
  PrepareSlotDirectory(platform(), *log_, kSecondSlot);
  EXPECT_FALSE(files().DirectoryExists(slot2));

  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"", "создан временный каталог: " + slot1, "",
                                      "временный каталог уже существует: " + slot1, "",
                                      "!!! не удалось создать временный каталог: " + slot2}));
}

TEST_F(WorkspaceTest, DeleteDirectoryTreeRemovesEverythingAndReportsMissingFolder) {
  const std::string slot = SlotPath(files(), kWorkspaceSlot);
  // SlotPath joins the parts as they are and leaves the doubled backslash in, unlike the paths
  // shown in the log.
  EXPECT_EQ(slot, std::string(kTemp) + "\\KV_Temp");
  ASSERT_TRUE(files().CreateDirectory(slot).ok());
  ASSERT_TRUE(files().CreateDirectory(slot + "\\sub").ok());
  ASSERT_TRUE(files().WriteFileBytes(slot + "\\sub\\a.txt", "x").ok());
  EXPECT_TRUE(DeleteDirectoryTree(files(), slot));
  EXPECT_FALSE(files().DirectoryExists(slot));
  // The folder is gone by now, and a missing folder is reported as false.
  EXPECT_FALSE(DeleteDirectoryTree(files(), slot));
}

// The first slot holds an old file and the second does not exist yet. Afterwards both are there
// and empty, and the log mentions their creation but not the deletion.
TEST_F(WorkspaceTest, StartUpEmptiesBothSlots) {
  const std::string slot1 = std::string(kTemp) + "KV_Temp";
  ASSERT_TRUE(files().CreateDirectory(slot1).ok());
  ASSERT_TRUE(files().WriteFileBytes(slot1 + "\\Kvinta.ini", "old result").ok());
  ResetSlotsAtStartUp(platform(), *log_);
  EXPECT_FALSE(files().FileExists(slot1 + "\\Kvinta.ini"));
  EXPECT_TRUE(files().DirectoryExists(slot1));
  EXPECT_TRUE(files().DirectoryExists(slot1 + "2"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Пожалуйста закройте все программы ЗЕЛВАНТ до начала сканирования", "", "",
                         "создан временный каталог: " + slot1, "",
                         "создан временный каталог: " + slot1 + "2"}));
}

// Both values are set explicitly, so the test does not depend on the simulated machine's default.
TEST(AdministratorTest, FollowsTheMachine) {
  for (bool admin : {true, false}) {
    kvtest::MachineBuilder builder;
    builder.Set("Machine", "Administrator", admin ? "1" : "0");
    const auto machine = builder.Open();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(IsUserAdministrator(machine->platform().system), admin);
  }
}

// Fills everything a clear might touch: both slots, the log, the copy buffer and the summary. Each
// test can then tell what was removed from what was kept.
class ClearResultsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // A failed assertion in the base SetUp returns from that function alone. Without this check
    // the lines below would use a null log_.
    if (HasFatalFailure()) return;
    // The context works on the fixture's own objects, so the tests read the effects from them
    // directly. It is declared last and therefore destroyed before them.
    context_ = std::make_unique<CollectContext>(CollectContext{
        platform(), settings_, *log_, summary_, copy_buffer_, scratch_, run_, ui_, nullptr});
    context_->waits = kvtest::ShortWaits();
    // Must come before the files are written, as it empties both slots.
    ResetSlotsAtStartUp(platform(), *log_);
    ASSERT_TRUE(files().WriteFileBytes(context_->WorkspaceFile("programs.csv"), "x").ok());
    ASSERT_TRUE(files().WriteFileBytes(SlotPath(files(), kSecondSlot) + "\\a.txt", "y").ok());
    log_->LogLine("a line of the earlier run");
    copy_buffer_.Add("copied");
    summary_.AddSummaryLine("earlier summary");
  }

  Settings settings_;
  RunSummary summary_;
  TextList copy_buffer_;
  TextList scratch_;
  RunState run_;
  RecordingUi ui_;
  std::unique_ptr<CollectContext> context_;
};

TEST_F(ClearResultsTest, CancelChangesNothing) {
  ui_.answer = false;
  // A copy of the log before the call, to show that cancelling adds no line either.
  const auto paragraphs = log_->paragraphs();
  ClearResultsView view;
  EXPECT_FALSE(ClearResults(*context_, view));
  EXPECT_EQ(ui_.shown, std::vector<std::string>{"Удалить результаты сканирования?"});
  EXPECT_EQ(log_->paragraphs(), paragraphs);
  EXPECT_EQ(copy_buffer_.size(), 1u);
  EXPECT_TRUE(files().FileExists(context_->WorkspaceFile("programs.csv")));
}

// Follows the order of a confirmed clear: the slots are emptied and created again, the view is
// reset and refreshed, and the time line comes last.
TEST_F(ClearResultsTest, OkDeletesBothSlotsAndRecordsTheTime) {
  // Records the view's steps with the log's length at the refresh.
  class StepView : public ClearResultsView {
   public:
    explicit StepView(EventLog& log) : log_(log) {}
    void ResetAfterClear() override { steps.push_back("reset"); }
    void RefreshCatalogue() override {
      // The number of paragraphs dates the refresh. Five means the deletion notice and two pairs
      // of an empty line and a folder line; the time line would make it seven.
      steps.push_back("refresh " + std::to_string(log_.paragraphs().size()));
    }
    std::vector<std::string> steps;

   private:
    EventLog& log_;
  } view(*log_);
  EXPECT_TRUE(ClearResults(*context_, view));

  const std::string slot1 = std::string(kTemp) + "KV_Temp";
  EXPECT_FALSE(files().FileExists(context_->WorkspaceFile("programs.csv")));
  EXPECT_FALSE(files().FileExists(SlotPath(files(), kSecondSlot) + "\\a.txt"));
  EXPECT_TRUE(files().DirectoryExists(slot1));
  EXPECT_TRUE(files().DirectoryExists(slot1 + "2"));
  EXPECT_TRUE(copy_buffer_.empty());
  // The view is reset after the slots are back, the catalogue refreshed
  // before the time line.
  EXPECT_EQ(view.steps, (std::vector<std::string>{"reset", "refresh 5"}));

  const std::vector<std::string> texts = Texts();
  // Asserted rather than expected, since the ranges and indexes below need all seven entries.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
            (std::vector<std::string>{"Результаты сканирования удалены.", "",
                                      "создан временный каталог: " + slot1, "",
                                      "создан временный каталог: " + slot1 + "2"}));
  EXPECT_EQ(texts[5], "");
  // The time is the machine's own, so just its form is checked; the hour may have one digit or
  // two.
  const std::regex line("Удалены результаты - \\[\\d{1,2}:\\d{2}:\\d{2}\\]");
  EXPECT_TRUE(std::regex_match(texts[6], line)) << texts[6];
  // The summary keeps its earlier line and gains the time line, whereas the log was started
  // afresh. The same text also becomes the status text.
  EXPECT_EQ(summary_.lines().lines(), (std::vector<std::string>{"earlier summary", texts[6], " "}));
  EXPECT_EQ(run_.status_text(), texts[6]);
}

}  // namespace
}  // namespace kv
