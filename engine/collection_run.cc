#include "engine/collection_run.h"

#include <exception>

#include "engine/slots.h"
#include "engine/version.h"
#include "platform/error.h"

namespace kv {
namespace {

// The options both fixed variants tick.
constexpr Option kVariantOptions[] = {
    Option::kSisInf,  Option::kCod,      Option::kZelvantShared, Option::kLogs,
    Option::kMd5,     Option::kBrakwell, Option::kBrakwellKb,    Option::kVelmar,
    Option::kPelgrin, Option::kMr,       Option::kOstrand,       Option::kTabulor,
    Option::kMiS,     Option::kVevAzuv,  Option::kVeruDize,      Option::kTarnelQuill,
    Option::kPgsOrd,  Option::kQuandor,
};

constexpr char kStars[] = "*********************";
constexpr char kStopLabel[] = "СТОП";
constexpr char kLegend[] =
    "\rСокращения:\r"
    "     \"--->\" - информация или файл скопированы во временный каталог утилиты с указанным "
    "именем\r"
    "     \"[-]\" - файл или продукт не найден\r"
    "     \"[X]\" - по продукту настройка не активна, данные не собраны.";

// A run's own section line: 21 asterisks, the text, 21 asterisks.
std::string Framed(const std::string& text) {
  return std::string(kStars) + " " + text + " " + kStars;
}

// The hook of a run's inventories: the context's own, then the collector
// set's; either may be empty.
FileListedHook ListedFileHooks(FileListedHook first, FileListedHook second) {
  if (!first) return second;
  if (!second) return first;
  return [first = std::move(first), second = std::move(second)](
             ListingContext& ctx, const std::string& name, const std::string& folder) {
    first(ctx, name, folder);
    second(ctx, name, folder);
  };
}

}  // namespace

// The user interface the collectors of a run see: the window's own, whose
// pump point is also where the run acts on a Stop request.
class CollectionRun::PumpingUi : public UserInterface {
 public:
  PumpingUi(UserInterface& inner, CollectionRun& run) : inner_(inner), run_(run) {}
  void ShowError(const std::string& message, const std::string& caption) override {
    inner_.ShowError(message, caption);
  }
  void ShowMessage(const std::string& message) override { inner_.ShowMessage(message); }
  bool Confirm(const std::string& question) override { return inner_.Confirm(question); }
  void ProcessMessages() override {
    inner_.ProcessMessages();
    run_.PollStop();
  }

 private:
  UserInterface& inner_;
  CollectionRun& run_;
};

const char* VariantSummaryName(CollectionVariant variant) {
  switch (variant) {
    case CollectionVariant::kBySettings:
      return "По настройкам";
    case CollectionVariant::kSystemAndProducts:
      return "Основной";
    case CollectionVariant::kWithLibraries:
      return "Полный";
  }
  return "";
}

void ApplyVariantSelection(Settings& settings, bool with_libraries) {
  for (Option option : kVariantOptions) settings.Set(option, true);
  settings.Set(Option::kLibs, with_libraries);
}

CollectionRun::CollectionRun(CollectContext& ctx, const CollectorSet& collectors, RunView* view)
    : ctx_(ctx), collectors_(collectors), view_(view != nullptr ? *view : no_view_) {}

RunOutcome CollectionRun::Start() {
  type_suffix_ = ctx_.settings.Get(Option::kZelvantSharedCod) ? "" : "(+)";
  if (variant_ != CollectionVariant::kBySettings) {
    ApplyVariantSelection(ctx_.settings, variant_ == CollectionVariant::kWithLibraries);
  }
  variant_name_ = VariantSummaryName(variant_);
  view_.EnterRunningLayout();
  ctx_.run.SetRunning(true);

  PumpingUi ui(ctx_.ui, *this);
  CollectContext run_ctx{ctx_.platform,
                         ctx_.settings,
                         ctx_.log,
                         ctx_.summary,
                         ctx_.copy_buffer,
                         ctx_.scratch_buffer,
                         ctx_.run,
                         ui,
                         ListedFileHooks(ctx_.file_listed, collectors_.file_listed())};
  run_ctx.waits = ctx_.waits;
  // A stage runs only while the run is running and the cursor names it, so
  // a stopped run walks none and a fresh one walks all.
  auto matches = [&](int cursor) {
    PollStop();
    return ctx_.run.running() && ctx_.run.cursor() == cursor;
  };
  RunOutcome outcome = RunOutcome::kFailed;
  try {
    if (matches(kStartStageCursor)) RunStartStage();
    if (matches(kSystemStageCursor)) RunSystemStage(run_ctx);
    for (const ProductStage& stage : ProductStages()) {
      if (matches(stage.cursor)) RunProductStage(run_ctx, stage);
    }
    if (matches(kEndStageCursor)) RunEndStage();
    if (ctx_.run.cursor() == kFinishedCursor) {
      const bool stopped = ctx_.run.stopped();
      Finish();
      outcome = stopped ? RunOutcome::kStopped : RunOutcome::kFinished;
    }
  } catch (const std::exception& e) {
    // The general error handler: the message is shown and the command ends
    // here, the run left as it was.
    ctx_.ui.ShowError(e.what(), kApplicationTitle);
  }
  // A request that came after the last point where it could act is void.
  (void)ctx_.run.TakeStopRequest();
  return outcome;
}

void CollectionRun::PollStop() {
  view_.PumpPoint();
  if (!ctx_.run.stop_requested() || !ctx_.run.running()) return;
  if (ctx_.run.TakeStopRequest()) Stop();
}

void CollectionRun::Stop() {
  view_.LeaveRunningLayout();
  view_.RestoreCommands();
  ctx_.run.SetCursor(kFinishedCursor);
  const LocalDateTime now = Now();
  stop_status_ = "СТОП " + DateText(now) + " - " + TimeText(now);
  const std::string line = Framed(stop_status_);
  ctx_.log.LogSection(line);
  ctx_.summary.AddSummaryLine(line);
  ctx_.summary.AddSummaryLine(" ");
  const std::string path = ctx_.WorkspaceFile("Kvinta!.txt");
  const Status saved = ctx_.summary.Save(ctx_.platform.files, ctx_.platform.codepages, path);
  ctx_.run.SetLabel(kStopLabel);
  // Status bar panel 2 tells of the stop rather than of the collector that
  // was running.
  ctx_.run.SetStatusText(stop_status_);
  ctx_.run.SetStopped(true);
  ctx_.run.SetRunning(false);
  // Stop may act inside a collector's file walk, so a failed save is shown
  // rather than raised: the steps above must all happen.
  if (!saved.ok()) ctx_.ui.ShowError(saved.message(), kApplicationTitle);
}

void CollectionRun::RunStartStage() {
  Platform& p = ctx_.platform;
  const std::string workspace = ctx_.Workspace();
  if (p.files.FileExists(workspace)) (void)p.files.DeleteFile(workspace);
  // The settings copy marks a finished earlier result.
  if (p.files.FileExists(workspace + "\\Kvinta.ini")) {
    DeleteDirectoryTree(p.files, workspace);
    ctx_.log.Clear();
    p.processes.Sleep(ctx_.waits.after_earlier_result);
  }
  PrepareSlotDirectory(p, ctx_.log, kWorkspaceSlot);
  ctx_.run.SetCursor(kStartStageCursor);

  const LocalDateTime now = Now();
  const std::string when = DateText(now) + " - " + TimeText(now);
  ctx_.log.LogSection(Framed("Начало сбора информации " + when));
  ctx_.log.LogLine(std::string("Kvinta! V") + kVersionText + " [" + p.system.ProgramPath() + "]");
  ctx_.summary.AddSummaryLine(std::string(kStars) + " Начало сбора информации " + when +
                              " | Тип: \"" + variant_name_ + " " + type_suffix_ + "\"  " + kStars);
  started_ = Now();
  last_timed_ = started_;
  AdvanceCursor();
}

void CollectionRun::RunSystemStage(CollectContext& run_ctx) {
  ctx_.log.LogSection(Framed("Системная информация:"));
  // A Stop pressed during the stage ends it only after its last step: the
  // steps after the one that was running still run (or write their "[X]"
  // lines); only their timing lines are left out.
  for (const SystemStep& step : SystemSteps()) {
    if (!ctx_.settings.Get(step.gate)) {
      ctx_.log.LogLine(std::string("[X] Не могу собрать \"") + step.off_name +
                       "\", не активна настройка");
      continue;
    }
    ctx_.run.SetLabel(step.name);
    ctx_.run.SetStatusText(step.name);
    for (CollectorId id : step.collectors) collectors_.Run(id, run_ctx);
    PollStop();
    if (step.timed_after_stop || !ctx_.run.stopped()) {
      AddTimingLine(step.name);
    } else {
      last_timed_ = Now();
    }
  }
  // The installation logs check their own option.
  collectors_.Run(CollectorId::kInstallLogs, run_ctx);
  PollStop();
  AdvanceCursor();
}

void CollectionRun::RunProductStage(CollectContext& run_ctx, const ProductStage& stage) {
  if (stage.gate && !ctx_.settings.Get(*stage.gate)) {
    ctx_.log.LogLine(std::string("[X] ") + stage.summary_name);
    AdvanceCursor();
    return;
  }
  if (stage.section != nullptr && !stage.section_after_label) ctx_.log.LogSection(stage.section);
  ctx_.run.SetLabel(stage.label);
  ctx_.run.SetStatusText(stage.label);
  if (stage.section != nullptr && stage.section_after_label) ctx_.log.LogSection(stage.section);
  collectors_.Run(stage.collector, run_ctx);
  PollStop();
  if (!ctx_.run.stopped()) {
    AddTimingLine(stage.summary_name);
  } else {
    last_timed_ = Now();
  }
  AdvanceCursor();
}

void CollectionRun::RunEndStage() {
  Platform& p = ctx_.platform;
  ctx_.log.SetColor(LogColor::kGreen);
  ctx_.log.LogLine(kLegend);

  const LocalDateTime now = Now();
  const std::string date = DateText(now);
  const std::string time = TimeText(now);
  ctx_.log.LogSection(Framed("Сбор информации завершен " + date + " - " + time));
  ctx_.log.LogLine("  ");
  ctx_.run.SetStatusText("Сбор информации завершен " + date + " - " + time);
  ctx_.summary.AddSummaryLine(std::string(kStars) + " Сбор информации завершен " + date + " - " +
                              time + " |  Выполнен за: (" + time + " - " + TimeText(started_) +
                              ") = " + FormatDuration(started_, now, p.system.LongTimeFormat()) +
                              " " + kStars);
  ctx_.summary.AddSummaryLine(" ");
  ctx_.run.SetLabel(" ");

  const std::string txt = ctx_.WorkspaceFile("Kvinta!.txt");
  if (Status s = ctx_.summary.Save(p.files, p.codepages, txt); !s.ok()) {
    throw Error(error_kind::kFileCreate, s);
  }
  if (Status s = ctx_.log.SaveRtf(ctx_.log.WorkspaceRtfPath()); !s.ok()) {
    throw Error(error_kind::kFileCreate, s);
  }
  ctx_.run.SetCursor(kFinishedCursor);
}

void CollectionRun::Finish() {
  if (ctx_.log.debug_mode()) {
    ctx_.log.SetDebugMode(false);
    view_.LeaveDebugMode();
  }
  view_.LeaveRunningLayout();
  view_.EnableResultCommands();
  ctx_.run.SetRunning(false);
  ctx_.run.SetCursor(0);
  view_.RefreshCatalogue();
  SettingsFile(ctx_.platform, ctx_.log).WriteSettings(ctx_.settings, kWorkspaceSlot);
  view_.RestoreCommands();
  // A stopped run's result is incomplete and not packed. The flag, not the
  // label, tells: the label goes on changing after Stop (the activity
  // markers of later file walks, the labels of the system stage's steps).
  const bool stopped = ctx_.run.stopped();
  // The interrupted collector's file walks went on adding activity dots to
  // panel 2 after Stop; the stop's own text is what stays.
  if (stopped) ctx_.run.SetStatusText(stop_status_);
  ctx_.run.SetStopped(false);
  if (ctx_.settings.Get(Option::kAutoSave) && !stopped) view_.Autosave();
}

void CollectionRun::AdvanceCursor() {
  // After a Stop the cursor stays at 100 so the finish runs.
  if (ctx_.run.running()) ctx_.run.SetCursor(ctx_.run.cursor() + kCursorStep);
}

void CollectionRun::AddTimingLine(const std::string& name) {
  const LocalDateTime now = Now();
  ctx_.summary.AddSummaryLine(
      name + " - " + FormatDuration(last_timed_, now, ctx_.platform.system.LongTimeFormat()));
  last_timed_ = now;
}

LocalDateTime CollectionRun::Now() { return ctx_.platform.system.Now(); }

std::string CollectionRun::DateText(const LocalDateTime& t) {
  return FormatDate(t, ctx_.platform.system.ShortDateFormat());
}

std::string CollectionRun::TimeText(const LocalDateTime& t) {
  return FormatTime(t, ctx_.platform.system.LongTimeFormat());
}

}  // namespace kv
