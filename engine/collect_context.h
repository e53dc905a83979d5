// What every collector works with: the platform, the settings, the event log
// and run summary, the copy and scratch buffers, the run state (label,
// status text, running flag) and the user interface.

#ifndef KVINTA_ENGINE_COLLECT_CONTEXT_H_
#define KVINTA_ENGINE_COLLECT_CONTEXT_H_

#include <functional>
#include <string>

#include "app/settings.h"
#include "engine/run_state.h"
#include "engine/user_interface.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"

namespace kv {

struct CollectContext;

// Called for every file a file inventory lists, with the context of the
// listing (name without folder, folder ending in a backslash); the
// standard-parts library's release recognition plugs in here.
using FileListedHook =
    std::function<void(CollectContext& ctx, const std::string& name, const std::string& folder)>;

struct CollectContext {
  Platform& platform;
  Settings& settings;
  EventLog& log;
  RunSummary& summary;
  TextList& copy_buffer;
  TextList& scratch_buffer;
  RunState& run;
  UserInterface& ui;
  FileListedHook file_listed;  // may be empty

  // TempPath + "\KV_Temp": the workspace, as the program builds it.
  std::string Workspace() const { return platform.files.TempPath() + "\\KV_Temp"; }
  // Workspace() + "\" + name.
  std::string WorkspaceFile(const std::string& name) const { return Workspace() + "\\" + name; }
};

}  // namespace kv

#endif  // KVINTA_ENGINE_COLLECT_CONTEXT_H_
