#include "formats/start_time.hpp"

#include <array>

namespace skedmill {
namespace {

// The count starts on 1601-01-01, the first day of a 400-year Gregorian cycle,
// so whole cycles of 400, 100, 4 and 1 years can be counted from there.
constexpr std::uint32_t kDaysPer400Years = 146'097;
constexpr std::uint32_t kDaysPerYear = 365;

constexpr std::uint16_t kFirstYear = 1601;
constexpr std::uint16_t kLastValidYear = 30827;

// Days before the first of each month in a common year.
constexpr std::uint16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The first day of each year of a 400-year cycle that starts on 1 March:
// year y of the cycle runs from 1 March of year y to the end of February,
// and the last entry is the cycle's length.
constexpr auto kMarchYearStarts = [] {
    std::array<std::uint32_t, 402> starts{};
    for (std::uint32_t y = 0; y < starts.size(); ++y) starts[y] = y * 365 + y / 4 - y / 100 + y / 400;
    return starts;
}();

// day_of_cycle * kYearsPerDayScaled >> kYearsPerDayShift is within one of
// the year of the cycle (about day / 365.2425); a unit test tries every day.
constexpr std::uint32_t kYearsPerDayShift = 20;
constexpr std::uint32_t kYearsPerDayScaled = (std::uint32_t{400} << kYearsPerDayShift) / kDaysPer400Years;

// Month (high byte) and day (low byte) of each day of a year that starts on
// 1 March: the months from March on have the lengths 31, 30, 31, 30, 31 ...
// that (153 * m + 2) / 5 reproduces, and February comes last.
constexpr auto kMonthDayOfMarchYear = [] {
    std::array<std::uint16_t, 366> month_days{};
    for (std::uint32_t d = 0; d < month_days.size(); ++d) {
        const std::uint32_t m = (5 * d + 2) / 153;  // 0 = March .. 11 = February
        const std::uint32_t day = d - (153 * m + 2) / 5 + 1;
        const std::uint32_t month = m < 10 ? m + 3 : m - 9;
        month_days[d] = static_cast<std::uint16_t>(month << 8 | day);
    }
    return month_days;
}();

// Most years are no multiple of 4, which one test settles.
bool is_leap_year(std::uint32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) {
    static constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29u : kDays[month - 1];
}

}  // namespace

bool is_valid_calendar_time(const SYSTEMTIME& time) {
    // Every month has its 28th day: only a later day needs the month's length.
    return time.year >= kFirstYear && time.year <= kLastValidYear && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && (time.day <= 28 || time.day <= days_in_month(time.year, time.month)) &&
           time.hour <= 23 && time.minute <= 59 && time.second <= 59 && time.milliseconds <= 999;
}

bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out) {
    if (!is_valid_calendar_time(time)) return false;
    // 32 bits suffice: the last valid year ends before day 11 million.
    const std::uint32_t years = time.year - kFirstYear;
    std::uint32_t days = years * kDaysPerYear + years / 4 - years / 100 + years / 400;
    days += kDaysBeforeMonth[time.month - 1] + (time.month > 2 && is_leap_year(time.year) ? 1 : 0);
    days += time.day - 1u;
    const std::uint32_t seconds = time.hour * 3600u + time.minute * 60u + time.second;
    out = days * kTicksPerDay + seconds * kTicksPerSecond + time.milliseconds * FILETIME{10'000};
    return true;
}

namespace {

// The calendar date of day `total_days` since 1 January 1601.
void set_date(std::uint32_t total_days, SYSTEMTIME& out) {
    // 1601-01-01 was a Monday.
    out.day_of_week = static_cast<std::uint16_t>((total_days + 1) % 7);

    // Counted from 1 March 1600, a 400-year cycle starts with a March and
    // each year ends with the leap day, if it has one: then the year of a
    // cycle follows from its day number alone, and the day of that year gives
    // the month and day the same way in every year. Both come from tables
    // (a division costs several times a table look-up here, and this runs
    // once per record). 1 January 1601 is day 306 of that count.
    const std::uint32_t days_from_march_1600 = total_days + 306;
    const std::uint32_t cycles400 = days_from_march_1600 / kDaysPer400Years;
    const std::uint32_t day_of_cycle = days_from_march_1600 - cycles400 * kDaysPer400Years;
    // An estimate at most one year off either way, then the table settles it.
    std::uint32_t year_of_cycle = day_of_cycle * kYearsPerDayScaled >> kYearsPerDayShift;
    if (day_of_cycle < kMarchYearStarts[year_of_cycle]) {
        --year_of_cycle;
    } else if (day_of_cycle >= kMarchYearStarts[year_of_cycle + 1]) {
        ++year_of_cycle;
    }
    const std::uint16_t month_day = kMonthDayOfMarchYear[day_of_cycle - kMarchYearStarts[year_of_cycle]];
    const std::uint32_t month = month_day >> 8;
    out.year = static_cast<std::uint16_t>(1600 + cycles400 * 400 + year_of_cycle + (month <= 2 ? 1 : 0));
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(month_day & 0xFF);
}

void set_time_of_day(std::uint64_t ticks_of_day, SYSTEMTIME& out) {
    const auto seconds_of_day = static_cast<std::uint32_t>(ticks_of_day / kTicksPerSecond);
    out.hour = static_cast<std::uint16_t>(seconds_of_day / 3600);
    out.minute = static_cast<std::uint16_t>(seconds_of_day / 60 % 60);
    out.second = static_cast<std::uint16_t>(seconds_of_day % 60);
    out.milliseconds = static_cast<std::uint16_t>(ticks_of_day % kTicksPerSecond / 10'000);
}

}  // namespace

bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out) {
    if (start_time >= kFirstUnrepresentableStartTime) return false;
    // Below 2^63 ticks there are fewer than 11 million days: 32 bits from here.
    const auto total_days = static_cast<std::uint32_t>(start_time / kTicksPerDay);
    set_date(total_days, out);
    set_time_of_day(start_time - total_days * kTicksPerDay, out);
    return true;
}

bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out, RecentDay& recent) {
    if (start_time >= kFirstUnrepresentableStartTime) return false;
    const auto total_days = static_cast<std::uint32_t>(start_time / kTicksPerDay);
    if (total_days != recent.day) {
        set_date(total_days, recent.date);
        recent.day = total_days;
    }
    out = recent.date;
    set_time_of_day(start_time - total_days * kTicksPerDay, out);
    return true;
}

bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out, RecentDay& recent) {
    const bool same_day = recent.day != RecentDay{}.day && time.year == recent.date.year &&
                          time.month == recent.date.month && time.day == recent.date.day;
    if (!same_day) {
        FILETIME day_start;
        if (!system_time_to_file_time(SYSTEMTIME{time.year, time.month, 0, time.day, 0, 0, 0, 0}, day_start)) {
            return false;
        }
        recent.day = static_cast<std::uint32_t>(day_start / kTicksPerDay);
        set_date(recent.day, recent.date);
    }
    if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.milliseconds > 999) return false;
    const std::uint32_t seconds = time.hour * 3600u + time.minute * 60u + time.second;
    out = recent.day * kTicksPerDay + seconds * kTicksPerSecond + time.milliseconds * FILETIME{10'000};
    return true;
}

}  // namespace skedmill
