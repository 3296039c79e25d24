// XMLTV times: "YYYYMMDDhhmmss" or a prefix of it that ends with a whole
// field (YYYY, YYYYMM, YYYYMMDD, YYYYMMDDhh, YYYYMMDDhhmm), the missing fields
// taking their first value (month and day 1, time 0); then, after optional
// white space, an optional zone: an offset ("+0300", "-0530", "+05:45") or one
// of the common abbreviations with a single meaning, each a fixed offset
// (UTC, GMT, Z 0; BST +1; WET 0; WEST +1; CET +1; CEST +2; EET +2; EEST +3;
// MSK +3; EST -5; EDT -4; CST -6; CDT -5; MST -7; MDT -6; PST -8; PDT -7),
// in any letter case: no name on the list means two things in either case.
// No zone means UTC. White space around the whole is forgiven (providers
// write " 20150914060000 +0300"); nothing else is.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/start_time.hpp"

namespace skedmill {

struct XmltvTime {
    FILETIME wall_clock;                // the date and time as written, seconds included
    std::int32_t offset_seconds;        // the zone's offset from UTC (east positive), 0 when none
    bool zone_written;                  // false when the time carried no zone
};

// Parses an XMLTV time. False, leaving `out` untouched, for anything else: a
// malformed date, one that names no calendar time (a 30 February, an hour of
// 24, a year before 1601), an unknown zone name, an offset past +-14:00 or
// with minutes past 59, trailing bytes. Any bytes are safe to pass.
bool parse_xmltv_time(std::string_view text, XmltvTime& out);

}  // namespace skedmill
