// What every collector works with: the platform, the settings, the event log
// and run summary, the copy and scratch buffers, the run state (label,
// status text, running flag), the user interface and the fixed pauses. It is the listing
// context of the file inventories too, whose pump points it answers from the
// run state and the user interface.

#ifndef KVINTA_ENGINE_COLLECT_CONTEXT_H_
#define KVINTA_ENGINE_COLLECT_CONTEXT_H_

#include <string>

#include "engine/fixed_waits.h"
#include "engine/run_state.h"
#include "engine/user_interface.h"
#include "formats/listing_context.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace kv {

class CollectContext final : public ListingContext {
 public:
  CollectContext(Platform& platform, Settings& settings, EventLog& log, RunSummary& summary,
                 TextList& copy_buffer, TextList& scratch_buffer, RunState& run, UserInterface& ui,
                 FileListedHook file_listed)
      : ListingContext(platform, settings, log, copy_buffer, std::move(file_listed)),
        summary(summary),
        scratch_buffer(scratch_buffer),
        run(run),
        ui(ui) {}
  CollectContext(const CollectContext&) = default;
  ~CollectContext() = default;

  // Grows or trims the activity dots on the run's label and status text.
  void ShowActivity() override;
  void ProcessMessages() override { ui.ProcessMessages(); }
  // The running flag is cleared.
  bool Stopped() const override { return !run.running(); }
  void ShowError(const std::string& message, const std::string& caption) override {
    ui.ShowError(message, caption);
  }

  RunSummary& summary;
  TextList& scratch_buffer;
  RunState& run;
  UserInterface& ui;
  // The program's fixed pauses; a copy of the context waits the same ones.
  FixedWaits waits;
};

}  // namespace kv

#endif  // KVINTA_ENGINE_COLLECT_CONTEXT_H_
