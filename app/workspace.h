// The results workspace as the program start and the window use it: both
// slots reset at start-up, the administrator check and the non-window steps
// of "Очистить результаты". The slot folders themselves are in
// engine/slots.h.

#ifndef KVINTA_APP_WORKSPACE_H_
#define KVINTA_APP_WORKSPACE_H_

#include <string>

#include "engine/collect_context.h"
#include "engine/slots.h"
#include "log/event_log.h"
#include "platform/platform.h"

namespace kv {

// True when the current user's token holds the Administrators group.
bool IsUserAdministrator(System& system);

// The slot steps of start-up: both slots deleted (whatever an earlier copy
// of the program left there), the request to close the vendor's programs
// logged, both slots prepared again. keep_slots leaves what the slots hold
// (another running copy of the program owns them) and only prepares them.
void ResetSlotsAtStartUp(Platform& platform, EventLog& log, bool keep_slots = false);

// What a front end shows in the middle of "Очистить результаты". Each does
// nothing unless overridden.
class ClearResultsView {
 public:
  virtual ~ClearResultsView() = default;
  // After the slots are prepared again: disable the result commands, hide
  // the comparison pane and the left pane's caption.
  virtual void ResetAfterClear() {}
  // After the three one-second pauses: show the catalogue again.
  virtual void RefreshCatalogue() {}
};

// "Очистить результаты": asks "Удалить результаты сканирования?" and, on
// OK, empties the event log and the copy buffer, deletes and prepares both
// slots, and records "Удалены результаты - [" time "]" in the log, the run
// summary (followed by a line holding one space) and the status text.
// Returns false when the user cancelled (nothing changed).
bool ClearResults(CollectContext& context, ClearResultsView& view);

}  // namespace kv

#endif  // KVINTA_APP_WORKSPACE_H_
