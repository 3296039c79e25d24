// Wall clocks of named zones, from the system: an IANA name of its zone
// database (Europe/Moscow) or a POSIX TZ rule (MSK-3, CET-1CEST,M3.5.0,M10.5.0/3),
// as the C library reads them. Fixed offsets need none of this and are read
// by the caller on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace skedmill::platform {

enum class ZoneSelection : std::uint8_t {
    selected,       // the zone is now the one system_zone_offset answers for
    unknown,        // neither a zone of the database nor a well-formed rule
    leap_seconds,   // a zone of the database that counts leap seconds (right/...)
    not_available,  // this platform reads no named zones at all (Windows)
};

// Makes `name` the process's local zone, once, before any offset is asked
// for. A name is taken when the zone database (under $TZDIR, else
// /usr/share/zoneinfo) holds a zone file of that name (a leading ':' allowed),
// or when it is a well-formed POSIX TZ rule; anything else is `unknown`, where
// the C library would silently take UTC. A zone file with leap seconds is
// not taken (`leap_seconds`).
ZoneSelection select_system_zone(const std::string& name);

// The selected zone's offset from UTC (east positive, in seconds) at the
// instant `unix_seconds` (seconds since 1970-01-01 UTC). 0 before a zone is
// selected or when the C library cannot convert the instant.
std::int32_t system_zone_offset(std::int64_t unix_seconds);

// The offset from UTC (east positive, in seconds) of the machine's own local
// zone at the instant `unix_seconds`, as the user has it set up (TZ as the
// process got it, else the system's zone): for a run given no zone. Must not
// be mixed with select_system_zone in one run. 0 when the instant cannot be
// converted.
std::int32_t local_zone_offset(std::int64_t unix_seconds);

// Whether `rule` is a POSIX TZ rule: a standard name (three or more letters,
// or <...> of letters, digits, + and -), its offset ([+-]h[h][:mm[:ss]]),
// then optionally a daylight-saving name, its optional offset, and the two
// change rules, which a daylight-saving name needs (J1..J365, 0..365 or
// Mm.w.d with m 1..12, w 1..5, d 0..6, each with an optional /time). Names
// such as EST5EDT are taken from the zone database, where it has them. Pure.
bool is_posix_zone_rule(const std::string& rule);

}  // namespace skedmill::platform
