#include "platform/zones.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string_view>

#include "platform/files.hpp"

namespace skedmill::platform {
namespace {

// Reads the rule piece by piece; every step moves `at` past what it took.
struct RuleReader {
    std::string_view text;
    std::size_t at = 0;

    bool at_end() const { return at == text.size(); }
    bool take(char c) {
        if (at < text.size() && text[at] == c) return ++at, true;
        return false;
    }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    // 1..`most` digits, their value from `smallest` to `largest`.
    bool number(std::size_t most, std::uint32_t largest, std::uint32_t smallest = 0) {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (at < text.size() && is_digit(text[at]) && digits < most) {
            value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
            ++at;
            ++digits;
        }
        return digits > 0 && value >= smallest && value <= largest;
    }

    bool zone_name() {
        const std::size_t start = at;
        if (take('<')) {
            while (at < text.size() && (is_letter(text[at]) || is_digit(text[at]) || text[at] == '+' ||
                                        text[at] == '-')) {
                ++at;
            }
            return at - start - 1 >= 3 && take('>');
        }
        while (at < text.size() && is_letter(text[at])) ++at;
        return at - start >= 3;
    }

    // [+-]h[h][:mm[:ss]]; a change time may run to 167 hours.
    bool clock(std::uint32_t largest_hour) {
        if (!take('+')) take('-');
        if (!number(3, largest_hour)) return false;
        if (take(':')) {
            if (!number(2, 59)) return false;
            if (take(':') && !number(2, 59)) return false;
        }
        return true;
    }

    // Jn (n from 1: February 29 never counted), n (from 0), Mm.w.d (the
    // months and weeks from 1). The C library reads a J0, a month 0 or a
    // week 0 as some other day than the rule can mean (no change at all, or
    // one on a wrong day), so such a rule would be hours off for months
    // without a word.
    bool change_rule() {
        if (take('J')) {
            if (!number(3, 365, 1)) return false;
        } else if (take('M')) {
            if (!number(2, 12, 1) || !take('.') || !number(1, 5, 1) || !take('.') || !number(1, 6)) return false;
        } else if (!number(3, 365)) {
            return false;
        }
        return !take('/') || clock(167);
    }
};

}  // namespace

bool is_posix_zone_rule(const std::string& rule) {
    RuleReader reader{rule};
    if (!reader.zone_name() || !reader.clock(24)) return false;
    if (reader.at_end()) return true;
    // A summer time needs its change rules: without them the C library takes
    // the changes of its "posixrules" zone (the United States' on most
    // systems), and summer would begin and end on other dates without a word.
    if (!reader.zone_name()) return false;
    if (!reader.at_end() && reader.text[reader.at] != ',' && !reader.clock(24)) return false;
    return reader.take(',') && reader.change_rule() && reader.take(',') && reader.change_rule() && reader.at_end();
}

#ifdef _WIN32
ZoneSelection select_system_zone(const std::string&) { return ZoneSelection::not_available; }

std::int32_t system_zone_offset(std::int64_t) { return 0; }

std::int32_t local_zone_offset(std::int64_t unix_seconds) {
    // The C runtime's local time, read back as if it were UTC: the difference is the offset.
    const auto instant = static_cast<__time64_t>(unix_seconds);
    std::tm local{};
    if (_localtime64_s(&local, &instant) != 0) return 0;
    const __time64_t as_utc = _mkgmtime64(&local);
    return as_utc == -1 ? 0 : static_cast<std::int32_t>(as_utc - instant);
}
#else
namespace {

enum class ZoneFile : std::uint8_t { none, plain, leap_seconds };

// A zone file starts with a 44-byte header: "TZif", a version byte, 15
// reserved bytes, then six 4-byte big-endian counts (of UT/local indicators,
// standard/wall indicators, leap-second records, transition times, local
// time types and abbreviation bytes). From version '2' on, a second header
// follows the first block of data (whose size the counts give), with the
// counts of the block of 64-bit data that the C library reads; a "slim"
// file leaves the first block empty. A zone with leap-second records (those
// under right/) counts time with leap seconds, and the C library's
// conversions of our instants, which have none, would put each change some
// 27 seconds late: an hour off at a change that a programme starts on.
ZoneFile zone_file(const std::string& path) {
    if (path_kind(path) != PathKind::file) return ZoneFile::none;
    std::ifstream in(path, std::ios::binary);
    unsigned char header[44] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || std::string_view(reinterpret_cast<const char*>(header), 4) != "TZif") return ZoneFile::none;
    const auto count = [&header](int k) {
        const unsigned char* at = header + 20 + 4 * k;
        return std::uint64_t{at[0]} << 24 | std::uint64_t{at[1]} << 16 | std::uint64_t{at[2]} << 8 | at[3];
    };
    if (count(2) != 0) return ZoneFile::leap_seconds;
    if (header[4] < '2') return ZoneFile::plain;
    // Transition times and their type indices (4 + 1 bytes each), types of
    // 6 bytes, the abbreviations, leap-second records of 8 bytes, indicators.
    const std::uint64_t first_block = count(3) * 5 + count(4) * 6 + count(5) + count(2) * 8 + count(1) + count(0);
    in.seekg(static_cast<std::streamoff>(sizeof header + first_block));
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A second header that cannot be read leaves the zone to the C library, as before.
    if (!in || std::string_view(reinterpret_cast<const char*>(header), 4) != "TZif") return ZoneFile::plain;
    return count(2) != 0 ? ZoneFile::leap_seconds : ZoneFile::plain;
}

// A name inside the database: relative, no step up out of it.
bool is_database_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

ZoneSelection select_system_zone(const std::string& name) {
    const std::string_view file_name = !name.empty() && name.front() == ':' ? std::string_view(name).substr(1) : name;
    std::string directory;
    if (!environment_variable("TZDIR", directory) || directory.empty()) directory = "/usr/share/zoneinfo";
    const ZoneFile file =
        is_database_name(file_name) ? zone_file(directory + "/" + std::string(file_name)) : ZoneFile::none;
    if (file == ZoneFile::leap_seconds) return ZoneSelection::leap_seconds;
    if (file == ZoneFile::none && !is_posix_zone_rule(name)) return ZoneSelection::unknown;
    if (::setenv("TZ", name.c_str(), 1) != 0) return ZoneSelection::unknown;
    ::tzset();
    return ZoneSelection::selected;
}

std::int32_t system_zone_offset(std::int64_t unix_seconds) {
    // A 32-bit time_t holds 1901..2038 only; instants past it are taken at its edge.
    constexpr auto kEarliest = static_cast<std::int64_t>(std::numeric_limits<std::time_t>::min());
    constexpr auto kLatest = static_cast<std::int64_t>(std::numeric_limits<std::time_t>::max());
    const auto instant =
        static_cast<std::time_t>(unix_seconds < kEarliest ? kEarliest : unix_seconds > kLatest ? kLatest : unix_seconds);
    std::tm local{};
    if (!::localtime_r(&instant, &local)) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::int32_t local_zone_offset(std::int64_t unix_seconds) {
    // localtime_r need not read TZ itself; once is enough, the zone stays.
    static const bool read_zone = [] {
        ::tzset();
        return true;
    }();
    (void)read_zone;
    return system_zone_offset(unix_seconds);
}
#endif

}  // namespace skedmill::platform
