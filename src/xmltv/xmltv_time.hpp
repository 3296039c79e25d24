// XMLTV times: "YYYYMMDDhhmmss" or a prefix of it (at least the year), then
// optionally white space and a zone: an offset ("+0300", "-0530") or one of
// the common abbreviations with a single meaning (UTC, GMT, BST, WET, WEST,
// CET, CEST, EET, EEST, MSK, EST, EDT, CST, CDT, MST, MDT, PST, PDT). No zone
// means UTC.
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

// Parses an XMLTV time. False for anything else: a malformed date, one that
// names no calendar time (a 30 February, an hour of 24), an unknown zone name,
// an offset past +-14:00, trailing bytes.
bool parse_xmltv_time(std::string_view text, XmltvTime& out);

}  // namespace skedmill
