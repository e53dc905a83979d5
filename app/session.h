// What a front end that works on the machine's slots keeps for the program's
// lifetime: the machine and one collection context over it (settings, event
// log, run summary, buffers, run state and the front end's user interface).
// kvinta-cli opens one per subcommand. The window holds the same pieces in
// its own state (window/main_window.cc), since it runs the collection on a
// worker thread and shows the run as it goes.

#ifndef KVINTA_APP_SESSION_H_
#define KVINTA_APP_SESSION_H_

#include <memory>
#include <ostream>

#include "engine/collect_context.h"
#include "engine/user_interface.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace kv {

class Session {
 public:
  Session(std::unique_ptr<Machine> machine, std::unique_ptr<UserInterface> ui);

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform() { return machine_->platform(); }
  CollectContext& ctx() { return ctx_; }
  EventLog& log() { return log_; }
  RunSummary& summary() { return summary_; }
  RunState& run() { return run_; }
  Settings& settings() { return settings_; }
  UserInterface& ui() { return *ui_; }

  // Prints the event-log lines added since the last call, one per line.
  void PrintNewLogLines(std::ostream& out);

 private:
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<UserInterface> ui_;
  Settings settings_;
  EventLog log_;
  RunSummary summary_;
  TextList copy_buffer_;
  TextList scratch_buffer_;
  RunState run_;
  CollectContext ctx_;
  size_t printed_ = 0;
};

}  // namespace kv

#endif  // KVINTA_APP_SESSION_H_
