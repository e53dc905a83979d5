// The dates the files of a machine profile bear on the machine.
//
// A profile is kept in version control, which keeps no file times: every
// checkout dates every file anew, so two runs of the same machine would list
// different dates. [FileDates] of machine.ini gives the profile's files
// their dates instead:
//
//   [FileDates]
//   Default = 01.12.2026 09:00:00                 ; every file and folder
//   drives/C/Zelvant/COD = 10.12.2026 14:20:00    ; this folder, all under it
//   temp/PrintIT.log = 15.12.2026 08:03:12        ; one file
//
// A path key is relative to the profile folder ('/' or '\', names in any
// case) and must name a file or folder of it; the longest key that holds a
// file gives its date, Default the rest. A date is "dd.mm.yyyy hh:mm:ss" or
// "dd.mm.yyyy" in the machine's local time. Without the section the host's
// times stand.
//
// The host files are not touched (a profile may lie in a read-only tree);
// the files port reports these dates for the profile's files, and copies of
// them (the temporary folder's seed, CopyFile) take them as their time.

#ifndef KVINTA_PLATFORM_SIMULATED_PROFILE_FILE_DATES_H_
#define KVINTA_PLATFORM_SIMULATED_PROFILE_FILE_DATES_H_

#include <time.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/simulated/ini_document.h"
#include "platform/status.h"

namespace kv {

class ProfileFileDates {
 public:
  // Reads [FileDates]; *dates stays null when the section gives no date.
  // utc_offset_minutes is the machine's time zone, the host's when unset.
  // Fails naming the line and key of a malformed date or a path that names
  // nothing in the profile.
  static Status FromIni(const IniDocument& ini, const std::string& ini_path,
                        const std::string& profile_dir, std::optional<int> utc_offset_minutes,
                        std::shared_ptr<const ProfileFileDates>* dates);

  // Whether host_path lies in the profile: a cheap test before asking for
  // the dates of a folder's entries.
  bool Covers(std::string_view host_path) const;
  // The date of a host file or folder of the profile; false (time
  // untouched) outside the profile or where no key covers it.
  bool DateOf(std::string_view host_path, FileTime* time) const;

 private:
  struct Rule {
    std::string host;  // absolute host path
    FileTime time;
  };
  std::string profile_dir_;
  std::optional<FileTime> default_;
  std::vector<Rule> rules_;  // longest path first
};

// "dd.mm.yyyy hh:mm:ss" or "dd.mm.yyyy" as a local time; false when
// malformed or not a real date.
bool ParseProfileDate(std::string_view text, LocalDateTime* local);

// A FILETIME as host file time (seconds and nanoseconds since 1970).
timespec FileTimeToHostTime(FileTime time);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_PROFILE_FILE_DATES_H_
