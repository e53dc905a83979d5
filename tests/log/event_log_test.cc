// The event log: paragraph breaks, the style that carries over, the section
// line with its alternating bold and its save rule, trace lines and saving.

#include "log/event_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace kv {
namespace {

// The log works on the files and code pages of a simulated machine, so saved reports can be read
// back through files(). log_ is declared after machine_ and is therefore destroyed before the
// objects it was built from.
class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    log_ = std::make_unique<EventLog>(files(), platform().codepages);
  }
  Platform& platform() { return machine_->platform(); }
  Files& files() { return platform().files; }
  // SetUp does not create this directory. A test that expects a save to succeed calls
  // MakeWorkspace first, and the others rely on its absence.
  std::string Workspace() { return files().TempPath() + "\\KV_Temp"; }
  void MakeWorkspace() { ASSERT_TRUE(files().CreateDirectory(Workspace()).ok()); }
  // Uses EXPECT because ASSERT needs a void function; after a failed read the caller still gets a
  // string to compare.
  std::string ReadFile(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(files().ReadFileBytes(path, &bytes).ok()) << path;
    return bytes;
  }
  // Drops colour and bold, for tests that care only about how text was split.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const LogParagraph& p : log_->paragraphs()) texts.push_back(p.text);
    return texts;
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<EventLog> log_;
};

TEST_F(EventLogTest, LineBreaksMakeParagraphs) {
  // CR, LF and the pair CR LF each count as one break, and a break separates paragraphs rather
  // than ending them. So "\r\n" gives two empty paragraphs, and "a\rb\r\rc" gives four, the third
  // empty. Empty text still adds one paragraph.
  struct Case {
    std::string text;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"одна строка", {"одна строка"}},
      {"", {""}},
      {"\rпосле пустой", {"", "после пустой"}},
      {"\rВНИМАНИЕ! Нет прав Администратора\r", {"", "ВНИМАНИЕ! Нет прав Администратора", ""}},
      {"a\rb\r\rc", {"a", "b", "", "c"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"\r\n", {"", ""}},
  };
  for (const Case& c : cases) {
    log_->Clear();
    log_->LogLine(c.text);
    EXPECT_EQ(Texts(), c.paragraphs) << c.text;
  }
}

// Style belongs to the log and is stamped on each paragraph as it is added, so later changes leave
// earlier paragraphs alone. The empty paragraph made by the leading CR of "\rheading" is blue too.
TEST_F(EventLogTest, ColourAndBoldApplyToEveryLineUntilChanged) {
  log_->LogLine("black");
  log_->SetColor(LogColor::kBlue);
  log_->LogLine("\rheading");
  log_->LogLine("still blue");
  log_->SetBold(true);
  log_->SetColor(LogColor::kGreen);
  log_->LogLine("green bold");
  const std::vector<LogParagraph> expected = {
      {"black", LogColor::kBlack, false},     {"", LogColor::kBlue, false},
      {"heading", LogColor::kBlue, false},    {"still blue", LogColor::kBlue, false},
      {"green bold", LogColor::kGreen, true},
  };
  EXPECT_EQ(log_->paragraphs(), expected);
  // PlainText ends every paragraph with CR LF, the last one included, and carries no style.
  EXPECT_EQ(log_->PlainText(), "black\r\n\r\nheading\r\nstill blue\r\ngreen bold\r\n");
}

// A section first adds a " " paragraph in the style then in force, flips bold, writes its text in
// blue and leaves the colour black. The flipped bold remains for the lines that follow, so "after
// first" is black and bold while "after second" is not. Three sections are three flips from off,
// which ends with bold on.
TEST_F(EventLogTest, SectionsAlternateBoldAreBlueAndLeaveBlack) {
  log_->SetColor(LogColor::kBlue);  // a copy primitive's heading colour
  log_->LogSection("\r***** first *****");
  log_->LogLine("after first");
  log_->LogSection("second");
  log_->LogLine("after second");
  log_->LogSection("third");
  const std::vector<LogParagraph> expected = {
      {" ", LogColor::kBlue, false},
      {"", LogColor::kBlue, true},
      {"***** first *****", LogColor::kBlue, true},
      {"after first", LogColor::kBlack, true},
      {" ", LogColor::kBlack, true},
      {"second", LogColor::kBlue, false},
      {"after second", LogColor::kBlack, false},
      {" ", LogColor::kBlack, false},
      {"third", LogColor::kBlue, true},
  };
  EXPECT_EQ(log_->paragraphs(), expected);
  EXPECT_EQ(log_->color(), LogColor::kBlack);
  EXPECT_TRUE(log_->bold());
}

TEST_F(EventLogTest, SectionRefreshesTheReportOnlyWhenItExists) {
  const std::string rtf = log_->WorkspaceRtfPath();
  EXPECT_EQ(rtf, files().TempPath() + "\\KV_Temp\\Kvinta!.rtf");

  // Three states in turn: no directory, a directory without a report, and a report that exists.
  // Only the last lets a section save.
  log_->LogSection("no workspace");
  EXPECT_FALSE(files().FileExists(rtf));
  MakeWorkspace();
  log_->LogSection("workspace without report");
  EXPECT_FALSE(files().FileExists(rtf));

  // The content does not matter, only that the file exists; the next section replaces it as a
  // whole.
  ASSERT_TRUE(files().WriteFileBytes(rtf, "old").ok());
  log_->LogSection("Системная информация");
  // Equal to ToRtf after the call, so the save happens once the section's own lines are in the
  // log.
  EXPECT_EQ(ReadFile(rtf), log_->ToRtf());
  // Plain lines never save.
  log_->LogLine("not saved");
  EXPECT_NE(ReadFile(rtf), log_->ToRtf());
}

// Outside debug mode a trace leaves neither a paragraph nor a file. In debug mode it adds an empty
// paragraph and the wrapped text, then saves even though no report existed, which a section would
// not do.
TEST_F(EventLogTest, TraceWritesOnlyInDebugModeAndAlwaysSaves) {
  MakeWorkspace();
  log_->LogTrace("шаг");
  EXPECT_TRUE(log_->paragraphs().empty());
  EXPECT_FALSE(files().FileExists(log_->WorkspaceRtfPath()));

  log_->SetDebugMode(true);
  log_->LogTrace("шаг");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "... + шаг ..."}));
  EXPECT_EQ(ReadFile(log_->WorkspaceRtfPath()), log_->ToRtf());
}

TEST_F(EventLogTest, SavingIntoMissingWorkspaceFailsAndKeepsTheLog) {
  log_->SetDebugMode(true);
  log_->LogTrace("before the workspace exists");  // its save fails quietly
  EXPECT_FALSE(log_->SaveRtf(log_->WorkspaceRtfPath()).ok());
  // The two paragraphs are the empty one and the text of the single trace line; neither failed
  // save removed them.
  EXPECT_EQ(log_->paragraphs().size(), 2u);
}

TEST_F(EventLogTest, ClearKeepsStyleAndObserverSeesEveryChange) {
  int changes = 0;
  log_->SetChangeObserver([&] { ++changes; });
  log_->SetColor(LogColor::kGreen);
  log_->SetBold(true);
  // One call is one notification however many paragraphs it makes: 1 here for two paragraphs, 2
  // for the section and 1 for Clear make 4. Setting colour or bold does not notify.
  log_->LogLine("a\rb");
  log_->LogSection("s");
  log_->Clear();
  EXPECT_TRUE(log_->paragraphs().empty());
  EXPECT_EQ(log_->color(), LogColor::kBlack);  // the section reset it
  EXPECT_FALSE(log_->bold());                  // the section switched it
  EXPECT_EQ(changes, 4);                       // line, section's two lines, clear
}

}  // namespace
}  // namespace kv
