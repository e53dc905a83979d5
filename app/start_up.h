// Start-up and end of the program, the steps that need no window: the slots
// deleted and prepared again, the settings read in their two steps, the run
// cursor reset, the window title and the administrator check; at the end
// the settings written and both slots deleted. A window adds its own steps
// (geometry, hot key, wizard) around these.

#ifndef KVINTA_APP_START_UP_H_
#define KVINTA_APP_START_UP_H_

#include <string>

#include "engine/collect_context.h"
#include "engine/version.h"

namespace kv {

// The warning shown when the user lacks administrator rights.
extern const char kNoAdministratorMessage[];
// Appended to the window title without administrator rights.
extern const char kNoAdministratorTitleSuffix[];
// Written to the event log without administrator rights.
extern const char kNoAdministratorLogLine[];

struct StartUpResult {
  // "Информация о системе V " + version, with the rights suffix when needed.
  std::string window_title;
  bool administrator = false;
};

// Window creation without a window: deletes both slots, logs the request to
// close the vendor's programs and prepares both slots again; reads the
// window settings (position, WordWrap, BlendValue) from Kvinta.ini; sets
// the run cursor to 0; builds the window title; checks administrator
// rights, and without them shows the warning through ShowMessage, extends
// the title and logs the warning line. other_copy_running (found before
// anything is deleted) keeps both slots as they are: they hold the other
// copy's results.
StartUpResult StartUp(CollectContext& ctx, bool other_copy_running = false);

// The first activation without a window: reads every other key of
// Kvinta.ini into the settings.
void FirstActivation(CollectContext& ctx);

// The end of the program: writes Kvinta.ini from the settings, then deletes
// the workspace and slot 2. Raises kv::Error ("Unable to write to " +
// path) when the settings cannot be written; the slots are then left alone.
// other_copy_running leaves the slots to the copy that owns them.
void EndProgram(CollectContext& ctx, bool other_copy_running = false);

}  // namespace kv

#endif  // KVINTA_APP_START_UP_H_
