#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "formats/start_time.hpp"
#include "test_vectors.hpp"

namespace skedmill {
namespace {

SYSTEMTIME from_fields(const std::uint16_t (&f)[8]) {
    return SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

void expect_same(const SYSTEMTIME& expected, const SYSTEMTIME& actual) {
    EXPECT_EQ(expected.year, actual.year);
    EXPECT_EQ(expected.month, actual.month);
    EXPECT_EQ(expected.day_of_week, actual.day_of_week);
    EXPECT_EQ(expected.day, actual.day);
    EXPECT_EQ(expected.hour, actual.hour);
    EXPECT_EQ(expected.minute, actual.minute);
    EXPECT_EQ(expected.second, actual.second);
    EXPECT_EQ(expected.milliseconds, actual.milliseconds);
}

TEST(StartTime, KnownCalendarTimesConvertBothWays) {
    for (const auto table : {std::span<const vectors::KnownStartTime>(vectors::kKnownStartTimes),
                             std::span<const vectors::KnownStartTime>(vectors::kLastDaysOfMonths)}) {
        for (const auto& known : table) {
            SCOPED_TRACE(testing::Message() << known.fields[0] << "-" << known.fields[1] << "-" << known.fields[3]);
            EXPECT_TRUE(is_valid_calendar_time(from_fields(known.fields)));
            FILETIME ticks = 0;
            ASSERT_TRUE(system_time_to_file_time(from_fields(known.fields), ticks));
            EXPECT_EQ(known.ticks, ticks);
            SYSTEMTIME back{};
            ASSERT_TRUE(file_time_to_system_time(known.ticks, back));
            expect_same(from_fields(known.fields), back);
        }
    }
}

TEST(StartTime, DayOfWeekHasNoEffectOnTheStartTime) {
    SYSTEMTIME time{2000, 4, 5, 24, 18, 30, 0, 0};
    FILETIME with_friday = 0, with_nonsense = 0;
    ASSERT_TRUE(system_time_to_file_time(time, with_friday));
    time.day_of_week = 65535;
    ASSERT_TRUE(system_time_to_file_time(time, with_nonsense));
    EXPECT_EQ(0x01BFAE1B19364400ull, with_friday);
    EXPECT_EQ(with_friday, with_nonsense);
}

TEST(StartTime, ValidityLimits) {
    struct Case {
        SYSTEMTIME time;
        bool valid;
    };
    const Case cases[] = {
        {{1600, 12, 0, 31, 23, 59, 59, 999}, false},  // before the first year
        {{1601, 1, 0, 1, 0, 0, 0, 0}, true},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, true},
        {{30828, 1, 0, 1, 0, 0, 0, 0}, false},        // past the last year
        {{0, 4, 0, 24, 18, 30, 0, 0}, false},         // a two-digit year read as written
        {{2000, 0, 0, 1, 0, 0, 0, 0}, false},
        {{2000, 13, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 13, 0, 1, 0, 0, 0, 0}, false},        // month 13 of a leap year
        {{1900, 13, 0, 1, 0, 0, 0, 0}, false},
        {{2023, 13, 0, 31, 0, 0, 0, 0}, false},
        {{2000, 14, 0, 1, 0, 0, 0, 0}, false},
        {{2000, 16, 0, 1, 0, 0, 0, 0}, false},        // months that a table of 16 month lengths
        {{2000, 17, 0, 1, 0, 0, 0, 0}, false},        // would read as January
        {{2024, 18, 0, 29, 0, 0, 0, 0}, false},       // and as February of a leap year
        {{2000, 65535, 0, 1, 0, 0, 0, 0}, false},     // month -1 as read from a listing
        {{2000, 4, 0, 0, 0, 0, 0, 0}, false},
        {{2000, 4, 0, 30, 0, 0, 0, 0}, true},
        {{2000, 4, 0, 31, 0, 0, 0, 0}, false},        // 31 April
        {{2000, 2, 0, 29, 0, 0, 0, 0}, true},         // divisible by 400
        {{1900, 2, 0, 29, 0, 0, 0, 0}, false},        // divisible by 100 only
        {{2004, 2, 0, 29, 0, 0, 0, 0}, true},
        {{2001, 2, 0, 29, 0, 0, 0, 0}, false},
        {{2000, 1, 0, 65535, 0, 0, 0, 0}, false},     // day -1 as read from a listing
        {{2000, 1, 0, 1, 24, 0, 0, 0}, false},
        {{2000, 1, 0, 1, 23, 60, 0, 0}, false},
        {{2000, 1, 0, 1, 23, 59, 60, 0}, false},
        {{2000, 1, 0, 1, 23, 59, 59, 1000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day << " "
                                        << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "."
                                        << c.time.milliseconds);
        EXPECT_EQ(c.valid, is_valid_calendar_time(c.time));
        FILETIME ticks = 12345;
        EXPECT_EQ(c.valid, system_time_to_file_time(c.time, ticks));
        if (!c.valid) {
            EXPECT_EQ(12345u, ticks) << "an invalid time must leave the output alone";
        }
        // The same through a RecentDay, fresh and holding the same date.
        RecentDay fresh, primed;
        FILETIME ignored = 0;
        system_time_to_file_time(SYSTEMTIME{c.time.year, c.time.month, 0, c.time.day, 0, 0, 0, 0}, ignored, primed);
        for (RecentDay* recent : {&fresh, &primed}) {
            FILETIME cached = 12345;
            EXPECT_EQ(c.valid, system_time_to_file_time(c.time, cached, *recent));
            EXPECT_EQ(ticks, cached);
        }
    }
}

// Every month's last day (a date: the test above) is followed by a day that
// is none, in a century year that is no leap year, one that is, a common and
// a leap year; a minute after 23:59 on the last day is the first of the next
// month.
TEST(StartTime, LastDayOfEveryMonth) {
    constexpr FILETIME kTicksPerMinute = 600'000'000;
    for (const auto& known : vectors::kLastDaysOfMonths) {
        const SYSTEMTIME last = from_fields(known.fields);
        SCOPED_TRACE(testing::Message() << last.year << "-" << last.month << "-" << last.day);
        SYSTEMTIME day_after = last;
        ++day_after.day;
        EXPECT_FALSE(is_valid_calendar_time(day_after));
        FILETIME ticks = 12345;
        EXPECT_FALSE(system_time_to_file_time(day_after, ticks));
        EXPECT_EQ(12345u, ticks);

        SYSTEMTIME first_of_next{};
        ASSERT_TRUE(file_time_to_system_time(known.ticks + kTicksPerMinute, first_of_next));
        const bool december = last.month == 12;
        const std::uint16_t next_year = static_cast<std::uint16_t>(december ? last.year + 1 : last.year);
        const std::uint16_t next_month = static_cast<std::uint16_t>(december ? 1 : last.month + 1);
        const std::uint16_t next_weekday = static_cast<std::uint16_t>((last.day_of_week + 1) % 7);
        expect_same(SYSTEMTIME{next_year, next_month, next_weekday, 1, 0, 0, 0, 0}, first_of_next);
    }
}

// The milliseconds of a decoded start time are whole: 10,000 ticks each,
// rounded down, so 9,999,999 ticks into a second is 999 ms.
TEST(StartTime, MillisecondsOfADecodedStartTime) {
    struct Case {
        FILETIME ticks;
        std::uint16_t hour, minute, second, milliseconds;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {9'999, 0, 0, 0, 0},
        {10'000, 0, 0, 0, 1},
        {19'999, 0, 0, 0, 1},
        {5'000'000, 0, 0, 0, 500},
        {9'990'000, 0, 0, 0, 999},
        {9'999'999, 0, 0, 0, 999},
        {10'000'000, 0, 0, 1, 0},
        {19'999'999, 0, 0, 1, 999},
        {863'999'999'999, 23, 59, 59, 999},  // the last tick of 1 January 1601
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        SYSTEMTIME decoded{};
        ASSERT_TRUE(file_time_to_system_time(c.ticks, decoded));
        expect_same(SYSTEMTIME{1601, 1, 1, 1, c.hour, c.minute, c.second, c.milliseconds}, decoded);
    }
}

TEST(StartTime, EveryStartTimeBelowTwoToTheSixtyThirdConverts) {
    SYSTEMTIME last{};
    ASSERT_TRUE(file_time_to_system_time(vectors::kLastRepresentable.ticks, last));
    expect_same(from_fields(vectors::kLastRepresentable.fields), last);

    SYSTEMTIME untouched{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(file_time_to_system_time(FILETIME{1} << 63, untouched));
    EXPECT_FALSE(file_time_to_system_time(~FILETIME{0}, untouched));
    expect_same(SYSTEMTIME{1, 2, 3, 4, 5, 6, 7, 8}, untouched);
}

// Walks day by day over leap and common years, 400-year cycle edges
// included, checking the round trip and that the weekday advances by one.
TEST(StartTime, ConsecutiveDaysRoundTripWithAdvancingWeekday) {
    const std::uint16_t starts[] = {1601, 1696, 1896, 1996, 2096, 9996, 30823};
    for (std::uint16_t first_year : starts) {
        FILETIME ticks = 0;
        ASSERT_TRUE(system_time_to_file_time(SYSTEMTIME{first_year, 1, 0, 1, 0, 0, 0, 0}, ticks));
        SYSTEMTIME previous{};
        ASSERT_TRUE(file_time_to_system_time(ticks, previous));
        for (int day = 1; day < 4 * 366; ++day) {
            ticks += kTicksPerDay;
            SYSTEMTIME current{};
            ASSERT_TRUE(file_time_to_system_time(ticks + 567 * 10'000, current));
            ASSERT_EQ((previous.day_of_week + 1) % 7, current.day_of_week);
            ASSERT_EQ(567, current.milliseconds);
            const bool next_day_in_month = current.day == previous.day + 1 && current.month == previous.month;
            const bool first_of_month = current.day == 1 && (current.month == previous.month + 1 ||
                                                             (current.month == 1 && previous.month == 12));
            ASSERT_TRUE(next_day_in_month || first_of_month)
                << previous.year << "-" << previous.month << "-" << previous.day;
            FILETIME back = 0;
            current.milliseconds = 0;
            ASSERT_TRUE(system_time_to_file_time(current, back));
            ASSERT_EQ(ticks, back);
            previous = current;
        }
    }
}

// Every day from 1 January 1601 to the last start time below 2^63 against
// a calendar kept here day by day, each at a different time of day; the
// conversions evaluate divisions by multiplications that are exact only over
// limited ranges, so every day is tried, also through a RecentDay (a new day,
// then the same day again). The times of day step by 7,919 seconds, prime to
// the 86,400 of a day, so every second of the day and every millisecond comes
// up too.
TEST(StartTime, EveryDayMatchesACalendarKeptDayByDay) {
    const auto days_in = [](std::uint32_t year, std::uint32_t month) -> std::uint32_t {
        if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
        return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
    };
    std::uint32_t year = 1601, month = 1, day = 1, weekday = 1;  // a Monday
    std::uint64_t mismatches = 0;
    RecentDay recent_from_ticks, recent_from_calendar;
    FILETIME day_start = 0;
    // Day n's n * 7,919 % 86,400, n % 1,000 and n % 10,000, kept as the days
    // go by: 64-bit remainders cost a library call each on 32-bit targets,
    // and the walk runs ten million days under an emulator there.
    std::uint32_t second_of_day = 0, millisecond = 0, tick_in_millisecond = 0;
    std::uint64_t n = 0;
    for (; day_start < FILETIME{1} << 63; ++n, day_start += kTicksPerDay) {
        const FILETIME ticks = day_start + second_of_day * kTicksPerSecond + millisecond * 10'000 + tick_in_millisecond;
        if (ticks < FILETIME{1} << 63) {
            SYSTEMTIME time{};
            const bool converted = file_time_to_system_time(ticks, time);
            const SYSTEMTIME expected{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                                      static_cast<std::uint16_t>(weekday), static_cast<std::uint16_t>(day),
                                      static_cast<std::uint16_t>(second_of_day / 3600),
                                      static_cast<std::uint16_t>(second_of_day / 60 % 60),
                                      static_cast<std::uint16_t>(second_of_day % 60),
                                      static_cast<std::uint16_t>(millisecond)};
            const auto equal = [](const SYSTEMTIME& a, const SYSTEMTIME& b) {
                return a.year == b.year && a.month == b.month && a.day_of_week == b.day_of_week && a.day == b.day &&
                       a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
                       a.milliseconds == b.milliseconds;
            };
            const bool same = converted && equal(time, expected);
            FILETIME back = 0;
            const bool back_same = year > 30827 || (system_time_to_file_time(expected, back) &&
                                                    back == ticks - tick_in_millisecond);
            // Through the RecentDay: a new day, then the same day again at
            // its last instant, both ways.
            const SYSTEMTIME last_of_day{expected.year, expected.month, expected.day_of_week, expected.day,
                                         23,            59,             59,                   999};
            SYSTEMTIME cached{};
            SYSTEMTIME cached_again{};
            const FILETIME later = day_start + kTicksPerDay - 1;
            const bool cached_same = file_time_to_system_time(ticks, cached, recent_from_ticks) &&
                                     equal(cached, expected) &&
                                     (later >= FILETIME{1} << 63 ||
                                      (file_time_to_system_time(later, cached_again, recent_from_ticks) &&
                                       equal(cached_again, last_of_day)));
            FILETIME cached_back = 0;
            const bool cached_back_same =
                year > 30827 || (system_time_to_file_time(expected, cached_back, recent_from_calendar) &&
                                 cached_back == back &&
                                 system_time_to_file_time(last_of_day, cached_back, recent_from_calendar) &&
                                 cached_back == later - 9'999);
            if (!same || !back_same || !cached_same || !cached_back_same) {
                if (++mismatches <= 5) ADD_FAILURE() << year << "-" << month << "-" << day << " (day " << n << ")";
            }
        }
        second_of_day = second_of_day + 7919 < 86'400 ? second_of_day + 7919 : second_of_day + 7919 - 86'400;
        millisecond = millisecond + 1 < 1000 ? millisecond + 1 : 0;
        tick_in_millisecond = tick_in_millisecond + 1 < 10'000 ? tick_in_millisecond + 1 : 0;
        weekday = (weekday + 1) % 7;
        if (++day > days_in(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(0u, mismatches);
    EXPECT_EQ(30828u, year);  // the walk reached past 14 September 30828
    EXPECT_EQ(n * 7919 % 86'400, second_of_day);
    EXPECT_EQ(n % 1000, millisecond);
    EXPECT_EQ(n % 10'000, tick_in_millisecond);
}

// A RecentDay must never hand out the date of another day: start times and
// calendar times in a mixed order, over a few days around month, year and
// leap-day edges, through one RecentDay each way and compared with the
// conversions that keep nothing.
TEST(StartTime, RecentDayGivesTheSameResultsInAnyOrder) {
    const SYSTEMTIME days[] = {{2000, 2, 0, 28, 0, 0, 0, 0}, {2000, 2, 0, 29, 0, 0, 0, 0}, {2000, 3, 0, 1, 0, 0, 0, 0},
                               {2000, 3, 0, 29, 0, 0, 0, 0}, {2001, 3, 0, 1, 0, 0, 0, 0}, {2026, 12, 0, 31, 0, 0, 0, 0},
                               {2027, 1, 0, 1, 0, 0, 0, 0},  {2027, 1, 0, 31, 0, 0, 0, 0}, {1601, 1, 0, 1, 0, 0, 0, 0},
                               {30827, 12, 0, 31, 0, 0, 0, 0}};
    RecentDay recent_from_ticks, recent_from_calendar;
    std::uint32_t state = 12345;
    for (int i = 0; i < 20'000; ++i) {
        state = state * 1'103'515'245u + 12'345u;
        SYSTEMTIME time = days[(state >> 16) % std::size(days)];
        time.hour = static_cast<std::uint16_t>(state % 25);  // 24 now and then: invalid
        time.minute = static_cast<std::uint16_t>(state / 7 % 60);
        time.second = static_cast<std::uint16_t>(state / 11 % 60);
        time.milliseconds = static_cast<std::uint16_t>(state / 13 % 1000);
        FILETIME plain = 1, cached = 1;
        const bool valid = system_time_to_file_time(time, plain);
        ASSERT_EQ(valid, system_time_to_file_time(time, cached, recent_from_calendar)) << i;
        ASSERT_EQ(plain, cached) << i;
        if (!valid) continue;
        SYSTEMTIME expected{}, back{};
        ASSERT_TRUE(file_time_to_system_time(plain, expected));
        ASSERT_TRUE(file_time_to_system_time(plain, back, recent_from_ticks));
        ASSERT_EQ(0, std::memcmp(&expected, &back, sizeof back)) << i;
    }
}

}  // namespace
}  // namespace skedmill
