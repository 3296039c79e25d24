// The wall clock that a guide's start times are written in. JTV start times
// carry no zone: they are the clock a viewer reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/start_time.hpp"

namespace skedmill {

// The offset from UTC (east positive, in seconds) of a zone's wall clock at
// the UTC instant `utc` (FILETIME ticks). Given by the platform for zones of
// its database or C library; must be pure for a given context.
using UtcOffsetFunction = std::int32_t (*)(const void* context, FILETIME utc);

struct TargetZone {
    // No --tz: each programme keeps the wall-clock time written in its XMLTV.
    bool keep_written_wall_clock = true;
    // Otherwise the offset at each instant: `offset_at` when set, else the fixed offset.
    std::int32_t fixed_offset_seconds = 0;
    UtcOffsetFunction offset_at = nullptr;
    const void* context = nullptr;
};

// Parses a fixed zone as --tz takes it on every platform: "UTC" (or "GMT",
// "Z"), "+03:00", "+0300", "-0530", "+03", up to +-14:00. False otherwise.
bool parse_fixed_offset(std::string_view text, std::int32_t& offset_seconds);

// A guide's wall-clock time placed on the time line.
struct ZonedInstant {
    FILETIME utc;                 // the instant
    std::int32_t offset_seconds;  // the zone's offset in force at that instant
    FILETIME wall_clock;          // utc + offset: the clock as it reads then (later than asked in a gap)
    bool repeated;                // the clock read this twice (autumn); the first time was taken
    bool skipped;                 // the clock never read this (spring); moved on by the gap's length
};

// The instant at which the zone's clock reads `wall_clock`. The offset comes
// from `offset_at` when set, else the fixed offset (keep_written_wall_clock
// is not looked at). A time the clock reads twice is taken the first time;
// one inside a gap is moved forward by the gap's length (02:30 becomes 03:30
// where 02:00 jumps to 03:00). The candidates are the offsets a day before
// and a day after, which assumes the zone changes at most once in those two
// days, as every zone of the databases does. False, leaving `out` untouched,
// when the instant or the clock then would lie before 1601 or at or past
// 2^63 ticks; any offset function and any wall clock are safe to pass.
inline bool wall_clock_to_instant(const TargetZone& zone, FILETIME wall_clock, ZonedInstant& out);

namespace target_zone_parts {

// The last tick of the time line.
inline constexpr std::int64_t kLastTick = static_cast<std::int64_t>(kFirstUnrepresentableStartTime - 1);

// wall_clock_to_instant for a zone with `offset_at` (target_zone.cpp).
bool instant_by_offsets(const TargetZone& zone, FILETIME wall_clock, ZonedInstant& out);

}  // namespace target_zone_parts

// A fixed offset is inline, a subtraction and two bounds: it is the usual
// case, once for every record of a guide.
inline bool wall_clock_to_instant(const TargetZone& zone, FILETIME wall_clock, ZonedInstant& out) {
    using target_zone_parts::kLastTick;
    if (zone.offset_at != nullptr) return target_zone_parts::instant_by_offsets(zone, wall_clock, out);
    if (wall_clock > static_cast<FILETIME>(kLastTick)) return false;
    const auto wall = static_cast<std::int64_t>(wall_clock);
    const std::int64_t by = std::int64_t{zone.fixed_offset_seconds} * static_cast<std::int64_t>(kTicksPerSecond);
    // The instant, wall - by, stays on the line; the clock then reads wall again.
    if (by > 0 ? wall < by : wall > kLastTick + by) return false;
    out = ZonedInstant{static_cast<FILETIME>(wall - by), zone.fixed_offset_seconds, wall_clock, false, false};
    return true;
}

}  // namespace skedmill
