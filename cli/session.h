// What a kvinta-cli subcommand that works on the machine's slots needs: the
// machine and one collection context over it (settings, event log, run
// summary, buffers, run state and a console user interface), as the window
// keeps them for the program's lifetime.

#ifndef KVINTA_CLI_SESSION_H_
#define KVINTA_CLI_SESSION_H_

#include <memory>
#include <ostream>
#include <string>

#include "app/settings.h"
#include "cli/console_ui.h"
#include "cli/machine_args.h"
#include "engine/collect_context.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"

namespace kv::cli {

class Session {
 public:
  // Opens the machine args describe; on failure prints the reason on err
  // and returns nullptr.
  static std::unique_ptr<Session> Open(const MachineArgs& args, std::ostream& err);

  Platform& platform() { return machine_->platform(); }
  CollectContext& ctx() { return ctx_; }
  EventLog& log() { return log_; }
  RunSummary& summary() { return summary_; }
  RunState& run() { return run_; }
  Settings& settings() { return settings_; }
  ConsoleUi& ui() { return ui_; }

  // Prints the event-log lines added since the last call, one per line.
  void PrintNewLogLines(std::ostream& out);

 private:
  Session(std::unique_ptr<Machine> machine, std::ostream& err);

  std::unique_ptr<Machine> machine_;
  Settings settings_;
  EventLog log_;
  RunSummary summary_;
  TextList copy_buffer_;
  TextList scratch_buffer_;
  RunState run_;
  ConsoleUi ui_;
  CollectContext ctx_;
  size_t printed_ = 0;
};

// Packs the workspace into host_file (never over an existing file); prints
// the written file's host path on stdout. Returns the exit status.
int PackWorkspace(Session& session, const std::string& host_file);

// Opens host_file into slot 1 or 2, waiting for the expander. Returns the
// exit status: a failure when nothing could be opened (the expander's
// complaint is printed on stderr).
int OpenIntoSlot(Session& session, const std::string& host_file, int slot);

}  // namespace kv::cli

#endif  // KVINTA_CLI_SESSION_H_
