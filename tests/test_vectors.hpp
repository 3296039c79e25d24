// Known start times, computed apart from the code under test (date arithmetic
// over the proleptic Gregorian calendar: day ordinals plus 400-year cycles of
// 146,097 days). One table for every test and every platform.
#pragma once

#include <cstdint>
#include <string_view>

namespace skedmill::vectors {

struct KnownStartTime {
    // year, month, day of week (0 = Sunday), day, hour, minute, second, milliseconds
    std::uint16_t fields[8];
    std::uint64_t ticks;
};

inline constexpr KnownStartTime kKnownStartTimes[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0x0000000000000000ull},           // the first instant
    {{1601, 12, 1, 31, 23, 59, 59, 999}, 0x00011ED178C698F0ull},    // end of the first year
    {{1700, 3, 1, 1, 0, 0, 0, 0}, 0x006F2C3A75258000ull},           // 1700 is no leap year
    {{1900, 2, 3, 28, 12, 0, 0, 0}, 0x014F65342F0AA000ull},
    {{1900, 3, 4, 1, 0, 0, 0, 0}, 0x014F6598C43F8000ull},           // 1900 has no 29 February
    {{1970, 1, 4, 1, 0, 0, 0, 0}, 0x019DB1DED53E8000ull},           // the Unix epoch
    {{2000, 2, 2, 29, 6, 15, 0, 0}, 0x01BF827C4ED80A00ull},         // 2000 is a leap year
    {{2000, 4, 1, 24, 18, 30, 0, 0}, 0x01BFAE1B19364400ull},        // the classic one-entry guide
    {{2004, 2, 0, 29, 23, 59, 0, 0}, 0x01C3FF1FFFF7BA00ull},        // a Sunday leap day
    {{2024, 12, 2, 31, 0, 1, 0, 0}, 0x01DB5B171313C600ull},
    {{2100, 3, 1, 1, 0, 0, 0, 0}, 0x022F9FC03DC34000ull},
    {{9999, 12, 5, 31, 23, 59, 0, 0}, 0x24C85A5EADFCFA00ull},
    {{10000, 1, 6, 1, 0, 0, 0, 0}, 0x24C85A5ED1C04000ull},
    // The last instant before each kind of boundary and the first after it
    // (computed with Python's datetime: ticks = (t - datetime(1601, 1, 1)) in
    // 100-ns units; past year 9999, whole 400-year cycles of 146,097 days, a
    // whole number of weeks, moved back first).
    {{1604, 2, 0, 29, 23, 59, 59, 999}, 0x00038B9A5B1D18F0ull},   // the last day of a leap February
    {{1604, 3, 1, 1, 0, 0, 0, 0}, 0x00038B9A5B1D4000ull},
    {{1604, 12, 5, 31, 23, 59, 59, 999}, 0x00047C0F0D8498F0ull},  // the last day of a leap year
    {{1605, 1, 6, 1, 0, 0, 0, 0}, 0x00047C0F0D84C000ull},
    {{1700, 12, 5, 31, 23, 59, 59, 999}, 0x00701CAF278CD8F0ull},  // the last day of a century
    {{1701, 1, 6, 1, 0, 0, 0, 0}, 0x00701CAF278D0000ull},
    {{1800, 12, 3, 31, 23, 59, 59, 999}, 0x00E0395E4F19D8F0ull},
    {{1801, 1, 4, 1, 0, 0, 0, 0}, 0x00E0395E4F1A0000ull},
    {{1900, 12, 1, 31, 23, 59, 59, 999}, 0x0150560D76A6D8F0ull},
    {{1901, 1, 2, 1, 0, 0, 0, 0}, 0x0150560D76A70000ull},
    {{1996, 12, 2, 31, 23, 59, 59, 999}, 0x01BBF776BB18D8F0ull},  // the last day of a leap year
    {{1997, 1, 3, 1, 0, 0, 0, 0}, 0x01BBF776BB190000ull},
    {{2000, 12, 0, 31, 23, 59, 59, 999}, 0x01C07385C89D98F0ull},  // the last day of a 400-year cycle
    {{2001, 1, 1, 1, 0, 0, 0, 0}, 0x01C07385C89DC000ull},
    {{2023, 12, 0, 31, 23, 59, 59, 999}, 0x01DA3C45768998F0ull},  // the last day of a common year
    {{2024, 1, 1, 1, 0, 0, 0, 0}, 0x01DA3C457689C000ull},
    {{2024, 2, 4, 29, 23, 59, 59, 999}, 0x01DA6B6B675298F0ull},
    {{2024, 3, 5, 1, 0, 0, 0, 0}, 0x01DA6B6B6752C000ull},
    {{2100, 2, 0, 28, 23, 59, 59, 999}, 0x022F9FC03DC318F0ull},   // a common February (1 March 2100 is above)
    {{2100, 12, 5, 31, 23, 59, 59, 999}, 0x02309034F02A98F0ull},  // the last day of a century
    {{2101, 1, 6, 1, 0, 0, 0, 0}, 0x02309034F02AC000ull},
    {{2400, 2, 2, 29, 23, 59, 59, 999}, 0x037FF696DED3D8F0ull},   // divisible by 400: a leap year
    {{2400, 3, 3, 1, 0, 0, 0, 0}, 0x037FF696DED40000ull},
    {{2400, 12, 0, 31, 23, 59, 59, 999}, 0x0380E70B913B58F0ull},  // the last day of a 400-year cycle
    {{2401, 1, 1, 1, 0, 0, 0, 0}, 0x0380E70B913B8000ull},
    {{30800, 12, 0, 31, 23, 59, 59, 999}, 0x7FE0F12634FB98F0ull},  // the last whole 400-year cycle
    {{30801, 1, 1, 1, 0, 0, 0, 0}, 0x7FE0F12634FBC000ull},
    {{30827, 12, 5, 31, 23, 59, 0, 0}, 0x7FFF35F4CCA93A00ull},      // the last valid minute
    {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},   // the last valid calendar time
};

// 23:59 on the last day of every month of a century year that is no leap
// year, one that is, a common year and a leap year (Python's datetime, as
// above). The day after each is no date.
inline constexpr KnownStartTime kLastDaysOfMonths[] = {
    {{1900, 1, 3, 31, 23, 59, 0, 0}, 0x014F4F97FCEB3A00ull},
    {{1900, 2, 3, 28, 23, 59, 0, 0}, 0x014F6598A07C3A00ull},
    {{1900, 3, 6, 31, 23, 59, 0, 0}, 0x014F7DF4C34A7A00ull},
    {{1900, 4, 1, 30, 23, 59, 0, 0}, 0x014F9587BBAEFA00ull},
    {{1900, 5, 4, 31, 23, 59, 0, 0}, 0x014FADE3DE7D3A00ull},
    {{1900, 6, 6, 30, 23, 59, 0, 0}, 0x014FC576D6E1BA00ull},
    {{1900, 7, 2, 31, 23, 59, 0, 0}, 0x014FDDD2F9AFFA00ull},
    {{1900, 8, 5, 31, 23, 59, 0, 0}, 0x014FF62F1C7E3A00ull},
    {{1900, 9, 0, 30, 23, 59, 0, 0}, 0x01500DC214E2BA00ull},
    {{1900, 10, 3, 31, 23, 59, 0, 0}, 0x0150261E37B0FA00ull},
    {{1900, 11, 5, 30, 23, 59, 0, 0}, 0x01503DB130157A00ull},
    {{1900, 12, 1, 31, 23, 59, 0, 0}, 0x0150560D52E3BA00ull},
    {{2000, 1, 1, 31, 23, 59, 0, 0}, 0x01BF6C4724783A00ull},
    {{2000, 2, 2, 29, 23, 59, 0, 0}, 0x01BF8310F272FA00ull},
    {{2000, 3, 5, 31, 23, 59, 0, 0}, 0x01BF9B6D15413A00ull},
    {{2000, 4, 0, 30, 23, 59, 0, 0}, 0x01BFB3000DA5BA00ull},
    {{2000, 5, 3, 31, 23, 59, 0, 0}, 0x01BFCB5C3073FA00ull},
    {{2000, 6, 5, 30, 23, 59, 0, 0}, 0x01BFE2EF28D87A00ull},
    {{2000, 7, 1, 31, 23, 59, 0, 0}, 0x01BFFB4B4BA6BA00ull},
    {{2000, 8, 4, 31, 23, 59, 0, 0}, 0x01C013A76E74FA00ull},
    {{2000, 9, 6, 30, 23, 59, 0, 0}, 0x01C02B3A66D97A00ull},
    {{2000, 10, 2, 31, 23, 59, 0, 0}, 0x01C0439689A7BA00ull},
    {{2000, 11, 4, 30, 23, 59, 0, 0}, 0x01C05B29820C3A00ull},
    {{2000, 12, 0, 31, 23, 59, 0, 0}, 0x01C07385A4DA7A00ull},
    {{2023, 1, 2, 31, 23, 59, 0, 0}, 0x01D935CFFCCDFA00ull},
    {{2023, 2, 2, 28, 23, 59, 0, 0}, 0x01D94BD0A05EFA00ull},
    {{2023, 3, 5, 31, 23, 59, 0, 0}, 0x01D9642CC32D3A00ull},
    {{2023, 4, 0, 30, 23, 59, 0, 0}, 0x01D97BBFBB91BA00ull},
    {{2023, 5, 3, 31, 23, 59, 0, 0}, 0x01D9941BDE5FFA00ull},
    {{2023, 6, 5, 30, 23, 59, 0, 0}, 0x01D9ABAED6C47A00ull},
    {{2023, 7, 1, 31, 23, 59, 0, 0}, 0x01D9C40AF992BA00ull},
    {{2023, 8, 4, 31, 23, 59, 0, 0}, 0x01D9DC671C60FA00ull},
    {{2023, 9, 6, 30, 23, 59, 0, 0}, 0x01D9F3FA14C57A00ull},
    {{2023, 10, 2, 31, 23, 59, 0, 0}, 0x01DA0C563793BA00ull},
    {{2023, 11, 4, 30, 23, 59, 0, 0}, 0x01DA23E92FF83A00ull},
    {{2023, 12, 0, 31, 23, 59, 0, 0}, 0x01DA3C4552C67A00ull},
    {{2024, 1, 3, 31, 23, 59, 0, 0}, 0x01DA54A17594BA00ull},
    {{2024, 2, 4, 29, 23, 59, 0, 0}, 0x01DA6B6B438F7A00ull},
    {{2024, 3, 0, 31, 23, 59, 0, 0}, 0x01DA83C7665DBA00ull},
    {{2024, 4, 2, 30, 23, 59, 0, 0}, 0x01DA9B5A5EC23A00ull},
    {{2024, 5, 5, 31, 23, 59, 0, 0}, 0x01DAB3B681907A00ull},
    {{2024, 6, 0, 30, 23, 59, 0, 0}, 0x01DACB4979F4FA00ull},
    {{2024, 7, 3, 31, 23, 59, 0, 0}, 0x01DAE3A59CC33A00ull},
    {{2024, 8, 6, 31, 23, 59, 0, 0}, 0x01DAFC01BF917A00ull},
    {{2024, 9, 1, 30, 23, 59, 0, 0}, 0x01DB1394B7F5FA00ull},
    {{2024, 10, 4, 31, 23, 59, 0, 0}, 0x01DB2BF0DAC43A00ull},
    {{2024, 11, 6, 30, 23, 59, 0, 0}, 0x01DB4383D328BA00ull},
    {{2024, 12, 2, 31, 23, 59, 0, 0}, 0x01DB5BDFF5F6FA00ull},
};

// The largest start time that has a calendar time: 2^63 - 1 ticks is
// 30828-09-14 02:48:05.477, a Thursday.
inline constexpr KnownStartTime kLastRepresentable = {{30828, 9, 4, 14, 2, 48, 5, 477}, 0x7FFFFFFFFFFFFFFFull};

// The one-entry guide: 24 April 2000 18:30, "News".
inline constexpr std::uint64_t kOneEntryStartTime = 0x01BFAE1B19364400ull;
inline constexpr std::string_view kOneEntryListing = "24 4 2000 18 30 1\r\nNews\r\n";
inline constexpr std::uint8_t kOneEntryIndex[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x44, 0x36,
                                                  0x19, 0x1B, 0xAE, 0xBF, 0x01, 0x1A, 0x00};
inline constexpr std::string_view kHeader{"JTV 3.x TV Program Data\n\n\n", 26};
inline constexpr std::uint8_t kOneEntryTitleRecord[] = {0x04, 0x00, 'N', 'e', 'w', 's'};

}  // namespace skedmill::vectors
