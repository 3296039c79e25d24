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

}  // namespace skedmill
