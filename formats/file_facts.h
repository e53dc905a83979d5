// File facts shared by the file inventories and other collectors' file lines:
// a file's size (read through an exclusive open), its last-write date with
// DOS two-second resolution and its version-resource text.

#ifndef KVINTA_FORMATS_FILE_FACTS_H_
#define KVINTA_FORMATS_FILE_FACTS_H_

#include <cstdint>
#include <string>

#include "platform/date_time.h"
#include "platform/platform.h"

namespace kv {

// Opens path for reading with share mode 0 and returns its size in bytes;
// -1 when the open fails (missing, locked, held open by another process, no
// access), so a file in use lists "-1". The full 64-bit size is returned:
// files of 2 GiB and more keep their real size.
int64_t FileSizeOf(Platform& platform, const std::string& path);

// The file's last-write time in the machine's local time, rounded down to
// the DOS date/time resolution (even seconds); kDateTimeEpoch (30.12.1899,
// midnight) when the file cannot be found or its date has no DOS form.
LocalDateTime FileDateOf(Platform& platform, const std::string& path);

// A file time (UTC, as a folder listing gives it) in the machine's local
// time, rounded down to the DOS resolution; kDateTimeEpoch when the date has
// no DOS form. FileDateOf of a file whose listing entry is at hand.
LocalDateTime DosLocalTime(System& system, FileTime utc);

// A date-time as the machine's short date, a space and its long time; the
// time is left out when it is exactly midnight (so the epoch prints as a
// bare date).
std::string DateTimeText(System& system, const LocalDateTime& t);

// DateTimeText of FileDateOf(path).
std::string FileDateText(Platform& platform, const std::string& path);

// The file version of the fixed part of the version resource as
// "major.minor.release.build"; empty when the file has no version resource
// or it cannot be read.
std::string FileVersionText(Platform& platform, const std::string& path);

// A file version as FileVersionText gives it.
std::string VersionText(const FileVersion& version);

}  // namespace kv

#endif  // KVINTA_FORMATS_FILE_FACTS_H_
