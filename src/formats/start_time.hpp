// Start times of the guide pair: conversion between a calendar time and the
// 64-bit count of 100-ns ticks since 1601-01-01 00:00:00, proleptic Gregorian,
// with no time zone. Our own arithmetic, so every host gives the same answer.
#pragma once

#include <cstdint>

namespace skedmill {

// A wall-clock calendar time, the fields in the order of the platform record.
// day_of_week: 0 = Sunday .. 6 = Saturday.
struct SYSTEMTIME {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day_of_week;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};

// 100-ns ticks since 1601-01-01 00:00:00.
using FILETIME = std::uint64_t;

inline constexpr FILETIME kTicksPerSecond = 10'000'000;
inline constexpr FILETIME kTicksPerDay = 86'400 * kTicksPerSecond;
// Start times at or above this have no calendar time (the platform's limit too).
inline constexpr FILETIME kFirstUnrepresentableStartTime = FILETIME{1} << 63;

// True when the fields name a real instant: year 1601..30827, month 1..12,
// day within that month (Gregorian leap years), hour <= 23, minute <= 59,
// second <= 59, milliseconds <= 999. day_of_week is never looked at.
bool is_valid_calendar_time(const SYSTEMTIME& time);

// Converts a calendar time to its start time. Returns false, leaving `out`
// untouched, when the calendar time is not valid; day_of_week has no effect.
bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out);

// Converts a start time to its calendar time, day of the week included.
// Returns false, leaving `out` untouched, for start times at or above 2^63.
bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out);

// The calendar date of the day last converted through it: the records of a
// guide mostly come in order, many to a day, and the date is most of the work.
struct RecentDay {
    std::uint32_t day = 0xFFFF'FFFF;  // days since 1601-01-01; none yet
    SYSTEMTIME date{};                // its date and day of the week
};

// As above, taking the date from `recent` when the day is the same and
// keeping the new day's date there otherwise. Gives the same results.
inline bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out, RecentDay& recent);

// As system_time_to_file_time above, taking the day from `recent` when the
// date is the same and keeping a new valid date there otherwise; a calendar
// time that is not valid leaves `recent` as it was. Gives the same results.
inline bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out, RecentDay& recent);

// The two overloads above are inline, below: on a day already in `recent`
// they are a few comparisons and a sum (or a few multiplications), and a
// guide's records mostly share their day with the record before. What a new
// day takes is in start_time.cpp.
namespace start_time_parts {

// Sets the date fields and the day of the week of `out` to those of day
// `day` since 1601-01-01 (fewer than 11 million: below 2^63 ticks).
void set_date(std::uint32_t day, SYSTEMTIME& out);

// system_time_to_file_time for a date that is not the one in `recent`.
bool convert_on_new_day(const SYSTEMTIME& time, FILETIME& out, RecentDay& recent);

inline bool is_valid_time_of_day(const SYSTEMTIME& time) {
    return time.hour <= 23 && time.minute <= 59 && time.second <= 59 && time.milliseconds <= 999;
}

// The start time of a valid time of day on day `day` since 1601-01-01.
inline FILETIME start_time_of(std::uint32_t day, const SYSTEMTIME& time) {
    const std::uint32_t seconds = time.hour * 3600u + time.minute * 60u + time.second;
    return day * kTicksPerDay + seconds * kTicksPerSecond + time.milliseconds * FILETIME{10'000};
}

// n / 60 and n % 60 from one multiplication, for n below 97,612,894: the
// high half of n * ceil(2^32 / 60) is the quotient, and its low half, the
// fraction n / 60 - quotient in 32-bit fixed point (a little above it),
// times 60 has the remainder in its high half.
struct Sixties {
    std::uint32_t quotient;
    std::uint32_t remainder;
};
inline Sixties divide_by_60(std::uint32_t n) {
    const std::uint64_t scaled = std::uint64_t{n} * 71'582'789;  // ceil(2^32 / 60)
    return {static_cast<std::uint32_t>(scaled >> 32),
            static_cast<std::uint32_t>((scaled & 0xFFFF'FFFF) * 60 >> 32)};
}

// Sets the time of day of `out` from the ticks since midnight (below a day).
inline void set_time_of_day(std::uint64_t ticks_of_day, SYSTEMTIME& out) {
    const auto seconds_of_day = static_cast<std::uint32_t>(ticks_of_day / kTicksPerSecond);  // below 86,400
    const Sixties minutes_of_day = divide_by_60(seconds_of_day);
    const Sixties hours = divide_by_60(minutes_of_day.quotient);
    out.hour = static_cast<std::uint16_t>(hours.quotient);
    out.minute = static_cast<std::uint16_t>(hours.remainder);
    out.second = static_cast<std::uint16_t>(minutes_of_day.remainder);
    out.milliseconds = static_cast<std::uint16_t>((ticks_of_day - seconds_of_day * kTicksPerSecond) / 10'000);
}

}  // namespace start_time_parts

inline bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out, RecentDay& recent) {
    if (start_time >= kFirstUnrepresentableStartTime) return false;
    const auto day = static_cast<std::uint32_t>(start_time / kTicksPerDay);
    if (day != recent.day) {
        start_time_parts::set_date(day, recent.date);
        recent.day = day;
    }
    out = recent.date;
    start_time_parts::set_time_of_day(start_time - day * kTicksPerDay, out);
    return true;
}

inline bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out, RecentDay& recent) {
    const bool same_day = recent.day != RecentDay{}.day && time.day == recent.date.day &&
                          time.month == recent.date.month && time.year == recent.date.year;
    if (!same_day) return start_time_parts::convert_on_new_day(time, out, recent);
    if (!start_time_parts::is_valid_time_of_day(time)) return false;
    out = start_time_parts::start_time_of(recent.day, time);
    return true;
}

}  // namespace skedmill
