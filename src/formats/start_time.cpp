#include "formats/start_time.hpp"

namespace skedmill {

using start_time_parts::is_valid_time_of_day;
using start_time_parts::set_date;
using start_time_parts::set_time_of_day;
using start_time_parts::start_time_of;

namespace {

// Dates are converted through a computational calendar whose years begin on
// 1 March (after Neri and Schneider, "Euclidean affine functions and their
// application to calendar algorithms", Software: Practice and Experience,
// 2022): its year ends with the leap day, so within a year the months and
// their days follow one fixed pattern, and only the length of a year (365 or
// 366 days) depends on the leap rule. Every step is then a Euclidean affine
// function f(n) = (a n + b) / d (quotient of unsigned division), evaluated
// where it pays with a multiplication and a shift in place of the division;
// each one below says for which arguments it is exact, and that the numbers
// it gets stay inside them for every date of years 1601..30827 and every
// start time below 2^63 (up to 14 September 30828). The unit tests convert
// every one of those days both ways against a calendar of their own.
//
// The count of that calendar starts on 1 March 1600: the first day of a
// 400-year Gregorian cycle in it (the cycle's leap day, 29 February 2000,
// ends its last year), so all numbers stay positive and the cycle, century
// and year arithmetic start from zero. 1 January 1601, our day 0, is its day
// 306: the days of March to December 1600.
constexpr std::uint32_t kDaysFromMarch1600 = 306;
constexpr std::uint32_t kComputationalFirstYear = 1600;

constexpr std::uint16_t kFirstYear = 1601;
constexpr std::uint16_t kLastValidYear = 30827;

// The leap rule: divisible by 4, and not by 100 unless by 400. A year
// divisible by 100 is divisible by 25, so there "by 400" is "by 16": the test
// is three masks and one division by a constant, and no branch.
bool is_leap_year(std::uint32_t year) {
    return ((year & 3) == 0) & ((year % 100 != 0) | ((year & 15) == 0));
}

bool is_valid_date(const SYSTEMTIME& time) {
    static constexpr std::uint8_t kDays[16] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0, 0, 0};
    // A month outside 1..12 reads a length of 0 (the mask keeps the index in
    // the table; month 17 is caught by the range test beside it).
    const std::uint32_t month_length = kDays[time.month & 15] + ((time.month == 2) & is_leap_year(time.year));
    return (time.year >= kFirstYear) & (time.year <= kLastValidYear) & (time.month <= 12) & (time.day >= 1) &
           (time.day <= month_length);
}

// Days from 1601-01-01 to a valid date (below 11 million: 32 bits suffice).
std::uint32_t day_number(const SYSTEMTIME& time) {
    // January and February count as months 13 and 14 of the year before.
    const std::uint32_t january_or_february = time.month <= 2;
    const std::uint32_t year = time.year - kComputationalFirstYear - january_or_february;  // 0..29227
    const std::uint32_t month = time.month + 12 * january_or_february;                    // 3..14
    const std::uint32_t century = year / 100;
    // Days before the year: 365 a year plus a leap day every 4 years (1461 / 4,
    // rounded down: the leap day closes every fourth year), less one per
    // century, plus one per 400 years.
    const std::uint32_t days_before_year = 1461 * year / 4 - century + century / 4;
    // Days before the month, from 1 March: 31 30 31 30 31 31 30 31 30 31 31
    // days, 153 in every five months, so the plain EAF is (153 m - 457) / 5;
    // (979 m - 2919) / 32 gives the same for m = 3..33 and divides by a
    // shift. Months 3..14 are used (for them 2918..2922 would all do).
    const std::uint32_t days_before_month = (979 * month - 2919) / 32;
    return days_before_year + days_before_month + time.day - 1 - kDaysFromMarch1600;
}

// 1601-01-01 was a Monday: the day of the week is (day + 1) % 7, taken from
// one multiplication as in divide_by_60: the low half of
// (day + 1) * ceil(2^32 / 7) times 7 has the remainder in its high half,
// exact below 1,431,655,766; days stay below 11 million.
std::uint16_t day_of_week(std::uint32_t day) {
    const auto fraction = static_cast<std::uint32_t>((day + 1) * 613'566'757u);  // ceil(2^32 / 7), mod 2^32
    return static_cast<std::uint16_t>(std::uint64_t{fraction} * 7 >> 32);
}

}  // namespace

void start_time_parts::set_date(std::uint32_t total_days, SYSTEMTIME& out) {
    // Days since 1 March 1600: at most 10,675,199 + 306 (2^63 ticks).
    const std::uint32_t day = total_days + kDaysFromMarch1600;

    // Centuries: 36,524 days each, and one more in the last of every 400
    // years, 146,097 days in 400 years. Scaling by 4 makes that an exact
    // 146,097 / 4 days a century: century = (4 n + 3) / 146097, and the day
    // within the century is the remainder / 4, exact for every n (a plain
    // division, which the compiler turns into a multiplication). 4 n + 3
    // stays below 2^26.
    const std::uint32_t scaled_day = 4 * day + 3;
    const std::uint32_t century = scaled_day / 146'097;
    const std::uint32_t day_of_century = scaled_day % 146'097 / 4;  // 0..36524

    // Years within the century, the same way: 1461 / 4 days a year, the leap
    // day last in every fourth year. (4 c + 3) / 1461 and its remainder come
    // from one multiplication: with 2939745 = ceil(2^32 / 1461), the high 32
    // bits of 2939745 (4 c + 3) are the quotient by 1461 (exact below
    // 28,825,529), and the low 32 bits, the fraction in fixed point, times
    // 1461 have the remainder in their high 32 bits (exact below
    // 28,825,284); 2^34 in place of 2^32 divides it by 4 as well. Here
    // 4 c + 3 is at most 146,099.
    const std::uint64_t scaled_year = std::uint64_t{2'939'745} * (4 * day_of_century + 3);
    const auto year_of_century = static_cast<std::uint32_t>(scaled_year >> 32);
    const auto day_of_year = static_cast<std::uint32_t>((scaled_year & 0xFFFF'FFFF) * 1461 >> 34);  // 0..365

    // The month and day from the day of the year: month = (5 d + 461) / 153
    // (3 = March .. 14 = February) and day = its remainder / 5. In 16-bit
    // fixed point 2141 / 65536 stands for 5 / 153 and 197913 / 65536 for
    // 461 / 153: the high half of 2141 d + 197913 is the month and the low
    // half divided by 2141 the day less one, both exact for d up to 733
    // (for d up to 365, any of 197657..197913 would do).
    const std::uint32_t scaled_month = 2141 * day_of_year + 197'913;
    const std::uint32_t month = scaled_month >> 16;
    const std::uint32_t day_of_month = (scaled_month & 0xFFFF) / 2141;

    // January and February belong to the computational year before: from
    // day 306 of that year on (the days of March to December), the year is
    // one later and the month twelve less.
    const std::uint32_t next_year = day_of_year >= 306;
    out.year = static_cast<std::uint16_t>(kComputationalFirstYear + 100 * century + year_of_century + next_year);
    out.month = static_cast<std::uint16_t>(month - 12 * next_year);
    out.day_of_week = day_of_week(total_days);
    out.day = static_cast<std::uint16_t>(day_of_month + 1);
}

bool is_valid_calendar_time(const SYSTEMTIME& time) { return is_valid_date(time) && is_valid_time_of_day(time); }

bool system_time_to_file_time(const SYSTEMTIME& time, FILETIME& out) {
    if (!is_valid_calendar_time(time)) return false;
    out = start_time_of(day_number(time), time);
    return true;
}

bool start_time_parts::convert_on_new_day(const SYSTEMTIME& time, FILETIME& out, RecentDay& recent) {
    if (!is_valid_calendar_time(time)) return false;
    recent.day = day_number(time);
    recent.date = SYSTEMTIME{time.year, time.month, day_of_week(recent.day), time.day, 0, 0, 0, 0};
    out = start_time_of(recent.day, time);
    return true;
}

bool file_time_to_system_time(FILETIME start_time, SYSTEMTIME& out) {
    RecentDay none;
    return file_time_to_system_time(start_time, out, none);
}

}  // namespace skedmill
