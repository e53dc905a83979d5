// What a file listing works with: the platform, the settings (the md5
// option), the event log, the copy buffer the rows are assembled in, the
// hook told of every listed file, and the pump points of the run the listing
// belongs to. The run's collection context implements the pump points, so a
// listing reaches the run only through this interface.

#ifndef KVINTA_FORMATS_LISTING_CONTEXT_H_
#define KVINTA_FORMATS_LISTING_CONTEXT_H_

#include <functional>
#include <string>

#include "log/event_log.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace kv {

class ListingContext;

// Called for every file a file inventory lists, with the context of the
// listing (name without folder, folder ending in a backslash); the
// standard-parts library's release recognition plugs in here.
using FileListedHook =
    std::function<void(ListingContext& ctx, const std::string& name, const std::string& folder)>;

class ListingContext {
 public:
  ListingContext(Platform& platform, Settings& settings, EventLog& log, TextList& copy_buffer,
                 FileListedHook file_listed)
      : platform(platform),
        settings(settings),
        log(log),
        copy_buffer(copy_buffer),
        file_listed(std::move(file_listed)) {}
  ListingContext(const ListingContext&) = default;
  ListingContext& operator=(const ListingContext&) = delete;

  // The pump points. Once per folder: shows that the listing is alive.
  virtual void ShowActivity() = 0;
  // Before every entry: lets waiting window messages be processed.
  virtual void ProcessMessages() = 0;
  // After every entry of a recursive listing: true once the run was
  // stopped, which ends the listing.
  virtual bool Stopped() const = 0;
  // An error that ends a folder's listing, shown as a message box.
  virtual void ShowError(const std::string& message, const std::string& caption) = 0;

  // TempPath + "\KV_Temp": the workspace, as the program builds it.
  std::string Workspace() const { return platform.files.TempPath() + "\\KV_Temp"; }
  // Workspace() + "\" + name.
  std::string WorkspaceFile(const std::string& name) const { return Workspace() + "\\" + name; }

  Platform& platform;
  Settings& settings;
  EventLog& log;
  TextList& copy_buffer;
  FileListedHook file_listed;  // may be empty
  // Threads that open, read and digest the listed files while the listing
  // walks on: kAllCores for as many as the machine has cores (at least
  // two), 0 to read every file on the listing's own thread. The rows are
  // the same either way.
  static constexpr int kAllCores = -1;
  int listing_workers = kAllCores;

 protected:
  ~ListingContext() = default;
};

}  // namespace kv

#endif  // KVINTA_FORMATS_LISTING_CONTEXT_H_
