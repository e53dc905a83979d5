/*
 * Resolves the --db text to a location and opens the archive there; OpenArchive gets the full
 * location, while the error message gets only the form from ShownLocation.
 */
#include "cli/archive_location.h"

#include "archive/archive_location.h"
#include "platform/console.h"

namespace kv::cli {

std::string ArchiveLocation(const std::string& db) {
  // The environment as the system holds it: a user folder's name may hold
  // letters the ANSI code page has not.
  return !db.empty() ? db : DefaultArchiveLocation(EnvironmentVariable);
}

std::string ShownLocation(const std::string& location) {
  const size_t scheme = location.find("://");
  const size_t at = location.find('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return location;
  // The search starts past the three characters of "://", or the scheme's own colon would be taken
  // for the one before a password.
  const size_t colon = location.find(':', scheme + 3);
  // A colon after the '@' belongs to the host part, as before a port, so there is no password to
  // mask.
  if (colon == std::string::npos || colon > at) return location;
  return location.substr(0, colon + 1) + "***" + location.substr(at);
}

bool OpenArchiveOrReport(const std::string& db, Text& text, std::ostream& err,
                         std::unique_ptr<ArchiveStore>* store) {
  const std::string location = ArchiveLocation(db);
  const Status opened = OpenArchive(location, text, store);
  if (!opened.ok()) {
    err << "kvinta-cli: cannot open the archive " << ShownLocation(location) << ": "
        << opened.message() << '\n';
    return false;
  }
  return true;
}

}  // namespace kv::cli
