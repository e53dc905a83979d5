// The main window's model without a window: what is enabled and shown in
// each state, the layout changes of a run from Start to its end and after
// Stop, the caption strips when results are opened into slot 1 and 2 and
// cleared, the events switch, debug mode with the copy buffer, the window's
// size as the settings save it, and closing during a run.

#include "app/main_window_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/primitives.h"
#include "engine/slots.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The toolkit side: records what the model asks and queues what it posts to
// the window's thread, which the test runs with Pump.
class FakeHost : public MainWindowHost {
 public:
  void Changed() override { ++changes; }
  void Post(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(task));
    cv_.notify_all();
  }
  std::string AskSavePath(const std::string& default_name) override {
    save_names.push_back(default_name);
    return save_answer;
  }
  void ShowRedactionPreview(RedactionPreview& preview) override {
    previews.push_back(preview.Lines());
    if (preview_go_on) {
      preview.GoOn();
    } else {
      preview.Cancel();
    }
  }
  std::string AskOpenPath(OpenKind kind) override {
    open_kinds.push_back(kind);
    return open_answer;
  }
  bool EditSettings() override {
    ++settings_dialogs;
    return settings_ok;
  }
  bool RunWizard() override {
    ++wizards;
    return wizard_go_on;
  }
  void OpenInShell(const std::string& target) override { opened.push_back(target); }
  void ShowAbout(const std::string& text) override { about = text; }
  void SetBusy(bool) override {}
  void CloseWindow() override { closed = true; }
  ArchiveBrowser::Request ShowArchive(ArchiveBrowser& browser) override {
    ++archive_dialogs;
    archive_rows = browser.row_count();
    archive_add_offered = browser.Enabled(ArchiveBrowser::Action::kAddOpen);
    archive_computer = browser.filter().computer;
    browser.filter().computer = "WS01";  // as typed
    return archive_answer;
  }
  void CompareSlots() override { ++comparisons; }

  // Runs the tasks posted so far, waiting up to seconds for the first.
  bool Pump(double seconds = 10) {
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return !posted_.empty(); })) {
        return false;
      }
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return true;
  }

  std::atomic<int> changes{0};
  std::vector<std::string> save_names;
  std::string save_answer;
  std::vector<std::vector<std::string>> previews;
  bool preview_go_on = false;
  std::vector<OpenKind> open_kinds;
  std::string open_answer;
  int settings_dialogs = 0;
  bool settings_ok = false;
  int wizards = 0;
  bool wizard_go_on = true;
  std::vector<std::string> opened;
  std::string about;
  bool closed = false;
  int archive_dialogs = 0;
  size_t archive_rows = 0;
  bool archive_add_offered = false;
  std::string archive_computer;  // the computer filter as the dialog opened
  ArchiveBrowser::Request archive_answer;
  int comparisons = 0;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
};

// A gate a collector waits at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return reached_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool reached_ = false;
  bool open_ = false;
};

class MainWindowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's data folder, where a redaction keeps its key, in the
    // writable temporary folder.
    builder_.Set("Folders", "LocalAppData", "C:\\Users\\user\\AppData\\Local\\Temp\\Local");
    builder_.Folder("C:\\Users\\user\\AppData\\Local\\Temp\\Local");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    tc_ = std::make_unique<kvtest::TestContext>(machine_->platform());
  }
  void TearDown() override {
    gate_.Open();
    model_.reset();
  }

  Files& files() { return machine_->platform().files; }
  std::string Ini() { return TempPath(files()) + "Kvinta.ini"; }
  std::string IniText() {
    std::string bytes;
    (void)files().ReadFileBytes(Ini(), &bytes);
    return bytes;
  }

  // The window's creation with the given Kvinta.ini (none when empty).
  void Create(const std::string& ini = "") {
    if (!ini.empty()) {
      ASSERT_TRUE(files().WriteFileBytes(Ini(), ini).ok());
    }
    model_ = std::make_unique<MainWindowModel>(tc_->ctx(), collectors_, host_,
                                               CommandWait::kProcessExit);
    geometry_ = model_->CreateWindowState(false);
  }
  // The system information collector waits at the gate.
  void HoldTheRunAtSystemInformation() {
    collectors_.Bind(CollectorId::kRegistryExportSet, [this](CollectContext& ctx) {
      gate_.Wait();
      // The collector goes on with a file walk after a Stop acted at its
      // pump point, as a product's inventory does: the activity dots it
      // shows must not outlast the run.
      ctx.ui.ProcessMessages();
      ShowActivity(ctx.run, ".", 5);
    });
  }
  MainWindowSnapshot Now() { return model_->Snapshot(); }
  // Lets the held run go on and carries out its end on this thread.
  void FinishRun() {
    gate_.Open();
    ASSERT_TRUE(host_.Pump());
    EXPECT_FALSE(model_->busy());
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> tc_;
  CollectorSet collectors_;
  FakeHost host_;
  Gate gate_;
  std::unique_ptr<MainWindowModel> model_;
  WindowGeometry geometry_;
};

TEST_F(MainWindowModelTest, IdleWindowWithoutAResult) {
  Create();
  const MainWindowSnapshot s = Now();
  EXPECT_THAT(s.window_caption, StartsWith("Информация о системе V 20.04.23 (23.04.2020)"));
  EXPECT_FALSE(s.running_layout);
  EXPECT_FALSE(s.events_shown);
  EXPECT_EQ(s.events_switch, " События >");
  EXPECT_FALSE(s.slot1_caption_shown);
  EXPECT_EQ(s.slot1_caption, "Информация");
  EXPECT_EQ(s.slot2_caption, "(2) Информация для сравнения");
  EXPECT_FALSE(s.comparison_shown);
  EXPECT_EQ(s.percentage, "0%");
  EXPECT_TRUE(model_->Visible(Command::kStart) && model_->Enabled(Command::kStart));
  EXPECT_FALSE(model_->Visible(Command::kStop));
  EXPECT_FALSE(model_->Enabled(Command::kSaveResult));
  EXPECT_FALSE(model_->Enabled(Command::kOpenComparison));
  EXPECT_TRUE(model_->Enabled(Command::kSettings));
  EXPECT_FALSE(model_->Visible(Command::kShowLog));
  // A command that is not enabled does nothing.
  model_->Execute(Command::kSaveResult);
  EXPECT_TRUE(host_.save_names.empty());
}

TEST_F(MainWindowModelTest, RunFromTheWizardChangesTheLayoutAndBack) {
  Create();
  HoldTheRunAtSystemInformation();
  model_->FirstActivation({});
  EXPECT_EQ(host_.wizards, 1);
  ASSERT_TRUE(gate_.WaitReached());

  MainWindowSnapshot s = Now();
  EXPECT_EQ(s.variant, CollectionVariant::kSystemAndProducts);
  EXPECT_TRUE(s.running_layout);
  EXPECT_TRUE(s.events_shown);
  EXPECT_EQ(s.events_switch, " События <");
  EXPECT_EQ(s.slot1_caption, "");
  EXPECT_EQ(s.percentage, "4%");
  EXPECT_EQ(s.label, "Информация о системе");
  EXPECT_EQ(s.status_text, "Информация о системе");
  EXPECT_TRUE(model_->Visible(Command::kStop) && model_->Enabled(Command::kStop));
  EXPECT_FALSE(model_->Visible(Command::kStart));
  for (Command c : {Command::kSettings, Command::kOpenResult, Command::kClearResults,
                    Command::kSaveResult, Command::kLoadSettings}) {
    EXPECT_FALSE(model_->Enabled(c)) << static_cast<int>(c);
  }
  const int catalogue = s.catalogue_generation;

  FinishRun();
  s = Now();
  EXPECT_FALSE(s.running_layout);
  EXPECT_TRUE(s.events_shown);  // the pane stays open at its own height
  EXPECT_EQ(s.percentage, "0%");
  EXPECT_GT(s.catalogue_generation, catalogue);
  EXPECT_THAT(s.status_text, StartsWith("Сбор информации завершен "));
  EXPECT_TRUE(model_->Visible(Command::kStart) && model_->Enabled(Command::kStart));
  EXPECT_FALSE(model_->Visible(Command::kStop));
  EXPECT_TRUE(model_->Enabled(Command::kSaveResult));
  EXPECT_TRUE(model_->Enabled(Command::kOpenComparison));
  EXPECT_TRUE(model_->Enabled(Command::kSettings));
  EXPECT_TRUE(host_.save_names.empty());  // autosave is off
  EXPECT_TRUE(files().FileExists(tc_->ctx().WorkspaceFile("Kvinta.ini")));
}

// "Скрыть личные данные" ticked in the save dialog: the preview comes
// before packing; a cancel writes nothing, going on writes a result that
// holds no personal value, and the workspace keeps its own.
TEST_F(MainWindowModelTest, SavingWithPersonalDataHiddenShowsThePreviewFirst) {
  Create();
  HoldTheRunAtSystemInformation();
  model_->Execute(Command::kStart);
  ASSERT_TRUE(gate_.WaitReached());
  FinishRun();
  const std::string member = tc_->ctx().WorkspaceFile("notes.txt");
  ASSERT_TRUE(files().WriteFileBytes(member, "USERNAME=kanareikin\r\nIP 10.77.66.55\r\n").ok());
  tc_->settings.Set(Option::kRedact, true);
  host_.save_answer = TempPath(files()) + "hidden.kv";

  model_->Execute(Command::kSaveResult);
  ASSERT_EQ(host_.previews.size(), 1u);
  EXPECT_THAT(host_.previews[0], ::testing::Contains(StartsWith("Адреса IPv4: 1")));
  EXPECT_FALSE(files().FileExists(host_.save_answer));

  host_.preview_go_on = true;
  model_->Execute(Command::kSaveResult);
  ASSERT_EQ(host_.previews.size(), 2u);
  EXPECT_EQ(host_.previews[1], host_.previews[0]);
  ASSERT_TRUE(files().FileExists(host_.save_answer));
  // The written result, opened for comparison, holds the token.
  host_.open_answer = host_.save_answer;
  model_->Execute(Command::kOpenComparison);
  std::string packed;
  ASSERT_TRUE(files().ReadFileBytes(TempPath(files()) + "KV_Temp2\\notes.txt", &packed).ok());
  EXPECT_EQ(packed.find("10.77.66.55"), std::string::npos) << packed;
  EXPECT_NE(packed.find("IP "), std::string::npos) << packed;
  std::string kept;
  ASSERT_TRUE(files().ReadFileBytes(member, &kept).ok());
  EXPECT_NE(kept.find("10.77.66.55"), std::string::npos);
}

TEST_F(MainWindowModelTest, StopEndsTheRunAsStoppedWithoutAutosave) {
  Create();
  tc_->settings.Set(Option::kAutoSave, true);
  HoldTheRunAtSystemInformation();
  model_->Execute(Command::kStart);
  ASSERT_TRUE(gate_.WaitReached());

  model_->Execute(Command::kStop);
  // The request waits for the collector: Stop cannot be given twice.
  EXPECT_FALSE(model_->Enabled(Command::kStop));
  EXPECT_TRUE(Now().running_layout);

  FinishRun();
  const MainWindowSnapshot s = Now();
  EXPECT_FALSE(s.running_layout);
  // Status bar panel 2 tells of the stop, not of the collector that was
  // running, whatever that collector showed after Stop: the stop line's
  // text between its asterisks.
  EXPECT_THAT(s.status_text, StartsWith("СТОП "));
  EXPECT_THAT(tc_->summary.lines().Text(), HasSubstr("* " + s.status_text + " *"));
  EXPECT_TRUE(model_->Visible(Command::kStart) && model_->Enabled(Command::kStart));
  EXPECT_TRUE(model_->Enabled(Command::kSaveResult));
  EXPECT_TRUE(host_.save_names.empty());  // a stopped run is not autosaved
  EXPECT_TRUE(files().FileExists(tc_->ctx().WorkspaceFile("Kvinta!.txt")));
  EXPECT_FALSE(files().FileExists(tc_->ctx().WorkspaceFile("Kvinta!.rtf")));
}

TEST_F(MainWindowModelTest, FinishedRunWithAutosaveAsksForTheFile) {
  Create();
  tc_->settings.Set(Option::kAutoSave, true);
  HoldTheRunAtSystemInformation();
  model_->Execute(Command::kStart);
  ASSERT_TRUE(gate_.WaitReached());
  FinishRun();
  ASSERT_EQ(host_.save_names.size(), 1u);
  EXPECT_THAT(host_.save_names[0], HasSubstr("_"));
}

TEST_F(MainWindowModelTest, OpeningIntoBothSlotsSetsTheCaptionsAndClearResetsThem) {
  Create();
  model_->FirstActivation({"C:\\Results\\WS01_13122026_221500.kv", "D:\\b c.kv"});
  EXPECT_EQ(host_.wizards, 0);  // no wizard with files
  MainWindowSnapshot s = Now();
  EXPECT_TRUE(s.slot1_caption_shown);
  EXPECT_EQ(s.slot1_caption, "(1) WS01_13122026_221500.kv");
  EXPECT_EQ(s.slot2_caption, "(2) b c.kv");
  EXPECT_TRUE(s.comparison_shown);
  EXPECT_TRUE(s.line_comparison_shown);
  EXPECT_THAT(s.status_text, StartsWith("Загружена информация из файла \"b c.kv\""));
  EXPECT_TRUE(model_->Enabled(Command::kSaveResult));
  EXPECT_TRUE(model_->Enabled(Command::kOpenComparison));

  // "(2)" from the menu, cancelled: the slot is emptied, the pane stays.
  const int catalogue = s.catalogue_generation;
  model_->Execute(Command::kOpenComparison);
  ASSERT_EQ(host_.open_kinds.size(), 1u);
  EXPECT_EQ(host_.open_kinds[0], MainWindowHost::OpenKind::kResult);
  s = Now();
  EXPECT_EQ(s.slot2_caption, "(2) Информация для сравнения");
  EXPECT_EQ(s.slot1_caption, "(1) WS01_13122026_221500.kv");
  EXPECT_TRUE(s.comparison_shown);
  EXPECT_EQ(s.catalogue_generation, catalogue);

  // "(1)" chosen in the dialog.
  host_.open_answer = "E:\\in\\x.kv";
  model_->Execute(Command::kOpenResult);
  EXPECT_EQ(Now().slot1_caption, "(1) x.kv");

  model_->Execute(Command::kClearResults);
  s = Now();
  EXPECT_FALSE(s.slot1_caption_shown);
  EXPECT_EQ(s.slot1_caption, "Информация");
  EXPECT_EQ(s.slot2_caption, "(2) Информация для сравнения");
  EXPECT_FALSE(s.comparison_shown);
  EXPECT_FALSE(s.line_comparison_shown);
  EXPECT_GT(s.catalogue_generation, catalogue);
  EXPECT_THAT(s.status_text, StartsWith("Удалены результаты - ["));
  EXPECT_FALSE(model_->Enabled(Command::kSaveResult));
  EXPECT_FALSE(model_->Enabled(Command::kOpenComparison));
}

TEST_F(MainWindowModelTest, EventsSwitchAndDebugModeWithTheCopyBuffer) {
  Create();
  model_->ToggleEventsPane(false);
  EXPECT_EQ(Now().events_switch, " События <");
  model_->ToggleEventsPane(true);  // "open" leaves it shown
  EXPECT_TRUE(Now().events_shown);
  model_->Execute(Command::kToggleEvents);
  EXPECT_FALSE(Now().events_shown);
  EXPECT_EQ(Now().events_switch, " События >");

  // The progress region's double click counts only during a run.
  model_->ProgressDoubleClicked();
  EXPECT_FALSE(Now().state.debug_mode);

  tc_->copy_buffer.Add("first");
  (void)model_->TakeFeed();
  model_->SetDebugMode(true);
  EXPECT_TRUE(tc_->log.debug_mode());
  LogFeed::Batch batch = model_->TakeFeed();
  EXPECT_TRUE(batch.copy_cleared);
  EXPECT_EQ(batch.copy_lines, std::vector<std::string>{"first"});
  EXPECT_TRUE(model_->Enabled(Command::kShowLog));

  // During a run the buffer's new lines arrive at the run's pump points.
  collectors_.Bind(CollectorId::kRegistryExportSet, [](CollectContext& ctx) {
    ctx.copy_buffer.Clear();
    ctx.copy_buffer.Add("a.txt\t1");
    ctx.ui.ProcessMessages();
    ctx.copy_buffer.Add("b.txt\t2");
    ctx.ui.ProcessMessages();
  });
  model_->Execute(Command::kStart);
  ASSERT_TRUE(host_.Pump());
  batch = model_->TakeFeed();
  EXPECT_TRUE(batch.copy_cleared);
  EXPECT_THAT(batch.copy_lines, ::testing::ElementsAre("a.txt\t1", "b.txt\t2"));
  // The finish left debug mode, so the run summary is in view.
  EXPECT_FALSE(Now().state.debug_mode);
  EXPECT_FALSE(tc_->log.debug_mode());
}

TEST_F(MainWindowModelTest, WindowSizeRaisedToTheMinimumIsWhatKvintaIniSaves) {
  Create("[position]\r\nwidth=500\r\nheight=300\r\n[Tools]\r\nBlendValue=105\r\n");
  EXPECT_EQ(geometry_.width, 590);
  EXPECT_EQ(geometry_.height, 383);
  model_->FirstActivation({"C:\\r.kv"});
  EXPECT_EQ(Now().opacity, 200);

  // The settings dialog writes Kvinta.ini with the window as it is.
  model_->Execute(Command::kSettings);
  EXPECT_EQ(host_.settings_dialogs, 1);
  EXPECT_THAT(IniText(), HasSubstr("width=590"));

  // Moved and resized by the user: the end of the program saves that.
  model_->WindowPlaced({10, 700, 20, 450});
  model_->TreeWidthChanged(250);
  EXPECT_TRUE(model_->Close());
  EXPECT_TRUE(host_.closed);
  EXPECT_THAT(IniText(), HasSubstr("width=700"));
  EXPECT_THAT(IniText(), HasSubstr("Tree_width=250"));
  EXPECT_FALSE(files().DirectoryExists(SlotPath(files(), kWorkspaceSlot)));
}

TEST_F(MainWindowModelTest, ClosingDuringARunStopsItThenCloses) {
  Create();
  HoldTheRunAtSystemInformation();
  model_->Execute(Command::kStart);
  ASSERT_TRUE(gate_.WaitReached());
  // The window is moved while the run writes the settings: kept for later.
  model_->WindowPlaced({5, 800, 6, 600});
  EXPECT_FALSE(model_->Close());
  EXPECT_FALSE(host_.closed);
  FinishRun();
  EXPECT_TRUE(host_.closed);
  EXPECT_THAT(IniText(), HasSubstr("width=800"));
  EXPECT_THAT(tc_->summary.lines().Text(), HasSubstr("СТОП"));
}

TEST_F(MainWindowModelTest, TheArchiveDialogsChoiceIsOpenedIntoTheSlotsAndCompared) {
  Create();
  EXPECT_TRUE(model_->Enabled(Command::kArchive));

  // Nothing open: nothing to add; closing the dialog opens nothing.
  model_->Execute(Command::kArchive);
  ASSERT_EQ(host_.archive_dialogs, 1);
  EXPECT_EQ(host_.archive_rows, 0u);
  EXPECT_FALSE(host_.archive_add_offered);
  EXPECT_FALSE(Now().comparison_shown);
  // The archive kvinta-cli uses on Windows: in the user's local data folder.
  EXPECT_TRUE(std::filesystem::exists(
      builder_.HostPath("C:\\Users\\user\\AppData\\Local\\Temp\\Local\\Kvinta\\archive.sqlite")));

  // "Сравнить с предыдущим": both files opened, the captions named by the
  // dialog, then compared.
  model_->FirstActivation({"C:\\Results\\a.kv"});
  // The dialog hands over host files (of the result cache).
  host_.archive_answer = {
      builder_.HostPath("C:\\Cache\\0A.kv"), builder_.HostPath("C:\\Cache\\0B.kv"), true,
      "Архив № 3: WS01, 2026-12-13 22:15:00", "Архив № 1: WS01, 2026-12-01 09:00:00"};
  model_->Execute(Command::kArchive);
  EXPECT_TRUE(host_.archive_add_offered);     // the result open in slot 1
  EXPECT_EQ(host_.archive_computer, "WS01");  // the filters as left
  MainWindowSnapshot s = Now();
  EXPECT_EQ(s.slot1_caption, "(1) Архив № 3: WS01, 2026-12-13 22:15:00");
  EXPECT_EQ(s.slot2_caption, "(2) Архив № 1: WS01, 2026-12-01 09:00:00");
  EXPECT_TRUE(s.comparison_shown);
  EXPECT_EQ(host_.comparisons, 1);

  // "Открыть в окне 2": that slot only, nothing compared.
  host_.archive_answer = {"", builder_.HostPath("C:\\Cache\\0C.kv"), false, "",
                          "Архив № 2: WS02, 2026-12-05 10:00:00"};
  model_->Execute(Command::kArchive);
  EXPECT_EQ(Now().slot1_caption, "(1) Архив № 3: WS01, 2026-12-13 22:15:00");
  EXPECT_EQ(Now().slot2_caption, "(2) Архив № 2: WS02, 2026-12-05 10:00:00");
  EXPECT_EQ(host_.comparisons, 1);

  // Cleared slots have nothing to add.
  model_->Execute(Command::kClearResults);
  host_.archive_answer = {};
  model_->Execute(Command::kArchive);
  EXPECT_FALSE(host_.archive_add_offered);
}

TEST_F(MainWindowModelTest, HelpLinksAndAbout) {
  Create();
  model_->Execute(Command::kSupportSite);
  model_->Execute(Command::kKnowledgeBase);
  ASSERT_EQ(host_.opened.size(), 2u);
  EXPECT_THAT(host_.opened[0], StartsWith("https://"));
  EXPECT_NE(host_.opened[0], host_.opened[1]);
  model_->Execute(Command::kAbout);
  EXPECT_EQ(host_.about, "Kvinta!\r\nV 20.04.23 (23.04.2020)");
}

}  // namespace
}  // namespace kv
