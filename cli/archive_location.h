// Where kvinta-cli's archive commands find the archive: --db, else the
// environment variable KV_ARCHIVE, else the user's data folder.

#ifndef KVINTA_CLI_ARCHIVE_LOCATION_H_
#define KVINTA_CLI_ARCHIVE_LOCATION_H_

#include <memory>
#include <ostream>
#include <string>

#include "archive/archive_store.h"
#include "platform/platform.h"

namespace kv::cli {

// db if not empty; else KV_ARCHIVE; else %LOCALAPPDATA%\Kvinta\archive.sqlite
// where that variable is set (Windows), $XDG_DATA_HOME/kvinta/archive.sqlite
// or ~/.local/share/kvinta/archive.sqlite.
std::string ArchiveLocation(const std::string& db);

// The location as it may be shown: a server URL's password is replaced by
// "***".
std::string ShownLocation(const std::string& location);

// Opens the archive; on failure prints "kvinta-cli: " and the reason on err.
bool OpenArchiveOrReport(const std::string& db, Text& text, std::ostream& err,
                         std::unique_ptr<ArchiveStore>* store);

}  // namespace kv::cli

#endif  // KVINTA_CLI_ARCHIVE_LOCATION_H_
