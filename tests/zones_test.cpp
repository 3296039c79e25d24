// Which POSIX TZ rules --tz takes: every field at both ends of its range,
// and one past them, which the C library would quietly take as a zone
// without summer time (or refuse).
#include <gtest/gtest.h>

#include <string>

#include "platform/zones.hpp"

namespace skedmill::platform {
namespace {

TEST(PosixZoneRules, EachFieldAtAndPastTheEndsOfItsRange) {
    const struct {
        const char* rule;
        bool taken;
    } cases[] = {
        {"MSK-3", true},
        {"<+0530>-5:30", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"CET-1CEST,J1,J365", true},
        {"CET-1CEST,J0,J300", false},
        {"CET-1CEST,J60,J366", false},
        {"CET-1CEST,0,365", true},
        {"CET-1CEST,0,366", false},
        {"CET-1CEST,M1.1.0,M12.5.6", true},
        {"CET-1CEST,M0.5.0,M10.5.0/3", false},
        {"CET-1CEST,M3.5.0,M13.5.0", false},
        {"CET-1CEST,M3.6.0,M10.5.0", false},
        {"CET-1CEST,M3.0.0,M10.5.0/3", false},
        {"CET-1CEST,M3.5.0,M10.0.0/3", false},
        {"CET-1CEST,M3.5.7,M10.5.0", false},
        {"CET-1CEST,M3.5.0/167,M10.5.0/-167", true},
        {"CET-1CEST,M3.5.0/168,M10.5.0", false},
        {"CET-1CEST,M3.5.0", false},
        {"CET-1CEST", false},  // a summer time without its change rules
        {"CET-1CEST-2", false},
        {"CET-1CEST-2,M3.5.0,M10.5.0/3", true},
        {"CE-1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_posix_zone_rule(c.rule), c.taken) << c.rule;
}

}  // namespace
}  // namespace skedmill::platform
