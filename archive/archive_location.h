// Where the archive is when no location is named: the same place for
// kvinta-cli and the window.

#ifndef KVINTA_ARCHIVE_ARCHIVE_LOCATION_H_
#define KVINTA_ARCHIVE_ARCHIVE_LOCATION_H_

#include <functional>
#include <string>

namespace kv {

// The variable a shell names another archive with (a file or a server).
inline constexpr char kArchiveVariable[] = "KV_ARCHIVE";
// The archive under the user's local data folder on Windows (%LOCALAPPDATA%).
inline constexpr char kLocalArchiveFile[] = "\\Kvinta\\archive.sqlite";

// KV_ARCHIVE when set; else %LOCALAPPDATA%\Kvinta\archive.sqlite where that
// variable is set (Windows); else $XDG_DATA_HOME/kvinta/archive.sqlite or
// $HOME/.local/share/kvinta/archive.sqlite. environment(name) is a
// variable's value, empty when unset.
std::string DefaultArchiveLocation(const std::function<std::string(const char*)>& environment);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_ARCHIVE_LOCATION_H_
