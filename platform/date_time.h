// Date and time values as the Windows API gives them, and their text in the
// system's short date and long time formats (GetDateFormat/GetTimeFormat
// pictures such as "dd.MM.yyyy" and "H:mm:ss").

#ifndef KVINTA_PLATFORM_DATE_TIME_H_
#define KVINTA_PLATFORM_DATE_TIME_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// FILETIME: 100-nanosecond ticks since 1601-01-01 00:00 UTC.
struct FileTime {
  int64_t ticks = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// SYSTEMTIME-like broken-down local time.
struct LocalDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Day zero of the date-time epoch, 30 December 1899, midnight: what a date
// reads as when the file it belongs to cannot be found.
inline constexpr LocalDateTime kDateTimeEpoch{};

// Days since 30 December 1899 plus the fraction of the day, as an OLE
// automation date; used for differences between two moments.
double ToOleDate(const LocalDateTime& t);
LocalDateTime FromOleDate(double ole);

// Broken-down UTC time of a FILETIME, and back.
LocalDateTime FileTimeToBrokenDown(FileTime t);
FileTime BrokenDownToFileTime(const LocalDateTime& t);

// Rounds down to the DOS date/time resolution (FileTimeToDosDateTime): even
// seconds, no milliseconds. Years outside 1980..2107 give the epoch.
LocalDateTime ToDosResolution(const LocalDateTime& t);

// Formats the date part with a GetDateFormat picture (d, dd, ddd, dddd, M,
// MM, MMM, MMMM, y, yy, yyyy, quoted literals in single quotes).
std::string FormatDate(const LocalDateTime& t, std::string_view picture);
// Formats the time part with a GetTimeFormat picture (h, hh, H, HH, m, mm,
// s, ss, t, tt, quoted literals).
std::string FormatTime(const LocalDateTime& t, std::string_view picture);
// A duration in the long time format: the difference b - a as a time of day
// (whole days dropped), e.g. "0:00:05" for five seconds with "H:mm:ss".
std::string FormatDuration(const LocalDateTime& from, const LocalDateTime& to,
                           std::string_view time_picture);

}  // namespace kv

#endif  // KVINTA_PLATFORM_DATE_TIME_H_
