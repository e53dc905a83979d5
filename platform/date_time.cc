/*
 * Converts dates to day counts and back, and uses those counts to move between broken-down time,
 * OLE dates and FILETIME ticks. Both epochs are held as days from 1970-01-01, so one pair of
 * calendar functions serves them: a conversion to a count subtracts its epoch, and
 * BrokenDownSinceEpoch adds it again on the way back. Dates and times become text through one
 * picture scanner, which hands each run of equal letters to a callback.
 */
#include "platform/date_time.h"

#include <cmath>

namespace kv {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a year starts in March and the
  // leap day falls at its very end.
  y -= m <= 2;
  // Integer division truncates toward zero, so a negative year is shifted first to round down: -1
  // gives (-1 - 399) / 400 = -1, and yoe stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The last term matters on the final day of an
  // era: doe 146096 gives 145999 / 365 = 399, while 146000 would already give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

constexpr int64_t kEpoch1899 = -25569;   // 1899-12-30 in days from 1970-01-01
constexpr int64_t kEpoch1601 = -134774;  // 1601-01-01 in days from 1970-01-01
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMsPerDay = 86400000;

// The date and time ms_total milliseconds after the start of the day epoch
// (counted in days from 1970-01-01); a negative count goes before it.
LocalDateTime BrokenDownSinceEpoch(int64_t ms_total, int64_t epoch) {
  int64_t days = ms_total / kMsPerDay;
  int64_t ms = ms_total % kMsPerDay;
  // A remainder takes the sign of the dividend, so -1 ms has to become the end of the day before:
  // days -1, ms 86399999.
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  LocalDateTime t;
  CivilFromDays(days + epoch, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

const char* const kMonthNames[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char* const kMonthShort[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};
const char* const kDayNames[] = {"воскресенье", "понедельник", "вторник", "среда",
                                 "четверг",     "пятница",     "суббота"};
const char* const kDayShort[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Runs of the same letter form one picture element; text in single quotes
// is copied; everything else is copied as it stands.
template <typename Element>
std::string FormatPicture(std::string_view picture, Element element) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {
      size_t j = i + 1;
      while (j < picture.size() && picture[j] != '\'') out += picture[j++];
      // Steps over the closing quote. If there is none, the rest of the picture has been copied
      // and i lands past the end, which stops the loop.
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < picture.size() && picture[j] == c) ++j;
    const int run = static_cast<int>(j - i);
    if (!element(c, run, out)) out.append(picture.substr(i, run));
    i = j;
  }
  return out;
}

}  // namespace

double ToOleDate(const LocalDateTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) - kEpoch1899;
  const double frac =
      (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / kMsPerDay;
  return static_cast<double>(days) + frac;
}

LocalDateTime FromOleDate(double ole) {
  // Many times of day have no exact binary fraction, so the product is rounded to the nearest
  // millisecond; truncating could land one millisecond early.
  return BrokenDownSinceEpoch(static_cast<int64_t>(std::llround(ole * kMsPerDay)), kEpoch1899);
}

LocalDateTime FileTimeToBrokenDown(FileTime ft) {
  return BrokenDownSinceEpoch(ft.ticks / kTicksPerMs, kEpoch1601);
}

FileTime BrokenDownToFileTime(const LocalDateTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) - kEpoch1601;
  const int64_t ms = days * kMsPerDay + t.hour * 3600000LL + t.minute * 60000LL +
                     t.second * 1000LL + t.millisecond;
  return FileTime{ms * kTicksPerMs};
}

LocalDateTime ToDosResolution(const LocalDateTime& t) {
  // A DOS date stores the year in seven bits counted from 1980, hence the last year 1980 + 127 =
  // 2107.
  if (t.year < 1980 || t.year > 2107) return kDateTimeEpoch;
  LocalDateTime r = t;
  r.second -= r.second % 2;
  r.millisecond = 0;
  return r;
}

std::string FormatDate(const LocalDateTime& t, std::string_view picture) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  // The first remainder lies in -6..6, and adding 7 keeps the index from going negative: day -1
  // gives (-1 + 7 + 4) % 7 = 3, Wednesday.
  const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return FormatPicture(picture, [&](char c, int run, std::string& out) {
    switch (c) {
      case 'd':
        if (run == 1)
          out += std::to_string(t.day);
        else if (run == 2)
          out += Pad(t.day, 2);
        else if (run == 3)
          out += kDayShort[weekday];
        else
          out += kDayNames[weekday];
        return true;
      case 'M':
        if (run == 1)
          out += std::to_string(t.month);
        else if (run == 2)
          out += Pad(t.month, 2);
        else if (run == 3)
          out += kMonthShort[(t.month + 11) % 12];
        else
          out += kMonthNames[(t.month + 11) % 12];
        return true;
      case 'y':
        if (run <= 2)
          out += Pad(t.year % 100, run == 1 ? 1 : 2);
        else
          out += Pad(t.year, 4);
        return true;
      // The era element writes nothing; returning true keeps the letter itself out of the text.
      case 'g':
        return true;
      default:
        return false;
    }
  });
}

std::string FormatTime(const LocalDateTime& t, std::string_view picture) {
  return FormatPicture(picture, [&](char c, int run, std::string& out) {
    const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (c) {
      case 'h':
        out += run == 1 ? std::to_string(h12) : Pad(h12, 2);
        return true;
      case 'H':
        out += run == 1 ? std::to_string(t.hour) : Pad(t.hour, 2);
        return true;
      case 'm':
        out += run == 1 ? std::to_string(t.minute) : Pad(t.minute, 2);
        return true;
      case 's':
        out += run == 1 ? std::to_string(t.second) : Pad(t.second, 2);
        return true;
      case 't': {
        const char* mark = t.hour < 12 ? "AM" : "PM";
        out += run == 1 ? std::string(1, mark[0]) : std::string(mark);
        return true;
      }
      default:
        return false;
    }
  });
}

std::string FormatDuration(const LocalDateTime& from, const LocalDateTime& to,
                           std::string_view time_picture) {
  double diff = ToOleDate(to) - ToOleDate(from);
  // Subtracting the floor drops whole days and also lifts a negative difference into 0..1: if to
  // is one hour before from, the result reads as 23 hours.
  diff -= std::floor(diff);
  // The rounding in FromOleDate absorbs the small error of subtracting two doubles, so five
  // seconds don't show as four. A value that rounds up to a full day becomes midnight of the next
  // day, hour 0.
  LocalDateTime d = FromOleDate(diff);
  if (d.hour == 24) d.hour = 0;
  return FormatTime(d, time_picture);
}

}  // namespace kv
