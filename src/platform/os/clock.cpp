/*
 * Converts between calendar fields and a count of days and ticks that starts at 0001-01-01.
 * Inside, years begin in March, which puts the leap day at the end of the year, and are grouped
 * into 400-year eras of 146097 days. ticksSinceYearOne and dateOfDay are the two directions, and
 * advanceDays goes through both to move a date.
 */
#include "platform/os/clock.h"

#include <ctime>

namespace engine {
namespace {

// Rounds down where C++ rounds toward zero: -1 by 12 gives -1 here, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 0001-01-01 to y-m-d, m in 1..12 (the era-based civil-date algorithm; exact for any year).
int64_t daysFromYearOne(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;                                    // 0..399
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // day of a March-based year
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0..146096
    constexpr int64_t kMarchFirstYearZeroToYearOne = 306;
    // 0001-01-01 gives year 0 and doy 306, and so day 0.
    return era * 146097 + doe - kMarchFirstYearZeroToYearOne;
}

}  // namespace

LocalDateTime SystemLocalClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {1970, 1, 1, 0, 0, 0};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t ticksSinceYearOne(const LocalDateTime& t) {
    const int64_t monthIndex = int64_t{t.month} - 1;
    // Months out of range move the year: month 14 of 2023 becomes month 2 of 2024, and month 0
    // becomes December of the year before.
    const int64_t year = t.year + floorDiv(monthIndex, 12);
    const int64_t month = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysFromYearOne(year, month, t.day);
    const int64_t seconds = int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
    return days * kTicksPerDay + seconds * kTicksPerSecond;
}

int dayNumber(const LocalDateTime& t) { return static_cast<int>(ticksSinceYearOne(t) / kTicksPerDay); }

LocalDateTime dateOfDay(int day, int hour, int minute, int second) {
    // daysFromYearOne run backwards: days from 0000-03-01, split into 400-year eras.
    const int64_t z = int64_t{day} + 306;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                       // 0..146096
    // Leap days are taken off before dividing: doe 1460, the first leap day, gives 1459 / 365 = 3,
    // where 1460 / 365 would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0..365
    // A doy of 31 gives mp 1 and d 1, which is April 1.
    const int64_t mp = (5 * doy + 2) / 153;                                     // 0..11, March-based
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {int(y), int(m), int(d), hour, minute, second};
}

void FixedLocalClock::advanceDays(int days) {
    // Through the tick count, so that fields past their range (day 32, hour 24) carry over first.
    const int64_t ticks = ticksSinceYearOne(t_) + int64_t{days} * kTicksPerDay;
    // Rounded down so that the rest is never negative; hour 25 moved by one day becomes hour 1,
    // two days on.
    const int64_t day = floorDiv(ticks, kTicksPerDay);
    const int64_t seconds = (ticks - day * kTicksPerDay) / kTicksPerSecond;
    t_ = dateOfDay(int(day), int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

}  // namespace engine
