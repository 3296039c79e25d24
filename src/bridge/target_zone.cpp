#include "bridge/target_zone.hpp"

namespace skedmill {
namespace {

bool same_letters_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

bool two_digits(std::string_view text, std::size_t at, std::int32_t& value) {
    if (text.size() < at + 2) return false;
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    value = (tens - '0') * 10 + (ones - '0');
    return true;
}

}  // namespace

bool parse_fixed_offset(std::string_view text, std::int32_t& offset_seconds) {
    for (const std::string_view utc : {"UTC", "GMT", "Z"}) {
        if (same_letters_ignoring_case(text, utc)) {
            offset_seconds = 0;
            return true;
        }
    }
    // A sign, two digits of hours, then nothing, two digits of minutes, or a
    // colon and two digits of minutes: "+03", "+0300", "+03:00".
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    if (!two_digits(text, 1, hours)) return false;
    const std::size_t minutes_at = text.size() == 6 && text[3] == ':' ? 4 : 3;
    if (text.size() != 3 && (text.size() != minutes_at + 2 || !two_digits(text, minutes_at, minutes))) return false;
    if (minutes > 59 || hours * 60 + minutes > 14 * 60) return false;
    offset_seconds = (hours * 3600 + minutes * 60) * (text[0] == '-' ? -1 : 1);
    return true;
}

namespace {

using target_zone_parts::kLastTick;

// `ticks` (on the time line) moved by `seconds` (an offset or its negation),
// when that stays on the line.
bool moved(std::int64_t ticks, std::int64_t seconds, std::int64_t& out) {
    const std::int64_t by = seconds * static_cast<std::int64_t>(kTicksPerSecond);
    if (by > 0 ? ticks > kLastTick - by : ticks < -by) return false;
    out = ticks + by;
    return true;
}

std::int32_t offset_at(const TargetZone& zone, std::int64_t utc) {
    return zone.offset_at(zone.context, static_cast<FILETIME>(utc));
}

}  // namespace

bool target_zone_parts::instant_by_offsets(const TargetZone& zone, FILETIME wall_clock, ZonedInstant& out) {
    if (wall_clock > static_cast<FILETIME>(kLastTick)) return false;
    const auto wall = static_cast<std::int64_t>(wall_clock);
    std::int64_t utc = 0;
    bool repeated = false;
    bool skipped = false;
    // Offsets lie within a day of UTC, so a day either side of the wall
    // clock is before and after the instant sought.
    const auto day = static_cast<std::int64_t>(kTicksPerDay);
    const std::int32_t before = offset_at(zone, wall >= day ? wall - day : 0);
    const std::int32_t after = offset_at(zone, wall <= kLastTick - day ? wall + day : kLastTick);
    // An offset is a solution when the clock, at wall - offset, runs on it.
    auto solves = [&](std::int32_t candidate, std::int64_t& instant) {
        return moved(wall, -std::int64_t{candidate}, instant) &&
               offset_at(zone, instant) == candidate;
    };
    std::int64_t first = 0;
    std::int64_t second = 0;
    const bool first_solves = solves(before, first);
    const bool second_solves = before != after && solves(after, second);
    if (first_solves && second_solves) {
        repeated = true;
        utc = first < second ? first : second;
    } else if (first_solves || second_solves) {
        utc = first_solves ? first : second;
    } else {
        // A gap: on the clock before the change the time existed; the
        // same instant reads later on the clock after it.
        skipped = true;
        if (!moved(wall, -std::int64_t{before}, utc)) return false;
    }
    const std::int32_t offset = offset_at(zone, utc);
    std::int64_t reads = 0;
    if (!moved(utc, offset, reads)) return false;
    out = ZonedInstant{static_cast<FILETIME>(utc), offset, static_cast<FILETIME>(reads), repeated, skipped};
    return true;
}

}  // namespace skedmill
