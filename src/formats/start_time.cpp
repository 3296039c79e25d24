#include "start_time.hpp"

namespace skedmill {
namespace {

// The count starts on 1601-01-01, the first day of a 400-year Gregorian cycle,
// so whole cycles of 400, 100, 4 and 1 years can be counted from there.
constexpr std::uint32_t kDaysPer400Years = 146'097;
constexpr std::uint32_t kDaysPer100Years = 36'524;
constexpr std::uint32_t kDaysPer4Years = 1'461;
constexpr std::uint32_t kDaysPerYear = 365;

constexpr std::uint16_t kFirstYear = 1601;
constexpr std::uint16_t kLastValidYear = 30827;

// Days before the first of each month in a common year.
constexpr std::uint16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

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

bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out) {
    if (start_time >= kFirstUnrepresentableStartTime) return false;
    // Below 2^63 ticks there are fewer than 11 million days: 32 bits from here.
    const auto total_days = static_cast<std::uint32_t>(start_time / kTicksPerDay);
    const std::uint64_t ticks_of_day = start_time - total_days * kTicksPerDay;

    // 1601-01-01 was a Monday.
    const auto day_of_week = static_cast<std::uint16_t>((total_days + 1) % 7);

    // Counted from 1 March 1600, a 400-year cycle starts with a March and
    // each year ends with the leap day, if it has one: then the years of a
    // cycle follow from its day number alone, and the months from March on
    // have lengths that (153 * m + 2) / 5 reproduces (31, 30, 31, 30, 31 ...).
    // 1 January 1601 is day 306 of that count.
    const std::uint32_t days_from_march_1600 = total_days + 306;
    const std::uint32_t cycles400 = days_from_march_1600 / kDaysPer400Years;
    const std::uint32_t day_of_cycle = days_from_march_1600 - cycles400 * kDaysPer400Years;
    const std::uint32_t year_of_cycle = (day_of_cycle - day_of_cycle / (kDaysPer4Years - 1) +
                                         day_of_cycle / kDaysPer100Years - day_of_cycle / (kDaysPer400Years - 1)) /
                                        kDaysPerYear;
    const std::uint32_t day_of_year = day_of_cycle - (kDaysPerYear * year_of_cycle + year_of_cycle / 4 - year_of_cycle / 100);
    const std::uint32_t month_from_march = (5 * day_of_year + 2) / 153;  // 0 = March .. 11 = February
    const std::uint32_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const std::uint32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    const std::uint32_t year = 1600 + cycles400 * 400 + year_of_cycle + (month <= 2 ? 1 : 0);

    const auto seconds_of_day = static_cast<std::uint32_t>(ticks_of_day / kTicksPerSecond);
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint16_t>(month);
    out.day_of_week = day_of_week;
    out.day = static_cast<std::uint16_t>(day);
    out.hour = static_cast<std::uint16_t>(seconds_of_day / 3600);
    out.minute = static_cast<std::uint16_t>(seconds_of_day / 60 % 60);
    out.second = static_cast<std::uint16_t>(seconds_of_day % 60);
    out.milliseconds = static_cast<std::uint16_t>(ticks_of_day % kTicksPerSecond / 10'000);
    return true;
}

}  // namespace skedmill
