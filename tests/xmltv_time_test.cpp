/*
 * Tests parse_xmltv_time, which reads a date of the form YYYYMMDDhhmmss, or any whole-field prefix
 * of it, optionally followed by a numeric offset or a zone name, into an XmltvTime. Three tables
 * drive it: accepted date prefixes, accepted zones, and refused texts. A helper checks each
 * accepted case field by field. Each result starts from the sentinel values {1, 2, true}, so a
 * parse that leaves a field unwritten, or a refusal that writes one, shows up. The last test
 * checks that only the bytes inside the given string_view are read.
 */
#include <gtest/gtest.h>

#include <string>

#include "xmltv/xmltv_time.hpp"

namespace skedmill {
namespace {

// Start times worked out with Python's datetime, apart from the code under
// test: ticks = (t - datetime(1601, 1, 1)) in 100-ns units.
constexpr FILETIME k2015_01_01 = 0x01D02555E2B98000ull;
// Each constant is the local time named by its suffix (date, then hhmm or hhmmss), with no zone
// offset applied, because wall_clock keeps the time as written.
constexpr FILETIME k2015_09_01 = 0x01D0E449251AC000ull;
constexpr FILETIME k2015_09_14 = 0x01D0EE804C798000ull;
constexpr FILETIME k2015_09_14_0600 = 0x01D0EEB29713F000ull;
constexpr FILETIME k2015_09_14_0630 = 0x01D0EEB6C7F62400ull;
constexpr FILETIME k2015_09_14_063045 = 0x01D0EEB6E2C89880ull;

// Offsets are compared in seconds, so "-0530" is expected as -(5 * 3600 + 30 * 60) = -19800.
constexpr std::int32_t kHour = 3600;

// One accepted text and the three fields the parse must produce for it. The offset is kept apart
// from wall_clock rather than folded into it.
struct Case {
    const char* text;
    FILETIME wall_clock;
    std::int32_t offset_seconds;
    bool zone_written;
};

// SCOPED_TRACE adds the quoted text to every failure message, so a bad row in a table can be
// identified. The start values differ from every expected row: a zone-less text must still reset
// offset_seconds to 0 and zone_written to false.
void expect_parses(const Case& c) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    XmltvTime time{1, 2, true};
    // In a void helper, ASSERT_TRUE returns only from this call. Fields are not compared after a
    // refused parse, and the calling loop goes on to the next row.
    ASSERT_TRUE(parse_xmltv_time(c.text, time));
    EXPECT_EQ(time.wall_clock, c.wall_clock);
    EXPECT_EQ(time.offset_seconds, c.offset_seconds);
    EXPECT_EQ(time.zone_written, c.zone_written);
}

// A missing field takes its first value, so "2015" means 1 January 00:00:00. "16010101000000"
// gives 0 because FILETIME counts from the start of 1601.
TEST(XmltvTime, TheDateTimeAndEachPrefixOfItMissingFieldsTakingTheirFirstValue) {
    const Case cases[] = {
        {"2015", k2015_01_01, 0, false},
        {"201509", k2015_09_01, 0, false},
        {"20150914", k2015_09_14, 0, false},
        {"2015091406", k2015_09_14_0600, 0, false},
        {"201509140630", k2015_09_14_0630, 0, false},
        {"20150914063045", k2015_09_14_063045, 0, false},
        // Python's datetime, as above.
        {"16010101000000", 0, 0, false},
        {"99991231235959", 0x24C85A5ED127A980ull, 0, false},
        {"20240229120000", 0x01DA6B06D21DE000ull, 0, false},
        {"200004241830", 0x01BFAE1B19364400ull, 0, false},  // the classic one-entry guide
    };
    for (const Case& c : cases) expect_parses(c);
}

// A zone never shifts wall_clock: "+0300" still gives k2015_09_14_0600, with 10800 stored as the
// offset. A named zone sets zone_written just as a numeric offset does.
TEST(XmltvTime, OffsetsAndZoneNamesGiveTheirOffsetAndLeaveTheWallClockAsWritten) {
    const Case cases[] = {
        {"20150914060000 +0300", k2015_09_14_0600, 3 * kHour, true},
        {"20150914060000 -0530", k2015_09_14_0600, -(5 * kHour + 30 * 60), true},
        {"20150914060000 +05:45", k2015_09_14_0600, 5 * kHour + 45 * 60, true},
        {"20150914060000 -09:30", k2015_09_14_0600, -(9 * kHour + 30 * 60), true},
        {"20150914060000 +0000", k2015_09_14_0600, 0, true},
        {"20150914060000 -0000", k2015_09_14_0600, 0, true},
        {"20150914060000 +1400", k2015_09_14_0600, 14 * kHour, true},  // the largest offsets there are
        {"20150914060000 -14:00", k2015_09_14_0600, -14 * kHour, true},
        {"20150914060000 +0059", k2015_09_14_0600, 59 * 60, true},
        {"20150914060000+0300", k2015_09_14_0600, 3 * kHour, true},  // no space before the zone
        {"2015091406 +0300", k2015_09_14_0600, 3 * kHour, true},     // a prefix with a zone
        {"2015 -0100", k2015_01_01, -kHour, true},
        {"20150914060000 \t +0300", k2015_09_14_0600, 3 * kHour, true},
        // White space around the whole is forgiven.
        {"  20150914060000 +0300 ", k2015_09_14_0600, 3 * kHour, true},
        {"\t\r\n20150914060000\n", k2015_09_14_0600, 0, false},
        // Every name, with its one meaning.
        {"20150914060000 UTC", k2015_09_14_0600, 0, true},
        {"20150914060000 GMT", k2015_09_14_0600, 0, true},
        {"20150914060000 Z", k2015_09_14_0600, 0, true},
        {"20150914060000Z", k2015_09_14_0600, 0, true},
        {"20150914060000 BST", k2015_09_14_0600, kHour, true},
        {"20150914060000 WET", k2015_09_14_0600, 0, true},
        {"20150914060000 WEST", k2015_09_14_0600, kHour, true},
        {"20150914060000 CET", k2015_09_14_0600, kHour, true},
        {"20150914060000 CEST", k2015_09_14_0600, 2 * kHour, true},
        {"20150914060000 EET", k2015_09_14_0600, 2 * kHour, true},
        {"20150914060000 EEST", k2015_09_14_0600, 3 * kHour, true},
        {"20150914060000 MSK", k2015_09_14_0600, 3 * kHour, true},
        {"20150914060000 EST", k2015_09_14_0600, -5 * kHour, true},
        {"20150914060000 EDT", k2015_09_14_0600, -4 * kHour, true},
        {"20150914060000 CST", k2015_09_14_0600, -6 * kHour, true},
        {"20150914060000 CDT", k2015_09_14_0600, -5 * kHour, true},
        {"20150914060000 MST", k2015_09_14_0600, -7 * kHour, true},
        {"20150914060000 MDT", k2015_09_14_0600, -6 * kHour, true},
        {"20150914060000 PST", k2015_09_14_0600, -8 * kHour, true},
        {"20150914060000 PDT", k2015_09_14_0600, -7 * kHour, true},
        // Names in any letter case.
        {"20150914060000 msk", k2015_09_14_0600, 3 * kHour, true},
        {"20150914060000 Cest", k2015_09_14_0600, 2 * kHour, true},
        {"20150914060000 z", k2015_09_14_0600, 0, true},
    };
    for (const Case& c : cases) expect_parses(c);
}

// Every refusal must leave all three fields at their start values. The parser therefore has to
// check the whole text before it writes any field. The leap-year rows show the century rule:
// 20240229 is accepted, while 20230229 and 21000229 are refused.
TEST(XmltvTime, AnythingElseIsRefusedAndLeavesTheResultAlone) {
    const char* const cases[] = {
        "", "   ", "201", "20150", "2015091", "201509140", "20150914063", "2015091406304",  // not a whole field
        "201509140630450",                                                               // a digit too many
        "16001231235959",                                                                // before 1601
        "201500", "201513", "20150900", "20150931", "20150230", "20230229", "21000229",  // no such day
        "2015091424", "201509140660", "20150914063060",                                 // no such time of day
        "20150914060000 +1401", "20150914060000 -14:01", "20150914060000 +1500",        // past 14 hours
        "20150914060000 +0360", "20150914060000 +03:60",                                // no such minute
        "20150914060000 +03", "20150914060000 +030", "20150914060000 +03000", "20150914060000 +3:00",
        "20150914060000 +03:0", "20150914060000 +03-00", "20150914060000 +", "20150914060000 -",
        "20150914060000 0300", "20150914060000 ++0300", "20150914060000 +-300", "20150914060000 +03:00:00",
        "20150914060000 +0300 MSK", "20150914060000 MSK +0300",                          // two zones
        "20150914060000 IST", "20150914060000 XYZ", "20150914060000 UTCX", "20150914060000 UT",  // no such name
        "20150914060000 CES", "20150914060000 M5K",
        "20150914060000.000", "2015-09-14", "20150914 060000", "x20150914060000", "20150914060000x",
        "\xD9\xA2" "0150914060000",  // an Arabic-Indic digit
        "20150914060000 +\xD9\xA0" "300",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        // The same sentinel values as expect_parses, so unwritten fields can be told apart from
        // written ones.
        XmltvTime time{1, 2, true};
        EXPECT_FALSE(parse_xmltv_time(text, time));
        EXPECT_EQ(time.wall_clock, 1u);
        EXPECT_EQ(time.offset_seconds, 2);
        EXPECT_TRUE(time.zone_written);
    }
}

TEST(XmltvTime, TheTextEndsWhereTheViewEnds) {
    // A view into a longer buffer: the bytes after it are not part of the time.
    const std::string buffer = "20150914060000 +0300MSK";
    // One value-initialised result is reused across both parses. The second parse must therefore
    // clear the zone_written set by the first.
    XmltvTime time{};
    // The first 20 bytes are "20150914060000 +0300". If the parser read past the view into "MSK",
    // this text would fall under the two-zones rule and be refused.
    ASSERT_TRUE(parse_xmltv_time(std::string_view(buffer).substr(0, 20), time));
    EXPECT_EQ(time.offset_seconds, 3 * kHour);
    // Eight bytes are "20150914", which must parse to midnight with no zone. It also overwrites
    // the +0300 offset left by the first parse.
    ASSERT_TRUE(parse_xmltv_time(std::string_view(buffer).substr(0, 8), time));
    EXPECT_EQ(time.wall_clock, k2015_09_14);
    EXPECT_FALSE(time.zone_written);
}

}  // namespace
}  // namespace skedmill
