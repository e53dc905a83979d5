// The staged collection run: the Start command walks the stages (start,
// system information, the product stages, the end), each gated by its
// option, and leaves a complete result in the workspace; the finish writes
// the settings copy and autosaves; Stop ends a run early. The run keeps its
// state (cursor, running flag, label, status text) in the context's
// RunState, so a window or the CLI observes it; what a window shows at the
// run's steps it learns through a RunView.
//
// Threads: Start and Stop run on the caller's thread (a window may run Start
// on a worker thread). RequestStop may be called from any thread or from a
// signal handler; Start acts on the request at the pump points of the file
// walks (UserInterface::ProcessMessages) and between collectors.

#ifndef KVINTA_ENGINE_COLLECTION_RUN_H_
#define KVINTA_ENGINE_COLLECTION_RUN_H_

#include <string>

#include "engine/collect_context.h"
#include "engine/run_stages.h"
#include "platform/date_time.h"
#include "settings/settings.h"

namespace kv {

// The collection variants of the Start button.
enum class CollectionVariant {
  kBySettings,         // the options of the settings decide
  kSystemAndProducts,  // every system and product option, without the CAD libraries
  kWithLibraries,      // the same with the CAD libraries
};

// The variant's name in the run summary: "По настройкам", "Основной", "Полный".
const char* VariantSummaryName(CollectionVariant variant);

// Ticks the system options (system information, COD, Zelvant Shared, the
// installation logs, MD5) and every product option, and sets the CAD
// libraries option to with_libraries. Leaves "Выбрать все ПО", the
// important-files option, COM+, NetStat, MS Office, MSinfo32, autosave and
// the table and comparison settings alone.
void ApplyVariantSelection(Settings& settings, bool with_libraries);

// What a front end shows at the run's steps. The run calls these on its own
// thread (a window's worker); each does nothing unless overridden.
class RunView {
 public:
  virtual ~RunView() = default;
  // Start: remember the events pane's height, let it fill the window, hide
  // the result region, show the progress region, show Stop instead of
  // Start, disable the settings command, open the events pane, empty the
  // left pane's caption.
  virtual void EnterRunningLayout() {}
  // Finish and Stop: the events pane back at its height, the result region
  // shown, the progress region hidden.
  virtual void LeaveRunningLayout() {}
  // Finish: enable "Сохранить информацию..." and "Загрузить информацию для
  // сравнения (2)".
  virtual void EnableResultCommands() {}
  // Finish: show the catalogue again from the new result.
  virtual void RefreshCatalogue() {}
  // Finish and Stop: show Start, hide Stop, enable the settings command.
  virtual void RestoreCommands() {}
  // Finish in debug mode: the run summary back in view ("Показать лог").
  virtual void LeaveDebugMode() {}
  // Finish of a run that was not stopped, with autosave on: "Сохранить
  // информацию..." is due once the run has returned.
  virtual void Autosave() {}
  // Every check point of the run (each entry of a file walk, and between
  // collectors), on the run's thread: a front end may look at the buffers
  // the collectors fill.
  virtual void PumpPoint() {}
};

// How a Start command ended.
enum class RunOutcome {
  kFinished,  // the finish ran after the end stage
  kStopped,   // the finish ran after Stop; no autosave
  kFailed,    // a collector raised an error, shown through ShowError; the
              // run stays in its running state until Stop
};

class CollectionRun {
 public:
  // ctx, collectors and view must outlive the run; view may be null.
  CollectionRun(CollectContext& ctx, const CollectorSet& collectors, RunView* view = nullptr);

  // The variant the next Start runs.
  void SelectVariant(CollectionVariant variant) { variant_ = variant; }
  CollectionVariant variant() const { return variant_; }

  // The Start command: applies the variant, sets the running flag, walks the
  // stages that match the cursor and, when the cursor is 100, finishes. A
  // collector's error is shown with ShowError (caption "Kvinta!") and ends
  // the command with kFailed, leaving the cursor and running flag as they
  // were. REQUIRES: no other Start is executing.
  RunOutcome Start();

  // Asks the executing Start to stop. Thread-safe and async-signal-safe.
  void RequestStop() { ctx_.run.RequestStop(); }

  // The Stop command's steps, on the calling thread: cursor 100, the "СТОП"
  // section and summary lines, Kvinta!.txt saved (Kvinta!.rtf is not),
  // label "СТОП", running flag cleared. For a window whose run ended with an
  // error; REQUIRES: no Start is executing (use RequestStop then).
  void Stop();

 private:
  class PumpingUi;

  // Acts on a pending Stop request while the run is running.
  void PollStop();
  void RunStartStage();
  void RunSystemStage(CollectContext& run_ctx);
  void RunProductStage(CollectContext& run_ctx, const ProductStage& stage);
  void RunEndStage();
  void Finish();
  void AdvanceCursor();
  // name + " - " + the time since the last collector; t := now.
  void AddTimingLine(const std::string& name);

  LocalDateTime Now();
  std::string DateText(const LocalDateTime& t);
  std::string TimeText(const LocalDateTime& t);

  CollectContext& ctx_;
  const CollectorSet& collectors_;
  RunView no_view_;
  RunView& view_;
  CollectionVariant variant_ = CollectionVariant::kBySettings;
  std::string variant_name_;
  std::string type_suffix_;
  std::string stop_status_;   // "СТОП " date " - " time, for panel 2
  LocalDateTime started_;     // t0
  LocalDateTime last_timed_;  // t
};

}  // namespace kv

#endif  // KVINTA_ENGINE_COLLECTION_RUN_H_
