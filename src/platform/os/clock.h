#pragma once
// Local wall-clock time behind an interface, so that date-dependent game logic (daily rewards,
// streaks) can be driven by a fixed clock in tests and headless runs.
#include <cstdint>

namespace engine {

// Local time, month 1..12, day 1..31.
struct LocalDateTime {
    int year, month, day, hour, minute, second;
    bool operator==(const LocalDateTime&) const = default;
};

class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalDateTime now() const = 0;
};

// The machine's local time (honours TZ).
class SystemLocalClock : public LocalClock {
public:
    LocalDateTime now() const override;
};

// Stands still until it is set or moved: tests and scripted runs pass days at will.
class FixedLocalClock : public LocalClock {
public:
    explicit FixedLocalClock(LocalDateTime t) : t_(t) {}
    void set(LocalDateTime t) { t_ = t; }
    // Moves the date by whole days (negative: back), across months and years; the time of day stays.
    void advanceDays(int days);
    LocalDateTime now() const override { return t_; }

private:
    LocalDateTime t_;
};

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 864'000'000'000;

// 100-nanosecond ticks from 0001-01-01 00:00 (proleptic Gregorian) to t. Fields past their range
// carry over like mktime does (month 13 is January of the next year, minute 60 the next hour).
int64_t ticksSinceYearOne(const LocalDateTime& t);
// Whole days since 0001-01-01: ticks / kTicksPerDay.
int dayNumber(const LocalDateTime& t);
// The date of a whole day number (dayNumber's inverse), at the given time of day.
LocalDateTime dateOfDay(int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace engine
