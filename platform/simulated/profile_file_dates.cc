/*
 * Builds a table of file times from the FileDates section and answers which time a host path
 * bears. FromIni turns each entry's text into a local time, shifts it to UTC, finds the host path
 * its key names on disk and stores the pair as a rule. The rules are then sorted longest path
 * first, and DateOf relies on that order: it takes the first rule that holds the path and falls
 * back to the default. The finished table is handed out as const, so lookups share it unchanged.
 */
#include "platform/simulated/profile_file_dates.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/simulated/machine_ini.h"
#include "platform/simulated/path_map.h"

namespace kv {
namespace {

// A FILETIME tick is 100 ns.
constexpr int64_t kTicksPerSecond = 10000000;
// Ticks from 1601, where FILETIME starts, to 1970: 116444736000000000. It shifts times between the
// two epochs.
const int64_t kUnixEpochTicks = BrokenDownToFileTime(LocalDateTime{1970, 1, 1}).ticks;

// Reads exactly `digits` decimal digits at text[*at].
bool Digits(std::string_view text, size_t* at, size_t digits, int* value) {
  // On failure *at and *value keep their old contents, since both are written after the last digit
  // has passed.
  if (*at + digits > text.size()) return false;
  int v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[*at + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  *at += digits;
  *value = v;
  return true;
}

bool Char(std::string_view text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

// The machine's local time as UTC: a fixed offset, or the host's zone
// (with its daylight saving) when the machine has none.
FileTime LocalToUtc(const LocalDateTime& local, std::optional<int> offset_minutes) {
  // Local time is UTC plus the offset, so the offset is taken away: with 180 minutes, 09:00 local
  // becomes 06:00 UTC.
  if (offset_minutes) {
    return FileTime{BrokenDownToFileTime(local).ticks - *offset_minutes * 60 * kTicksPerSecond};
  }
  tm t = {};
  // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  // A negative value lets mktime decide whether daylight saving holds on that date; 0 would claim
  // standard time for summer dates too.
  t.tm_isdst = -1;
  return FileTime{static_cast<int64_t>(mktime(&t)) * kTicksPerSecond + kUnixEpochTicks};
}

// The host path of a profile-relative path, each name matched without
// regard to case (the exact spelling first); false when a name is missing.
bool ResolveInProfile(const std::string& profile_dir, std::string_view relative,
                      std::string* host) {
  std::string path = profile_dir;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string name(relative.substr(start, end - start));
    start = end + 1;
    // Leading, doubled and trailing separators give empty names, which add nothing to the path.
    if (name.empty()) continue;
    struct stat st;
    std::string found;
    // "." and ".." skip the direct lookup, and the folder scan skips them too, so a key that uses
    // either one fails.
    if (name != "." && name != ".." && ::stat((path + "/" + name).c_str(), &st) == 0) {
      found = name;
    } else if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // Of several entries that differ in case alone, the smallest by byte value wins, so the
        // answer doesn't hang on readdir's order: for "readme", "README" beats "Readme".
        if (SameNameNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
      }
      ::closedir(dir);
    }
    if (found.empty()) return false;
    path += "/" + found;
  }
  *host = path;
  // A key without a single name, such as "/", would stand for the profile folder itself and is
  // refused.
  return path != profile_dir;
}

}  // namespace

bool ParseProfileDate(std::string_view text, LocalDateTime* local) {
  LocalDateTime t;
  size_t at = 0;
  if (!Digits(text, &at, 2, &t.day) || !Char(text, &at, '.') || !Digits(text, &at, 2, &t.month) ||
      !Char(text, &at, '.') || !Digits(text, &at, 4, &t.year)) {
    return false;
  }
  t.hour = t.minute = t.second = 0;
  if (at < text.size()) {
    if (!Char(text, &at, ' ') || !Digits(text, &at, 2, &t.hour) || !Char(text, &at, ':') ||
        !Digits(text, &at, 2, &t.minute) || !Char(text, &at, ':') ||
        !Digits(text, &at, 2, &t.second) || at != text.size()) {
      return false;
    }
  }
  // The day has no upper limit here; the round trip below finds days the month lacks.
  if (t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 ||
      t.second > 59) {
    return false;
  }
  // 31.02 and the like come back as another day.
  if (!(FileTimeToBrokenDown(BrokenDownToFileTime(t)) == t)) return false;
  *local = t;
  return true;
}

timespec FileTimeToHostTime(FileTime time) {
  const int64_t ticks = time.ticks - kUnixEpochTicks;
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 gives 0
  // s and rest -1, which becomes -1 s and 999999900 ns.
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  timespec t;
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>(rest * 100);
  return t;
}

Status ProfileFileDates::FromIni(const IniDocument& ini, const std::string& ini_path,
                                 const std::string& profile_dir,
                                 std::optional<int> utc_offset_minutes,
                                 std::shared_ptr<const ProfileFileDates>* dates) {
  dates->reset();
  auto result = std::make_shared<ProfileFileDates>();
  result->profile_dir_ = NormalizeHostPath(profile_dir);
  constexpr const char* kSection = "FileDates";
  for (const auto& [key, value] : ini.Entries(kSection)) {
    const std::string where = IniPlace(ini, ini_path, kSection, key) + ": [FileDates] " + key;
    LocalDateTime local;
    if (!ParseProfileDate(value, &local)) {
      return Status::InvalidArgument(where + " = " + value + " is not a date dd.mm.yyyy hh:mm:ss");
    }
    const FileTime time = LocalToUtc(local, utc_offset_minutes);
    // Tested before any path lookup, so the bare word means the fallback even if the profile holds
    // an entry of that name.
    if (SameNameNoCase(key, "Default")) {
      result->default_ = time;
      continue;
    }
    std::string host;
    if (!ResolveInProfile(result->profile_dir_, key, &host)) {
      return Status::InvalidArgument(where + ": no such file or folder in the profile");
    }
    result->rules_.push_back({host, time});
  }
  if (!result->default_ && result->rules_.empty()) return Status::OK();
  // Two rules that hold the same path lie one inside the other, so the longer is the more
  // specific. The stable sort leaves equal lengths in entry order: if two keys resolve to one
  // path, the first counts.
  std::stable_sort(result->rules_.begin(), result->rules_.end(),
                   [](const Rule& a, const Rule& b) { return a.host.size() > b.host.size(); });
  *dates = std::move(result);
  return Status::OK();
}

bool ProfileFileDates::Covers(std::string_view host_path) const {
  return HostPathWithin(host_path, profile_dir_);
}

bool ProfileFileDates::DateOf(std::string_view host_path, FileTime* time) const {
  if (!Covers(host_path)) return false;
  for (const Rule& rule : rules_) {
    if (HostPathWithin(host_path, rule.host)) {
      *time = rule.time;
      return true;
    }
  }
  if (!default_) return false;
  *time = *default_;
  return true;
}

}  // namespace kv
