// Result files: packing the workspace into a .kv cabinet ("Сохранить
// информацию...") and opening a .kv file into slot 1 or slot 2. The cabinet
// maker and expander run as hidden console commands; the dialogs and what a
// window shows are parameters, so a window and the CLI share these services.

#ifndef KVINTA_RESULTFILE_RESULT_FILE_H_
#define KVINTA_RESULTFILE_RESULT_FILE_H_

#include <functional>
#include <string>
#include <vector>

#include "engine/collect_context.h"

namespace kv {

// How a service waits for its console command.
enum class CommandWait {
  // As the window does: start the command hidden and never wait for its
  // process; poll for the cabinet maker's listing, pause three seconds
  // after starting the expander.
  kFixedWaits,
  // For front ends without a window: run the command and wait until it
  // ends; no fixed pauses.
  kProcessExit,
};

// What a front end shows at the steps of packing and opening. Each does
// nothing unless overridden.
class ResultFileView {
 public:
  virtual ~ResultFileView() = default;
  // Leave debug mode (the run summary comes into view).
  virtual void LeaveDebugMode() {}
  // Enable "Сохранить информацию..." and "Загрузить информацию для
  // сравнения (2)".
  virtual void EnableResultCommands() {}
  // Show the slot-1 caption strip.
  virtual void ShowCaptionStrip() {}
  // Set the caption strip of slot 1 or 2.
  virtual void SetCaption(int slot, const std::string& caption) {
    (void)slot;
    (void)caption;
  }
  // Show the selected catalogue node again from both slots' contents.
  virtual void ReselectCurrentNode() {}
};

// The workspace files that never go into a .kv file.
extern const std::vector<std::string> kNotPackedNames;

// The directive file's name lines for folder: one quoted bare name per
// regular file directly in it, in listing order, the excluded names left
// out (compared exactly). Lets window messages be processed before each
// entry. True when the listing finished; false after an error, which is
// shown in a message box titled "Ошибка"; the lines added so far stay.
bool ListWorkspaceFiles(CollectContext& ctx, const std::string& folder,
                        std::vector<std::string>* lines);

// The name the save dialog proposes: computer name, "_", the short date
// without ".", "_", the long time without ":".
std::string DefaultResultFileName(Platform& platform);

// The console command that extracts every file of the cabinet file into
// folder, writing the expander's listing into folder\Kvinta_ex.txt. Both
// are full Windows paths; empty when file holds a double quote, which would
// end its quoted argument early.
std::string ExpandCommand(const std::string& file, const std::string& folder);

// Empty when the cabinet directory of the result file at path (a full
// Windows path) declares members that fit the settings' limit on one
// member and the free space of folder's drive; otherwise the message that
// refuses to open it, naming the member and its size. Reads only the
// cabinet's header and file entries.
std::string CheckResultUnpacking(Platform& platform, const Settings& settings,
                                 const std::string& path, const std::string& folder);

// "Сохранить информацию...": writes Kvinta.DDF, starts the cabinet maker
// in the workspace, asks choose_path (given the default name; an empty
// answer cancels), waits for the cabinet and copies it to the chosen path,
// never over an existing file. Everything it reports goes to the event
// log, the run summary and the status text. Returns true when the .kv file
// was written.
bool SaveResultFile(CollectContext& ctx,
                    const std::function<std::string(const std::string&)>& choose_path,
                    CommandWait wait, ResultFileView* view = nullptr);

// Opens a result file into a slot: slot_name is "\KV_Temp" or "\KV_Temp2";
// path is the file's full Windows path, or empty to ask choose_path first
// (an empty answer cancels after the slot has been emptied). Empties the
// slot, runs the expander into it (its listing stays as Kvinta_ex.txt), and
// logs the outcome. A file whose declared sizes CheckResultUnpacking
// refuses is not unpacked: the message is shown as an error and logged, and
// the slot stays as it was. Returns false when cancelled or refused.
bool OpenResultFile(CollectContext& ctx, const std::string& slot_name, const std::string& path,
                    const std::function<std::string()>& choose_path, CommandWait wait,
                    ResultFileView* view = nullptr);

}  // namespace kv

#endif  // KVINTA_RESULTFILE_RESULT_FILE_H_
