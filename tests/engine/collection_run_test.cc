// The staged collection run over a small simulated machine with fake
// collectors that record their calls and take a set time on a controlled
// clock: stage order and gates for the variants, the exact log and summary
// lines, Stop from a collector and from another thread during a file walk,
// collector errors, and two runs in succession.

#include "engine/collection_run.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/slots.h"
#include "formats/file_inventory.h"
#include "platform/error.h"
#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kStars = "*********************";

// A clock that stands still until a collector moves it.
class ManualClock : public SystemWrapper {
 public:
  explicit ManualClock(System& target) : SystemWrapper(target) {}
  LocalDateTime Now() override { return now_; }
  std::string ProgramPath() override { return "C:\\Tools\\Kvinta.exe"; }
  // Within the day the tests run in.
  void Advance(int seconds) {
    const int total = now_.hour * 3600 + now_.minute * 60 + now_.second + seconds;
    now_.hour = total / 3600;
    now_.minute = total / 60 % 60;
    now_.second = total % 60;
  }

 private:
  LocalDateTime now_{2026, 12, 13, 22, 15, 0, 0};
};

// Records the steps the run shows; a test may word the refresh and restore
// steps with what it wants to know at that moment.
class StepView : public RunView {
 public:
  void EnterRunningLayout() override { steps.push_back("enter"); }
  void LeaveDebugMode() override { steps.push_back("debug off"); }
  void LeaveRunningLayout() override { steps.push_back("leave"); }
  void EnableResultCommands() override { steps.push_back("enable"); }
  void RefreshCatalogue() override { steps.push_back(refresh_note ? refresh_note() : "refresh"); }
  void RestoreCommands() override { steps.push_back(restore_note ? restore_note() : "restore"); }
  void Autosave() override {
    steps.push_back("autosave");
    ++autosaves;
  }

  std::vector<std::string> steps;
  int autosaves = 0;
  std::function<std::string()> refresh_note;
  std::function<std::string()> restore_note;
};

struct CollectorName {
  CollectorId id;
  const char* name;
};
const CollectorName kCollectorNames[] = {
    {CollectorId::kRegistryExportSet, "registry"},
    {CollectorId::kConsoleCommandSet, "console"},
    {CollectorId::kSystemReport, "report"},
    {CollectorId::kCod, "cod"},
    {CollectorId::kZelvantShared, "shared"},
    {CollectorId::kInstallLogs, "logs"},
    {CollectorId::kBrakwell, "brakwell"},
    {CollectorId::kVelmar, "velmar"},
    {CollectorId::kVelmarHome, "home"},
    {CollectorId::kVelmarViewer, "viewer"},
    {CollectorId::kPelgrin, "pelgrin"},
    {CollectorId::kOstrand, "ostrand"},
    {CollectorId::kTabulor, "tabulor"},
    {CollectorId::kStandardParts, "mr"},
    {CollectorId::kMaterials, "mis"},
    {CollectorId::kMeasurementUnits, "units"},
    {CollectorId::kMaterialNorming, "vevazuv"},
    {CollectorId::kLabourNorming, "verudize"},
    {CollectorId::kBrakwellKb, "kb"},
    {CollectorId::kTarnelQuill, "tarnel"},
    {CollectorId::kBrakwellPgsOrd, "pgsord"},
    {CollectorId::kQuandor, "quandor"},
};

const std::vector<std::string> kEveryCollector = {
    "registry", "console",  "report",  "cod",     "shared",  "logs",   "brakwell", "velmar",
    "home",     "viewer",   "pelgrin", "ostrand", "tabulor", "mr",     "mis",      "units",
    "vevazuv",  "verudize", "kb",      "tarnel",  "pgsord",  "quandor"};

class CollectionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.Folder("C:\\Data");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Platform& base = machine_->platform();
    clock_ = std::make_unique<ManualClock>(base.system);
    platform_ = std::make_unique<Platform>(kvtest::PlatformWith(base, {.system = clock_.get()}));
    tc_ = std::make_unique<kvtest::TestContext>(*platform_);
    PrepareSlotDirectory(*platform_, tc_->log, kWorkspaceSlot);
    PrepareSlotDirectory(*platform_, tc_->log, kSecondSlot);
    // Every collector records its call and takes one second; a test may
    // replace one through actions_.
    for (const CollectorName& c : kCollectorNames) {
      const std::string name = c.name;
      collectors_.Bind(c.id, [this, name](CollectContext& ctx) {
        calls_.push_back(name);
        clock_->Advance(1);
        if (auto it = actions_.find(name); it != actions_.end()) it->second(ctx);
      });
    }
    run_ = std::make_unique<CollectionRun>(tc_->ctx(), collectors_, &view_);
  }

  Files& files() { return platform_->files; }
  std::string Workspace() { return tc_->ctx().Workspace(); }
  std::vector<std::string> Summary() { return tc_->summary.lines().lines(); }
  std::vector<std::string> Log() { return tc_->LogLines(); }
  bool InLog(const std::string& line) {
    const auto lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Turns every product option off (system options stay as they are).
  void ProductsOff() {
    for (const ProductStage& stage : ProductStages()) {
      if (stage.gate) tc_->settings.Set(*stage.gate, false);
    }
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<ManualClock> clock_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<kvtest::TestContext> tc_;
  CollectorSet collectors_;
  StepView view_;
  std::unique_ptr<CollectionRun> run_;
  std::vector<std::string> calls_;
  std::map<std::string, std::function<void(CollectContext&)>> actions_;
};

TEST_F(CollectionRunTest, FullRunWalksEveryStageAndWritesTheResult) {
  tc_->settings.Set(Option::kLogs, true);
  std::vector<int> cursors;
  tc_->run.SetChangeObserver([&] {
    if (cursors.empty() || cursors.back() != tc_->run.cursor())
      cursors.push_back(tc_->run.cursor());
  });

  EXPECT_EQ(run_->Start(), RunOutcome::kFinished);

  EXPECT_EQ(calls_, kEveryCollector);
  EXPECT_FALSE(tc_->run.running());
  EXPECT_EQ(tc_->run.cursor(), 0);
  EXPECT_EQ(tc_->run.percentage_text(), "0%");
  std::vector<int> expected_cursors;
  for (int c = 0; c <= 72; c += 4) expected_cursors.push_back(c);
  expected_cursors.push_back(100);
  expected_cursors.push_back(0);
  EXPECT_EQ(cursors, expected_cursors);

  // The clock starts at 22:15:00 and every collector takes a second; the
  // three system collectors are timed as one.
  EXPECT_THAT(
      Summary(),
      ElementsAreArray(std::vector<std::string>{
          kStars + " Начало сбора информации 13.12.2026 - 22:15:00 | Тип: \"По настройкам \"  " +
              kStars,
          "Информация о системе - 0:00:03", "COD - 0:00:01", "Zelvant Shared - 0:00:01",
          // The installation logs are not timed, so their second counts for
          // the first product.
          "БРАКВЕЛ - 0:00:02", "ВЕЛМАР-3D MCAD/AEC - 0:00:01", "ВЕЛМАР-3D Home - 0:00:01",
          "ВЕЛМАР-3D Viewer - 0:00:01", "ПЕЛГРИН - 0:00:01", "САПР ТП ОСТРАНД - 0:00:01",
          "Справочник технолога - 0:00:01", "Стандартные Изделия - 0:00:01",
          "Материалы и Сортаменты - 0:00:01", "Единицы измерения - 0:00:01",
          "Нормирование материалов - 0:00:01", "Нормирование трудозатрат - 0:00:01",
          "БРАКВЕЛ:КБ - 0:00:01", "Tarnel-Quill - 0:00:01", "БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД - 0:00:01",
          "КВАНДОР:MDM - 0:00:01",
          kStars +
              " Сбор информации завершен 13.12.2026 - 22:15:22 |  Выполнен за: (22:15:22 - "
              "22:15:00) = 0:00:22 " +
              kStars,
          " "}));

  // Section lines in order, the program line, the legend in green.
  const auto log = Log();
  auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  const std::vector<std::string> sections = {
      kStars + " Начало сбора информации 13.12.2026 - 22:15:00 " + kStars,
      "Kvinta! V20.04.23 (23.04.2020) [C:\\Tools\\Kvinta.exe]",
      kStars + " Системная информация: " + kStars,
      kStars + " БРАКВЕЛ " + kStars,
      kStars + " МиС " + kStars,
      kStars + " БРАКВЕЛ:КБ " + kStars,
      kStars + " Tarnel-Quill " + kStars,
      kStars + " БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД " + kStars,
      kStars + " КВАНДОР:MDM " + kStars,
      "Сокращения:",
      kStars + " Сбор информации завершен 13.12.2026 - 22:15:22 " + kStars,
  };
  for (size_t i = 0; i < sections.size(); ++i) {
    ASSERT_LT(at(sections[i]), static_cast<long>(log.size())) << sections[i];
    if (i > 0) {
      EXPECT_LT(at(sections[i - 1]), at(sections[i])) << sections[i];
    }
  }
  const auto& paragraphs = tc_->log.paragraphs();
  const size_t legend = at("Сокращения:");
  ASSERT_LT(legend + 3, paragraphs.size());
  EXPECT_EQ(paragraphs[legend - 1].text, "");
  EXPECT_EQ(paragraphs[legend + 1].text,
            "     \"--->\" - информация или файл скопированы во временный каталог утилиты с "
            "указанным именем");
  EXPECT_EQ(paragraphs[legend + 2].text, "     \"[-]\" - файл или продукт не найден");
  EXPECT_EQ(paragraphs[legend + 3].text,
            "     \"[X]\" - по продукту настройка не активна, данные не собраны.");
  for (size_t i = legend - 1; i <= legend + 3; ++i) {
    EXPECT_EQ(paragraphs[i].color, LogColor::kGreen) << i;
  }
  for (const std::string& line : log) EXPECT_FALSE(line.starts_with("[X]")) << line;

  EXPECT_EQ(tc_->run.status_text(), "Сбор информации завершен 13.12.2026 - 22:15:22");
  EXPECT_EQ(tc_->run.label(), " ");
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta!.txt"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta!.rtf"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta.ini"));
  EXPECT_TRUE(InLog("--- Создаем Kvinta.ini: " + Workspace() + "\\Kvinta.ini---"));
  EXPECT_EQ(view_.autosaves, 0);  // autosave is off by default
}

TEST_F(CollectionRunTest, SectionLinesAreFollowedByTheirCollector) {
  // The label is set and the section line written before the collector runs.
  std::map<std::string, std::pair<std::string, std::string>> seen;  // label, last log line
  for (const char* name : {"brakwell", "mis", "units", "quandor"}) {
    actions_[name] = [&, name](CollectContext& ctx) {
      seen[name] = {ctx.run.label(), ctx.log.paragraphs().back().text};
    };
  }
  ASSERT_EQ(run_->Start(), RunOutcome::kFinished);
  EXPECT_EQ(seen["brakwell"].first, "БРАКВЕЛ");
  EXPECT_EQ(seen["brakwell"].second, kStars + " БРАКВЕЛ " + kStars);
  EXPECT_EQ(seen["mis"].first, "Материалы и Сортаменты ");
  EXPECT_EQ(seen["mis"].second, kStars + " МиС " + kStars);
  EXPECT_EQ(seen["units"].first, "Единицы измерения ");
  EXPECT_EQ(seen["quandor"].second, kStars + " КВАНДОР:MDM " + kStars);
}

struct VariantCase {
  CollectionVariant variant;
  bool important_files;  // the Zelvant_Shared_COD option
  std::string type;      // as the start line quotes it
  bool libs_after;
};

TEST_F(CollectionRunTest, VariantsTickTheirOptionsAndNameTheRun) {
  const VariantCase cases[] = {
      {CollectionVariant::kSystemAndProducts, true, "\"Основной \"", false},
      {CollectionVariant::kWithLibraries, false, "\"Полный (+)\"", true},
      {CollectionVariant::kBySettings, false, "\"По настройкам (+)\"", false},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(VariantSummaryName(c.variant));
    tc_->summary = RunSummary();
    calls_.clear();
    tc_->settings = Settings();
    ProductsOff();
    tc_->settings.Set(Option::kLibs, c.variant == CollectionVariant::kSystemAndProducts);
    tc_->settings.Set(Option::kZelvantSharedCod, c.important_files);
    tc_->settings.Set(Option::kComPlus, false);
    run_->SelectVariant(c.variant);

    ASSERT_EQ(run_->Start(), RunOutcome::kFinished);

    EXPECT_THAT(Summary().front(), HasSubstr("| Тип: " + c.type + "  " + kStars));
    EXPECT_EQ(tc_->settings.Get(Option::kLibs), c.libs_after);
    EXPECT_FALSE(tc_->settings.Get(Option::kComPlus));  // left alone
    if (c.variant == CollectionVariant::kBySettings) {
      // Only the system part and the ungated stage run.
      EXPECT_THAT(calls_,
                  ElementsAre("registry", "console", "report", "cod", "shared", "logs", "units"));
    } else {
      EXPECT_EQ(calls_, kEveryCollector);
      for (const ProductStage& stage : ProductStages()) {
        if (stage.gate) {
          EXPECT_TRUE(tc_->settings.Get(*stage.gate)) << stage.summary_name;
        }
      }
      EXPECT_TRUE(tc_->settings.Get(Option::kLogs));
      EXPECT_TRUE(tc_->settings.Get(Option::kMd5));
    }
  }
}

TEST_F(CollectionRunTest, OptionsOffWriteTheirXLines) {
  ProductsOff();
  for (Option o : {Option::kSisInf, Option::kCod, Option::kZelvantShared}) {
    tc_->settings.Set(o, false);
  }
  ASSERT_EQ(run_->Start(), RunOutcome::kFinished);

  EXPECT_THAT(calls_, ElementsAre("logs", "units"));
  std::vector<std::string> x_lines;
  for (const std::string& line : Log()) {
    if (line.starts_with("[X]")) x_lines.push_back(line);
  }
  EXPECT_THAT(
      x_lines,
      ElementsAre("[X] Не могу собрать \"Информацию о системе\", не активна настройка",
                  "[X] Не могу собрать \"COD\", не активна настройка",
                  "[X] Не могу собрать \"Zelvant Shared\", не активна настройка", "[X] БРАКВЕЛ",
                  "[X] ВЕЛМАР-3D MCAD/AEC", "[X] ВЕЛМАР-3D Home", "[X] ВЕЛМАР-3D Viewer",
                  "[X] ПЕЛГРИН", "[X] САПР ТП ОСТРАНД", "[X] Справочник технолога",
                  "[X] Стандартные Изделия", "[X] Материалы и Сортаменты",
                  "[X] Нормирование материалов", "[X] Нормирование трудозатрат", "[X] БРАКВЕЛ:КБ",
                  "[X] Tarnel-Quill", "[X] БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД", "[X] КВАНДОР:MDM"));
  // No section line for a stage that is off; the system section is always there.
  EXPECT_FALSE(InLog(kStars + " МиС " + kStars));
  EXPECT_TRUE(InLog(kStars + " Системная информация: " + kStars));
  EXPECT_THAT(Summary(), Contains("Единицы измерения - 0:00:02"));
}

TEST_F(CollectionRunTest, UnboundCollectorsLeaveOnlyTheRunsOwnLines) {
  CollectorSet none;
  CollectionRun run(tc_->ctx(), none);
  ASSERT_EQ(run.Start(), RunOutcome::kFinished);
  EXPECT_THAT(Summary(), Contains("БРАКВЕЛ - 0:00:00"));
  EXPECT_THAT(Summary(), Contains("Информация о системе - 0:00:00"));
  EXPECT_TRUE(InLog(kStars + " КВАНДОР:MDM " + kStars));
}

TEST_F(CollectionRunTest, StopFromACollectorEndsTheRunAfterIt) {
  tc_->settings.Set(Option::kAutoSave, true);
  actions_["ostrand"] = [&](CollectContext& ctx) {
    run_->RequestStop();
    ctx.log.LogLine("ostrand goes on after the request");
  };

  EXPECT_EQ(run_->Start(), RunOutcome::kStopped);

  EXPECT_THAT(calls_, ElementsAre("registry", "console", "report", "cod", "shared", "logs",
                                  "brakwell", "velmar", "home", "viewer", "pelgrin", "ostrand"));
  const auto summary = Summary();
  ASSERT_GE(summary.size(), 3u);
  EXPECT_EQ(summary[summary.size() - 3], "ПЕЛГРИН - 0:00:01");  // none for ОСТРАНД
  EXPECT_EQ(summary[summary.size() - 2], kStars + " СТОП 13.12.2026 - 22:15:12 " + kStars);
  EXPECT_EQ(summary.back(), " ");
  EXPECT_TRUE(InLog("ostrand goes on after the request"));
  EXPECT_TRUE(InLog(kStars + " СТОП 13.12.2026 - 22:15:12 " + kStars));
  EXPECT_FALSE(InLog("Сокращения:"));

  EXPECT_EQ(tc_->run.label(), "СТОП");
  EXPECT_FALSE(tc_->run.running());
  EXPECT_EQ(tc_->run.cursor(), 0);
  EXPECT_FALSE(tc_->run.stop_requested());
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta!.txt"));
  EXPECT_FALSE(files().FileExists(Workspace() + "\\Kvinta!.rtf"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta.ini"));
  EXPECT_EQ(view_.autosaves, 0);
  std::string txt;
  ASSERT_TRUE(files().ReadFileBytes(Workspace() + "\\Kvinta!.txt", &txt).ok());
  const std::string text = platform_->codepages.ToUtf8(txt, 1251);
  EXPECT_THAT(text, HasSubstr(kStars + " СТОП 13.12.2026 - 22:15:12 " + kStars + "\r\n \r\n"));
  EXPECT_THAT(text, Not(HasSubstr("САПР ТП ОСТРАНД - ")));
}

TEST_F(CollectionRunTest, StopInTheSystemStageRunsItsRemainingStepsUntimed) {
  tc_->settings.Set(Option::kAutoSave, true);
  tc_->settings.Set(Option::kLogs, true);
  struct Case {
    bool shared_on;  // Zelvant Shared's option; COD stays on
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.shared_on ? "Zelvant Shared on" : "Zelvant Shared off");
    tc_->summary = RunSummary();
    tc_->run.SetCursor(0);
    calls_.clear();
    view_.autosaves = 0;
    tc_->settings.Set(Option::kZelvantShared, c.shared_on);
    actions_["console"] = [&](CollectContext&) { run_->RequestStop(); };

    EXPECT_EQ(run_->Start(), RunOutcome::kStopped);

    // The step that was running ends and is timed even after a stop; COD,
    // Zelvant Shared (or its "[X]" line) and the installation logs still
    // run, without timing lines; no product stage runs.
    std::vector<std::string> expected = {"registry", "console", "report", "cod"};
    if (c.shared_on) expected.push_back("shared");
    expected.push_back("logs");
    EXPECT_EQ(calls_, expected);
    EXPECT_EQ(InLog("[X] Не могу собрать \"Zelvant Shared\", не активна настройка"), !c.shared_on);
    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[1].find(kStars + " СТОП 13.12.2026 - "), 0u);
    EXPECT_EQ(summary[2], " ");
    EXPECT_EQ(summary[3], "Информация о системе - 0:00:03");
    // The steps after Stop set their own labels; the run still ends stopped.
    EXPECT_NE(tc_->run.label(), "СТОП");
    EXPECT_FALSE(tc_->run.stopped());
    EXPECT_EQ(tc_->run.cursor(), 0);
    EXPECT_EQ(view_.autosaves, 0);
    EXPECT_FALSE(files().FileExists(Workspace() + "\\Kvinta!.rtf"));
  }
}

TEST_F(CollectionRunTest, StopDuringTheFirstOfThreeInventoriesEndsStopped) {
  // A product collector that lists three folders, as the product collectors
  // do; Stop comes while the first listing walks its subfolders. The later
  // walks grow and trim the label with their activity markers.
  const char* const kFolders[] = {"C:\\P1", "C:\\P2", "C:\\P3"};
  for (const char* folder : kFolders) {
    for (int i = 0; i < 4; ++i) {
      builder_.File(std::string(folder) + "\\S" + std::to_string(i) + "\\f.txt", "x");
    }
  }
  tc_->settings.Set(Option::kAutoSave, true);
  int listed = 0;
  tc_->ctx().file_listed = [&](ListingContext&, const std::string&, const std::string&) {
    if (++listed == 2) run_->RequestStop();
  };
  actions_["pelgrin"] = [&](CollectContext& ctx) {
    for (int i = 0; i < 3; ++i) ListFolderToCsv(ctx, kFolders[i], "P" + std::to_string(i + 1));
  };

  EXPECT_EQ(run_->Start(), RunOutcome::kStopped);

  EXPECT_EQ(calls_.back(), "pelgrin");
  EXPECT_EQ(view_.autosaves, 0);
  EXPECT_FALSE(tc_->run.running());
  EXPECT_EQ(tc_->run.cursor(), 0);
  EXPECT_THAT(Summary(), Not(Contains(HasSubstr("ПЕЛГРИН - "))));
  EXPECT_THAT(Summary(), Contains(kStars + " СТОП 13.12.2026 - 22:15:11 " + kStars));
  // What was written stays: the rows listed before Stop, the later lists,
  // the summary and the settings copy.
  std::string first;
  ASSERT_TRUE(files().ReadFileBytes(Workspace() + "\\(P1)Files.csv", &first).ok());
  EXPECT_THAT(first, HasSubstr("f.txt\t1\t"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\(P2)Files.csv"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\(P3)Files.csv"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta!.txt"));
  EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta.ini"));
  EXPECT_FALSE(files().FileExists(Workspace() + "\\Kvinta!.rtf"));
}

TEST_F(CollectionRunTest, StopFromAnotherThreadEndsAFileWalkEarly) {
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      builder_.File("C:\\Data\\D" + std::to_string(i) + "\\f" + std::to_string(j) + ".txt", "x");
    }
  }
  std::thread stopper;
  tc_->ctx().file_listed = [&](ListingContext&, const std::string&, const std::string&) {
    // On the first listed file, another thread asks to stop and is done
    // before the walk goes on; the walk notices at its next pump point.
    if (!stopper.joinable()) {
      stopper = std::thread([&] { run_->RequestStop(); });
      stopper.join();
    }
  };
  size_t listed = 0;
  actions_["pelgrin"] = [&](CollectContext& ctx) {
    ctx.copy_buffer.Clear();
    EXPECT_TRUE(AppendFolderListing(ctx, "C:\\Data\\"));
    listed = ctx.copy_buffer.size();
    ctx.log.LogLine("pelgrin returns");
  };

  EXPECT_EQ(run_->Start(), RunOutcome::kStopped);

  EXPECT_GE(listed, 1u);
  EXPECT_LT(listed, 25u);
  EXPECT_GT(tc_->ui.pumps, 0);
  EXPECT_EQ(calls_.back(), "pelgrin");
  const auto log = Log();
  const auto stop_line =
      std::find(log.begin(), log.end(), kStars + " СТОП 13.12.2026 - 22:15:11 " + kStars);
  const auto returned = std::find(log.begin(), log.end(), "pelgrin returns");
  ASSERT_NE(stop_line, log.end());
  EXPECT_LT(stop_line, returned);  // the Stop steps ran inside the walk
  EXPECT_THAT(Summary(), Not(Contains(HasSubstr("ПЕЛГРИН - "))));
}

// The run's inventories hand every listed file to the context's hook and
// then to the collector set's (the release recognition of this build).
TEST_F(CollectionRunTest, InventoriesOfARunCallBothFileHooks) {
  builder_.File("C:\\Data\\a.txt", "a");
  std::vector<std::string> seen;
  tc_->ctx().file_listed = [&](ListingContext&, const std::string& name, const std::string&) {
    seen.push_back("context " + name);
  };
  collectors_.OnFileListed(
      [&](ListingContext& ctx, const std::string& name, const std::string& folder) {
        seen.push_back("set " + name);
        EXPECT_EQ(folder, "C:\\Data\\");
        EXPECT_FALSE(ctx.Stopped());
      });
  actions_["pelgrin"] = [](CollectContext& ctx) { (void)AppendFolderListing(ctx, "C:\\Data"); };
  run_ = std::make_unique<CollectionRun>(tc_->ctx(), collectors_, &view_);
  EXPECT_EQ(run_->Start(), RunOutcome::kFinished);
  EXPECT_THAT(seen, ElementsAre("context a.txt", "set a.txt"));
}

// A window runs the collection on a worker thread and reads the run state,
// the event log and the run summary on its own while the run appends, and
// presses Stop from there. Run under ThreadSanitizer this shows the shared
// state is read and written safely.
TEST_F(CollectionRunTest, AWorkerThreadRunsWhileAnotherReadsAndStops) {
  for (int i = 0; i < 20; ++i) {
    builder_.File("C:\\Data\\D" + std::to_string(i) + "\\f.txt", "x");
  }
  for (const char* name : {"velmar", "home", "viewer", "pelgrin"}) {
    actions_[name] = [](CollectContext& ctx) {
      ListFolderToCsv(ctx, "C:\\Data", "Data");
      ctx.log.LogLine("walked");
    };
  }
  std::atomic<int> posted{0};  // what a window's PostMessage would count
  tc_->run.SetChangeObserver([&] { ++posted; });
  tc_->log.SetChangeObserver([&] { ++posted; });
  tc_->summary.SetChangeObserver([&] { ++posted; });

  std::atomic<bool> done{false};
  RunOutcome outcome = RunOutcome::kFailed;
  std::thread worker([&] {
    outcome = run_->Start();
    done = true;
  });
  // The window's side: it shows what is new, and presses Stop once the
  // first walk has been logged.
  std::vector<LogParagraph> shown;
  std::vector<std::string> summary_shown;
  bool stop_pressed = false;
  while (!done) {
    for (LogParagraph& p : tc_->log.ParagraphsSince(shown.size())) shown.push_back(std::move(p));
    for (std::string& line : tc_->summary.LinesSince(summary_shown.size())) {
      summary_shown.push_back(std::move(line));
    }
    const std::string progress =
        tc_->run.percentage_text() + " " + tc_->run.label() + " " + tc_->run.status_text();
    EXPECT_FALSE(progress.empty());
    if (!stop_pressed && std::any_of(shown.begin(), shown.end(),
                                     [](const LogParagraph& p) { return p.text == "walked"; })) {
      run_->RequestStop();
      stop_pressed = true;
    }
    std::this_thread::yield();
  }
  worker.join();

  ASSERT_TRUE(stop_pressed);
  EXPECT_EQ(outcome, RunOutcome::kStopped);
  EXPECT_GT(posted.load(), 0);
  EXPECT_FALSE(tc_->run.running());
  EXPECT_EQ(view_.autosaves, 0);
  for (LogParagraph& p : tc_->log.ParagraphsSince(shown.size())) shown.push_back(std::move(p));
  EXPECT_EQ(shown, tc_->log.paragraphs());
  EXPECT_THAT(Summary(), Contains(HasSubstr(" СТОП ")));
}

TEST_F(CollectionRunTest, CollectorErrorEndsTheCommandUntilStop) {
  struct Case {
    const char* collector;
    std::function<void()> raise;
    int cursor;
  };
  const Case cases[] = {
      {"pelgrin", [] { throw Error(error_kind::kInOut, "Диск недоступен"); }, 24},
      {"report", [] { throw std::runtime_error("Диск недоступен"); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collector);
    calls_.clear();
    tc_->ui.errors.clear();
    tc_->run.SetCursor(0);
    actions_.clear();
    actions_[c.collector] = [&](CollectContext&) { c.raise(); };
    tc_->settings.Set(Option::kAutoSave, true);

    EXPECT_EQ(run_->Start(), RunOutcome::kFailed);
    EXPECT_EQ(calls_.back(), c.collector);
    EXPECT_THAT(tc_->ui.errors, ElementsAre("Kvinta!: Диск недоступен"));
    EXPECT_TRUE(tc_->run.running());
    EXPECT_EQ(tc_->run.cursor(), c.cursor);

    // Stop restores the run; the next Start performs only the finish.
    run_->Stop();
    EXPECT_EQ(tc_->run.cursor(), 100);
    EXPECT_FALSE(tc_->run.running());
    EXPECT_EQ(Summary()[Summary().size() - 2].find(kStars + " СТОП "), 0u);
    calls_.clear();
    actions_.clear();
    ASSERT_FALSE(files().FileExists(Workspace() + "\\Kvinta.ini"));
    EXPECT_EQ(run_->Start(), RunOutcome::kStopped);
    EXPECT_THAT(calls_, IsEmpty());
    EXPECT_EQ(tc_->run.cursor(), 0);
    EXPECT_TRUE(files().FileExists(Workspace() + "\\Kvinta.ini"));
    EXPECT_EQ(view_.autosaves, 0);
  }
}

TEST_F(CollectionRunTest, SecondRunReplacesTheFirstResultAndKeepsTheSummary) {
  actions_["pelgrin"] = [&](CollectContext& ctx) {
    ASSERT_TRUE(files().WriteFileBytes(ctx.WorkspaceFile("first.txt"), "1").ok());
  };
  ASSERT_EQ(run_->Start(), RunOutcome::kFinished);
  ASSERT_TRUE(files().FileExists(Workspace() + "\\first.txt"));
  tc_->summary.AddSummaryLine("Удалены результаты - [22:20:00]");  // a command in between
  actions_.clear();
  clock_->Advance(60);

  ASSERT_EQ(run_->Start(), RunOutcome::kFinished);

  EXPECT_FALSE(files().FileExists(Workspace() + "\\first.txt"));
  // The event log starts afresh with the second run.
  const auto log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.find("Начало сбора информации") != std::string::npos;
                          }),
            1);
  EXPECT_TRUE(InLog(kStars + " Начало сбора информации 13.12.2026 - 22:16:22 " + kStars));
  // Kvinta!.txt holds both runs and the line between them.
  std::string txt;
  ASSERT_TRUE(files().ReadFileBytes(Workspace() + "\\Kvinta!.txt", &txt).ok());
  const std::string text = platform_->codepages.ToUtf8(txt, 1251);
  EXPECT_THAT(text, HasSubstr("Начало сбора информации 13.12.2026 - 22:15:00"));
  EXPECT_THAT(text, HasSubstr("Удалены результаты - [22:20:00]\r\n"));
  EXPECT_THAT(text, HasSubstr("Начало сбора информации 13.12.2026 - 22:16:22"));
  EXPECT_EQ(text.substr(text.size() - 3), " \r\n");
}

TEST_F(CollectionRunTest, FinishAutosavesAndLeavesDebugMode) {
  tc_->settings.Set(Option::kAutoSave, true);
  tc_->log.SetDebugMode(true);
  StepView view;
  view.refresh_note = [&] {
    return std::string("refresh, running ") + (tc_->run.running() ? "1" : "0");
  };
  view.restore_note = [&] {
    return files().FileExists(Workspace() + "\\Kvinta.ini") ? "restore after copy" : "restore";
  };
  CollectionRun run(tc_->ctx(), collectors_, &view);

  ASSERT_EQ(run.Start(), RunOutcome::kFinished);
  EXPECT_FALSE(tc_->log.debug_mode());
  EXPECT_THAT(view.steps, ElementsAre("enter", "debug off", "leave", "enable", "refresh, running 0",
                                      "restore after copy", "autosave"));
}

TEST_F(CollectionRunTest, UnwritableResultEndsTheRunWithAnError) {
  // A folder where the run summary file should go: the save fails.
  ASSERT_TRUE(files().CreateDirectory(Workspace() + "\\Kvinta!.txt").ok());
  EXPECT_EQ(run_->Start(), RunOutcome::kFailed);
  ASSERT_EQ(tc_->ui.errors.size(), 1u);
  EXPECT_THAT(tc_->ui.errors[0], HasSubstr("Kvinta!: "));
  EXPECT_TRUE(tc_->run.running());
  EXPECT_EQ(tc_->run.cursor(), 72);
}

}  // namespace
}  // namespace kv
