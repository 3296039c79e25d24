// Channel guides -> XMLTV text, in memory: the exact text of small guides
// (written out by hand), titles in UTF-8 and in single-byte pages, stops,
// gap entries, channel ids, and the wall clock of a zone with summer time.
// Then XMLTV -> guide pairs -> XMLTV again, read back by our XMLTV reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/target_zone.hpp"
#include "bridge/to_jtv.hpp"
#include "bridge/to_xmltv.hpp"
#include "formats/guide_pair.hpp"
#include "xmltv/xmltv_reader.hpp"
#include "xmltv/xmltv_time.hpp"

namespace skedmill {
namespace {

// Start times worked out with Python's datetime, apart from the code under
// test: ticks = (t - datetime(1601, 1, 1)) in 100-ns units.
constexpr FILETIME k2015_09_14_0600 = 0x01D0EEB29713F000ull;
constexpr FILETIME kMarch31 = 0x1DA82FE5FB74000ull;    // 2024-03-31 00:00
constexpr FILETIME kOctober27 = 0x1DB28032A76C000ull;  // 2024-10-27 00:00
constexpr FILETIME kMinute = 600'000'000;

// Europe/Berlin in 2024: CEST (+2) from 31 March 01:00 UTC to 27 October
// 01:00 UTC, CET (+1) before and after.
std::int32_t berlin_offset(const void*, FILETIME utc) {
    return utc >= kMarch31 + 60 * kMinute && utc < kOctober27 + 60 * kMinute ? 7200 : 3600;
}

TargetZone berlin() {
    TargetZone zone;
    zone.keep_written_wall_clock = false;
    zone.offset_at = berlin_offset;
    return zone;
}

TargetZone fixed(std::int32_t offset_seconds) {
    TargetZone zone;
    zone.keep_written_wall_clock = false;
    zone.fixed_offset_seconds = offset_seconds;
    return zone;
}

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
    "<tv generator-info-name=\"skedmill-xmltv 0.9\">\n";

struct Channel {
    std::string name;
    std::vector<GuideRecord> records;
};

std::string convert(const ToXmltvOptions& options, const std::vector<Channel>& channels, ToXmltvSummary& summary) {
    std::string out;
    append_xmltv_start(options, out, summary);
    for (const Channel& channel : channels) append_channel_of(options, channel.name, out, summary);
    for (const Channel& channel : channels) {
        EXPECT_TRUE(append_programmes_of(options, channel.name, channel.records, out, summary));
    }
    append_xmltv_end(out);
    return out;
}

ToXmltvOptions options_in(TargetZone zone) {
    ToXmltvOptions options;
    options.zone = zone;
    options.generator_version = "0.9";
    return options;
}

// ---- Wall clock to instant -------------------------------------------------

struct ZoneCase {
    FILETIME wall;
    FILETIME utc;
    std::int32_t offset;
    FILETIME reads;
    bool repeated;
    bool skipped;
};

void expect_instants(const TargetZone& zone, const std::vector<ZoneCase>& cases) {
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wall " << c.wall);
        ZonedInstant instant{};
        ASSERT_TRUE(wall_clock_to_instant(zone, c.wall, instant));
        EXPECT_EQ(instant.utc, c.utc);
        EXPECT_EQ(instant.offset_seconds, c.offset);
        EXPECT_EQ(instant.wall_clock, c.reads);
        EXPECT_EQ(instant.repeated, c.repeated);
        EXPECT_EQ(instant.skipped, c.skipped);
    }
}

TEST(WallClockToInstant, SpringGapMovesForwardByItsLength) {
    const FILETIME m = kMarch31;
    expect_instants(berlin(), {
                                  {m + 119 * kMinute, m + 59 * kMinute, 3600, m + 119 * kMinute, false, false},
                                  {m + 120 * kMinute, m + 60 * kMinute, 7200, m + 180 * kMinute, false, true},
                                  {m + 150 * kMinute, m + 90 * kMinute, 7200, m + 210 * kMinute, false, true},
                                  {m + 179 * kMinute, m + 119 * kMinute, 7200, m + 239 * kMinute, false, true},
                                  {m + 180 * kMinute, m + 60 * kMinute, 7200, m + 180 * kMinute, false, false},
                                  {m + 210 * kMinute, m + 90 * kMinute, 7200, m + 210 * kMinute, false, false},
                              });
}

TEST(WallClockToInstant, AutumnRepeatTakesTheFirstOccurrence) {
    const FILETIME o = kOctober27;
    expect_instants(berlin(), {
                                  {o + 119 * kMinute, o - 1 * kMinute, 7200, o + 119 * kMinute, false, false},
                                  {o + 120 * kMinute, o, 7200, o + 120 * kMinute, true, false},
                                  {o + 150 * kMinute, o + 30 * kMinute, 7200, o + 150 * kMinute, true, false},
                                  {o + 179 * kMinute, o + 59 * kMinute, 7200, o + 179 * kMinute, true, false},
                                  {o + 180 * kMinute, o + 120 * kMinute, 3600, o + 180 * kMinute, false, false},
                              });
}

TEST(WallClockToInstant, FixedOffsetsAndTheEndsOfTheTimeLine) {
    const FILETIME t = k2015_09_14_0600;
    expect_instants(fixed(3 * 3600), {{t, t - 180 * kMinute, 3 * 3600, t, false, false}});
    expect_instants(fixed(-(5 * 3600 + 1800)), {{t, t + 330 * kMinute, -(5 * 3600 + 1800), t, false, false}});
    expect_instants(fixed(3600), {{60 * kMinute, 0, 3600, 60 * kMinute, false, false}});

    const FILETIME last = (FILETIME{1} << 63) - 1;
    ZonedInstant instant{};
    EXPECT_FALSE(wall_clock_to_instant(fixed(3600), 60 * kMinute - 1, instant));
    EXPECT_FALSE(wall_clock_to_instant(fixed(-3600), last - 60 * kMinute + 1, instant));
    EXPECT_FALSE(wall_clock_to_instant(fixed(0), last + 1, instant));
    EXPECT_FALSE(wall_clock_to_instant(berlin(), 59 * kMinute, instant));
    expect_instants(fixed(-3600), {{last - 60 * kMinute, last, -3600, last - 60 * kMinute, false, false}});
    expect_instants(berlin(), {{60 * kMinute, 0, 3600, 60 * kMinute, false, false}});
}

// ---- Whole documents -------------------------------------------------------

TEST(ToXmltv, ChannelsFirstThenEachChannelsProgrammesInTimeOrderWithStops) {
    const FILETIME t = k2015_09_14_0600;
    const std::vector<Channel> channels = {
        {"\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD", {{t, "One"}}},  // "Один"
        {"two",
         {{t + 60 * kMinute, "Film"},
          {t, "\xCD\xEE\xE2\xEE\xF1\xF2\xE8"},                              // "Новости" in cp1251
          {t + 30 * kMinute, "\xD0\x9F\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0"},  // "Погода" in UTF-8
          {t + 30 * kMinute, "same instant, later in the index"},
          {t + 5'000'000, "half a second later: the same second"}}},
    };
    ToXmltvSummary summary;
    const std::string out = convert(options_in(fixed(3 * 3600)), channels, summary);
    EXPECT_EQ(out, std::string(kHeader) +
                       "  <channel id=\"\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD\">\n"
                       "    <display-name>\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD</display-name>\n"
                       "  </channel>\n"
                       "  <channel id=\"two\">\n"
                       "    <display-name>two</display-name>\n"
                       "  </channel>\n"
                       "  <programme start=\"20150914060000 +0300\" channel=\"\xD0\x9E\xD0\xB4\xD0\xB8\xD0\xBD\">\n"
                       "    <title>One</title>\n"
                       "  </programme>\n"
                       "  <programme start=\"20150914060000 +0300\" stop=\"20150914063000 +0300\" channel=\"two\">\n"
                       "    <title>\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</title>\n"
                       "  </programme>\n"
                       "  <programme start=\"20150914063000 +0300\" stop=\"20150914070000 +0300\" channel=\"two\">\n"
                       "    <title>\xD0\x9F\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0</title>\n"
                       "  </programme>\n"
                       "  <programme start=\"20150914070000 +0300\" channel=\"two\">\n"
                       "    <title>Film</title>\n"
                       "  </programme>\n"
                       "</tv>\n");
    EXPECT_EQ(summary.channels, 2u);
    EXPECT_EQ(summary.programmes, 4u);
    EXPECT_EQ(summary.same_start, 2u);
    EXPECT_EQ(summary.utf8_titles, 1u);
    EXPECT_EQ(summary.gap_entries + summary.untitled + summary.bad_start + summary.dropped_characters, 0u);
    EXPECT_EQ(summary.repeated_times + summary.skipped_times, 0u);
}

// The title's code page is decided per title: UTF-8 only when it is valid
// UTF-8 with a multi-byte sequence, else --charset.
// Each title with and without a gap title among the options (one no title
// here matches): a title in the page is then decoded first to be compared
// with it, else decoded and escaped in one step.
TEST(ToXmltv, TitlesInUtf8OrInTheChosenPage) {
    struct Case {
        CodePage charset;
        std::string_view stored;
        std::string_view written;  // empty: untitled, no programme written
        std::uint32_t utf8;
        std::uint32_t dropped;
    };
    const Case cases[] = {
        {CodePage::cp1251, "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", 0, 0},
        {CodePage::koi8_r, "\xEE\xCF\xD7\xCF\xD3\xD4\xC9", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", 0, 0},
        {CodePage::koi8_r, "\xD0\x9D\xD0\xBE", "\xD0\x9D\xD0\xBE", 1, 0},
        {CodePage::cp1251, "Plain ASCII", "Plain ASCII", 0, 0},
        // A UTF-8 sequence followed by a stray byte: the whole title is cp1251.
        {CodePage::cp1251, "\xD0\x9D\xFF", "\xD0\xA0\xD1\x9C\xD1\x8F", 0, 0},
        // cp1251 has no character at 0x98: U+FFFD, which XML carries, counted
        // as a change (and so is cp1252's 0x81 at a title's start).
        {CodePage::cp1251, "a\x98", "a\xEF\xBF\xBD", 0, 1},
        {CodePage::cp1252, "\x81\xE9", "\xEF\xBF\xBD\xC3\xA9", 0, 1},
        // utf-8 chosen for titles that are not UTF-8: each stray byte becomes
        // U+FFFD, counted; a title of one such byte is still a title.
        {CodePage::utf_8, "a\xFF" "b", "a\xEF\xBF\xBD" "b", 0, 1},
        {CodePage::utf_8, "\xC3", "\xEF\xBF\xBD", 0, 1},
        {CodePage::utf_8, "\xE2\x80" "ab\xC3", "\xEF\xBF\xBD\xEF\xBF\xBD" "ab\xEF\xBF\xBD", 0, 3},
        // Markup and controls next to letters of the page, at both ends.
        {CodePage::cp1251, "&\xC0\x01<\xFF\"\x7F>", "&amp;\xD0\x90&lt;\xD1\x8F&quot;&gt;", 0, 2},
        {CodePage::cp866, "\t\x80&\x1F", "\xD0\x90&amp;", 0, 2},
        // ISO-8859-5's 0x80..0x9F are the C1 controls, dropped.
        {CodePage::iso_8859_5, "\x85\xB0\x9F", "\xD0\x90", 0, 2},
        // UTF-8 with markup and a C1 control, taken as UTF-8.
        {CodePage::cp1251, "\xD0\x90<\xC2\x85>\xD0\x91", "\xD0\x90&lt;&gt;\xD0\x91", 1, 1},
        // Nothing left but blanks: untitled, its dropped controls not counted.
        {CodePage::cp1251, " \x01 \x7F", "", 0, 0},
        // Nor but other white space: a no-break space (cp1251's 0xA0), in
        // UTF-8 the ideographic space and the line separator. Beside a
        // letter it is kept.
        {CodePage::cp1251, "\xA0 \xA0", "", 0, 0},
        {CodePage::cp1251, "\xE3\x80\x80\xE2\x80\xA8", "", 1, 0},
        {CodePage::cp1251, "\xA0x", "\xC2\xA0x", 0, 0},
        {CodePage::cp1251, "\xE3\x80\x80\xD0\x90", "\xE3\x80\x80\xD0\x90", 1, 0},
    };
    for (const bool with_gap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.written) + (with_gap ? " (gap title)" : ""));
            ToXmltvOptions options = options_in(fixed(0));
            options.charset = c.charset;
            if (with_gap) options.gap_title = "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD1\x80\xD1\x8B\xD0\xB2";
            ToXmltvSummary summary;
            std::string out;
            EXPECT_TRUE(append_programmes_of(options, "c", {{k2015_09_14_0600, c.stored}}, out, summary));
            EXPECT_EQ(out, c.written.empty() ? std::string()
                                             : "  <programme start=\"20150914060000 +0000\" channel=\"c\">\n    <title>" +
                                                   std::string(c.written) + "</title>\n  </programme>\n");
            EXPECT_EQ(summary.utf8_titles, c.utf8);
            EXPECT_EQ(summary.dropped_characters, c.dropped);
            EXPECT_EQ(summary.untitled, c.written.empty() ? 1u : 0u);
        }
    }
}

TEST(ToXmltv, ManyRecordsSharingOneLongTitle) {
    // Records may share one title record, so a channel's escaped titles can
    // far outgrow its program data file (here 40 records of one 30,000-byte
    // title, each byte escaped to six): the room for them grows as needed,
    // in the one-step page path and in the UTF-8 one.
    const std::string quotes(30000, '"');
    std::string escaped;
    for (std::size_t i = 0; i < quotes.size(); ++i) escaped += "&quot;";
    for (const bool utf8 : {false, true}) {
        const std::string title = utf8 ? quotes + "\xD0\x90" : quotes;
        std::vector<GuideRecord> records;
        for (int i = 0; i < 40; ++i) records.push_back({k2015_09_14_0600 + i * kMinute, title});
        ToXmltvSummary summary;
        std::string out;
        ASSERT_TRUE(append_programmes_of(options_in(fixed(0)), "c", records, out, summary));
        EXPECT_EQ(summary.programmes, 40u);
        const std::string written = "<title>" + escaped + (utf8 ? "\xD0\x90" : "") + "</title>";
        std::size_t found = 0;
        for (std::size_t at = out.find(written); at != std::string::npos; at = out.find(written, at + 1)) ++found;
        EXPECT_EQ(found, 40u) << utf8;
    }
}

TEST(ToXmltv, RunCountsGoOnPastTwoToTheThirtyTwo) {
    // Records that share a title record count its dropped characters each:
    // four channels of 32,768 records sharing one title of 32,768 control
    // characters drop 2^32 of them. A count that wrapped to 0 would let
    // --strict pass such a run, so the run's counts must hold more than 32
    // bits. Rather than 4 GiB of titles, the counts start just below 2^32.
    const FILETIME t = k2015_09_14_0600;
    const std::vector<GuideRecord> records = {{t, "A\x01"}, {t, "B"}, {t + kMinute, "\xD0\x90\x02"}};
    ToXmltvSummary summary;
    constexpr std::uint64_t kBelow = 0xFFFF'FFFF;
    summary.programmes = summary.same_start = summary.utf8_titles = summary.dropped_characters = kBelow;
    std::string out;
    ASSERT_TRUE(append_programmes_of(options_in(fixed(0)), "c", records, out, summary));
    EXPECT_EQ(summary.programmes, kBelow + 2);
    EXPECT_EQ(summary.same_start, kBelow + 1);
    EXPECT_EQ(summary.utf8_titles, kBelow + 1);
    EXPECT_EQ(summary.dropped_characters, kBelow + 2);
}

TEST(ToXmltv, GapAndUntitledEntriesEndTheProgrammeBeforeThemAndAreNotWritten) {
    const FILETIME t = k2015_09_14_0600;
    const std::string_view gap_cp1251 = "\xCF\xE5\xF0\xE5\xF0\xFB\xE2";  // "Перерыв"
    const std::vector<Channel> channels = {{"One", {{t, "A & B"},
                                                    {t + 30 * kMinute, gap_cp1251},
                                                    {t + 60 * kMinute, "\x01\x02  "},
                                                    {t + 90 * kMinute, "C\t<D>"},
                                                    {t + 120 * kMinute, gap_cp1251},
                                                    {t + 180 * kMinute, gap_cp1251},
                                                    {t + 180 * kMinute, "E"},
                                                    {t + 240 * kMinute, ""}}}};
    ToXmltvOptions options = options_in(fixed(0));
    options.gap_title = "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD1\x80\xD1\x8B\xD0\xB2";
    options.id_prefix = "ru.";
    options.id_suffix = ".example&co";
    ToXmltvSummary summary;
    EXPECT_EQ(convert(options, channels, summary),
              std::string(kHeader) +
                  "  <channel id=\"ru.One.example&amp;co\">\n"
                  "    <display-name>One</display-name>\n"
                  "  </channel>\n"
                  "  <programme start=\"20150914060000 +0000\" stop=\"20150914063000 +0000\" channel=\"ru.One.example&amp;co\">\n"
                  "    <title>A &amp; B</title>\n"
                  "  </programme>\n"
                  "  <programme start=\"20150914073000 +0000\" stop=\"20150914080000 +0000\" channel=\"ru.One.example&amp;co\">\n"
                  "    <title>C&lt;D&gt;</title>\n"
                  "  </programme>\n"
                  "  <programme start=\"20150914090000 +0000\" stop=\"20150914100000 +0000\" channel=\"ru.One.example&amp;co\">\n"
                  "    <title>E</title>\n"
                  "  </programme>\n"
                  "</tv>\n");
    EXPECT_EQ(summary.programmes, 3u);
    EXPECT_EQ(summary.gap_entries, 2u);
    EXPECT_EQ(summary.untitled, 2u);
    EXPECT_EQ(summary.same_start, 1u);
    EXPECT_EQ(summary.dropped_characters, 1u);  // the tab; an untitled entry's controls are not written
}

// A record whose title could not be read is skipped (its reader counted it),
// but its start ends the programme before it, as the guide has it: not
// written, not counted again, and on a programme's instant the programme
// stays. Its title bytes are never looked at.
TEST(ToXmltv, ARecordWithoutItsTitleEndsTheProgrammeBeforeIt) {
    const FILETIME t = k2015_09_14_0600;
    const std::vector<Channel> channels = {{"c", {{t, "A"},
                                                  {t + 120 * kMinute, "x\x01", true},
                                                  {t + 240 * kMinute, "C"},
                                                  {t + 240 * kMinute, "", true},
                                                  {t + 300 * kMinute, "D"},
                                                  {t + 360 * kMinute, "", true}}}};
    ToXmltvSummary summary;
    EXPECT_EQ(convert(options_in(fixed(0)), channels, summary),
              std::string(kHeader) +
                  "  <channel id=\"c\">\n"
                  "    <display-name>c</display-name>\n"
                  "  </channel>\n"
                  "  <programme start=\"20150914060000 +0000\" stop=\"20150914080000 +0000\" channel=\"c\">\n"
                  "    <title>A</title>\n"
                  "  </programme>\n"
                  "  <programme start=\"20150914100000 +0000\" stop=\"20150914110000 +0000\" channel=\"c\">\n"
                  "    <title>C</title>\n"
                  "  </programme>\n"
                  "  <programme start=\"20150914110000 +0000\" stop=\"20150914120000 +0000\" channel=\"c\">\n"
                  "    <title>D</title>\n"
                  "  </programme>\n"
                  "</tv>\n");
    EXPECT_EQ(summary.programmes, 3u);
    EXPECT_EQ(summary.untitled + summary.gap_entries + summary.same_start + summary.bad_start, 0u);
    EXPECT_EQ(summary.dropped_characters, 0u);

    // On the instant of an untitled entry, in either order, the untitled one
    // stays and is counted as such; the record without its title is not.
    for (const bool unread_first : {true, false}) {
        const GuideRecord unread{t + 60 * kMinute, "", true};
        const GuideRecord untitled{t + 60 * kMinute, "  "};
        ToXmltvSummary counts;
        const std::string out = convert(options_in(fixed(0)),
                                        {{"d", {{t, "A"}, unread_first ? unread : untitled,
                                                unread_first ? untitled : unread, {t + 120 * kMinute, "B"}}}},
                                        counts);
        EXPECT_NE(out.find("start=\"20150914060000 +0000\" stop=\"20150914070000 +0000\""), std::string::npos) << out;
        EXPECT_EQ(counts.programmes, 2u);
        EXPECT_EQ(counts.untitled, 1u) << unread_first;
        EXPECT_EQ(counts.same_start, 0u) << unread_first;
    }
}

TEST(ToXmltv, SummerTimeChangesAreWrittenWithTheOffsetInForce) {
    const FILETIME m = kMarch31;
    const FILETIME o = kOctober27;
    const std::vector<Channel> channels = {{"b",
                                            {{m + 90 * kMinute, "a"},
                                             {m + 150 * kMinute, "spring gap"},
                                             {m + 210 * kMinute, "same instant"},
                                             {m + 240 * kMinute, "d"},
                                             {o + 150 * kMinute, "autumn twice"},
                                             {o + 180 * kMinute, "y"}}}};
    ToXmltvSummary summary;
    const std::string out = convert(options_in(berlin()), channels, summary);
    EXPECT_EQ(out, std::string(kHeader) +
                       "  <channel id=\"b\">\n    <display-name>b</display-name>\n  </channel>\n"
                       "  <programme start=\"20240331013000 +0100\" stop=\"20240331033000 +0200\" channel=\"b\">\n"
                       "    <title>a</title>\n  </programme>\n"
                       "  <programme start=\"20240331033000 +0200\" stop=\"20240331040000 +0200\" channel=\"b\">\n"
                       "    <title>spring gap</title>\n  </programme>\n"
                       "  <programme start=\"20240331040000 +0200\" stop=\"20241027023000 +0200\" channel=\"b\">\n"
                       "    <title>d</title>\n  </programme>\n"
                       "  <programme start=\"20241027023000 +0200\" stop=\"20241027030000 +0100\" channel=\"b\">\n"
                       "    <title>autumn twice</title>\n  </programme>\n"
                       "  <programme start=\"20241027030000 +0100\" channel=\"b\">\n"
                       "    <title>y</title>\n  </programme>\n"
                       "</tv>\n");
    EXPECT_EQ(summary.skipped_times, 1u);
    EXPECT_EQ(summary.repeated_times, 1u);
    EXPECT_EQ(summary.same_start, 1u);

    // A record without its title whose time is moved or read twice ends a
    // programme there, and is counted with the times so placed.
    ToXmltvSummary unread_counts;
    const std::string unread_out = convert(options_in(berlin()),
                                           {{"b",
                                             {{m + 90 * kMinute, "a"},
                                              {m + 150 * kMinute, "", true},
                                              {o + 90 * kMinute, "c"},
                                              {o + 150 * kMinute, "", true},
                                              {o + 240 * kMinute, "z"}}}},
                                           unread_counts);
    EXPECT_NE(unread_out.find("start=\"20240331013000 +0100\" stop=\"20240331033000 +0200\""), std::string::npos)
        << unread_out;
    EXPECT_NE(unread_out.find("start=\"20241027013000 +0200\" stop=\"20241027023000 +0200\""), std::string::npos)
        << unread_out;
    EXPECT_EQ(unread_counts.skipped_times, 1u);
    EXPECT_EQ(unread_counts.repeated_times, 1u);
    EXPECT_EQ(unread_counts.programmes, 3u);
}

// An offset that cannot be written (seconds in it) puts the start in UTC;
// a start whose year would pass 9999 is dropped.
std::int32_t offset_with_seconds(const void*, FILETIME) { return 3600 + 75; }

// Starts written one after another keep the date and the offset of the one
// before while they last: here the offset changes within a day (Berlin's
// spring change) and the day changes between a start and its stop. The
// records in order and the same records reversed give the same document.
TEST(ToXmltv, DatesAndOffsetsChangingBetweenAStartAndItsStop) {
    const FILETIME wall[] = {kMarch31 - 60 * kMinute, kMarch31 + 30 * kMinute, kMarch31 + 180 * kMinute,
                             kMarch31 + (23 * 60 + 50) * kMinute, kMarch31 + (24 * 60 + 10) * kMinute};
    const char* const written[] = {"20240330230000 +0100", "20240331003000 +0100", "20240331030000 +0200",
                                   "20240331235000 +0200", "20240401001000 +0200"};
    std::string expected;
    for (std::size_t i = 0; i < std::size(wall); ++i) {
        expected += std::string("  <programme start=\"") + written[i] + "\"";
        if (i + 1 < std::size(wall)) expected += std::string(" stop=\"") + written[i + 1] + "\"";
        expected += " channel=\"c\">\n    <title>P" + std::to_string(i) + "</title>\n  </programme>\n";
    }
    const std::string titles[] = {"P0", "P1", "P2", "P3", "P4"};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        std::vector<GuideRecord> records;
        for (std::size_t n = 0; n < std::size(wall); ++n) {
            const std::size_t i = reversed ? std::size(wall) - 1 - n : n;
            records.push_back({wall[i], titles[i]});
        }
        ToXmltvSummary summary;
        std::string out;
        EXPECT_TRUE(append_programmes_of(options_in(berlin()), "c", records, out, summary));
        EXPECT_EQ(out, expected);
        EXPECT_EQ(summary.programmes, 5u);
        EXPECT_EQ(summary.skipped_times + summary.repeated_times + summary.same_start, 0u);
    }
}

TEST(ToXmltv, StartsThatCannotBeWrittenInTheirZone) {
    TargetZone zone;
    zone.offset_at = offset_with_seconds;
    const FILETIME t = k2015_09_14_0600;
    constexpr FILETIME k10000_01_01 = 0x24C85A5ED1C04000ull;
    ToXmltvSummary summary;
    std::string out;
    EXPECT_TRUE(append_programmes_of(options_in(zone), "c",
                                     {{t + 61 * kMinute + 15 * 10'000'000, "x"}, {k10000_01_01 + 62 * kMinute, "y"}},
                                     out, summary));
    EXPECT_EQ(out, "  <programme start=\"20150914060000 +0000\" channel=\"c\">\n    <title>x</title>\n  </programme>\n");
    EXPECT_EQ(summary.bad_start, 1u);
    EXPECT_EQ(summary.programmes, 1u);
}

// ---- XMLTV -> guide pairs -> XMLTV -----------------------------------------

struct ReadBack {
    std::vector<XmltvChannel> channels;
    std::vector<XmltvProgramme> programmes;
};

XmltvHandlers handlers_of(ReadBack& read) {
    return {&read, [](void* c, const XmltvChannel& channel) { static_cast<ReadBack*>(c)->channels.push_back(channel); },
            [](void* c, const XmltvProgramme& programme) {
                static_cast<ReadBack*>(c)->programmes.push_back(programme);
            }};
}

ReadBack read_xmltv(std::string_view text) {
    ReadBack read;
    XmltvReader reader(handlers_of(read));
    EXPECT_TRUE(reader.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(reader.finish());
    return read;
}

// The instant an XMLTV time names, in ticks, and its offset.
std::pair<FILETIME, std::int32_t> instant_of(const std::string& text) {
    XmltvTime time{};
    EXPECT_TRUE(parse_xmltv_time(text, time)) << text;
    return {time.wall_clock - static_cast<FILETIME>(std::int64_t{time.offset_seconds} * 10'000'000), time.offset_seconds};
}

// A guide pair's records, read plainly: the count, then each record's
// start and the title record at its offset.
std::vector<GuideRecord> records_of(const ChannelPair& pair) {
    const auto* index = reinterpret_cast<const std::uint8_t*>(pair.index_file.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(pair.program_data_file.data());
    std::vector<GuideRecord> records;
    const std::uint32_t count = load_le16(index);
    EXPECT_EQ(pair.index_file.size(), kRecordCountSize + count * kIndexRecordSize);
    for (std::uint32_t i = 0; i < count; ++i) {
        const IndexRecord record = decode_index_record(index + kRecordCountSize + i * kIndexRecordSize);
        std::string_view title;
        EXPECT_EQ(read_title_record(data, pair.program_data_file.size(), record.title_offset, title),
                  TitleRecordStatus::ok);
        records.push_back({record.start_time, title});
    }
    return records;
}

TEST(ToXmltvRoundTrip, XmltvToPairsAndBackKeepsChannelsStartsAndTitles) {
    const std::string original =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
        // The pairs come in the order of their names' bytes: "Первый" before "Ясно".
        "<channel id=\"a\"><display-name>\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9</display-name></channel>\n"
        "<channel id=\"b\"><display-name>\xD0\xAF\xD1\x81\xD0\xBD\xD0\xBE &amp; more</display-name></channel>\n"
        "<programme start=\"20240330220000 +0000\" channel=\"a\"><title>\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C</title></programme>\n"
        "<programme start=\"20240331013000 +0000\" channel=\"a\"><title>Morning &lt;live&gt;</title></programme>\n"
        "<programme start=\"20241026235900 +0000\" channel=\"a\"><title>\"Quoted\" &amp; more</title></programme>\n"
        "<programme start=\"20241027030000 +0100\" channel=\"a\"><title>After</title></programme>\n"
        "<programme start=\"20240601120000 +0200\" channel=\"b\"><title>Noon</title></programme>\n"
        "</tv>\n";
    ToJtvOptions to_jtv;
    to_jtv.zone = berlin();
    JtvBuilder builder(to_jtv);
    XmltvReader reader(builder.handlers());
    ASSERT_TRUE(reader.feed(reinterpret_cast<const std::uint8_t*>(original.data()), original.size()));
    ASSERT_TRUE(reader.finish());
    std::vector<ChannelPair> pairs;
    ToJtvSummary jtv_summary;
    ASSERT_TRUE(builder.finish(
        [](void* c, const ChannelPair& pair) {
            static_cast<std::vector<ChannelPair>*>(c)->push_back(pair);
            return true;
        },
        &pairs, jtv_summary));
    ASSERT_EQ(pairs.size(), 2u);

    const ToXmltvOptions options = options_in(berlin());
    ToXmltvSummary summary;
    std::string text;
    append_xmltv_start(options, text, summary);
    for (const ChannelPair& pair : pairs) append_channel_of(options, pair.name, text, summary);
    for (const ChannelPair& pair : pairs) {
        EXPECT_TRUE(append_programmes_of(options, pair.name, records_of(pair), text, summary));
    }
    append_xmltv_end(text);

    const ReadBack before = read_xmltv(original);
    const ReadBack after = read_xmltv(text);
    ASSERT_EQ(after.channels.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after.channels[i].id, before.channels[i].display_names[0].text);
        EXPECT_EQ(after.channels[i].display_names[0].text, before.channels[i].display_names[0].text);
    }
    ASSERT_EQ(after.programmes.size(), before.programmes.size());
    for (std::size_t i = 0; i < before.programmes.size(); ++i) {
        const XmltvProgramme& was = before.programmes[i];
        const XmltvProgramme& now = after.programmes[i];
        SCOPED_TRACE(was.start);
        EXPECT_EQ(now.channel, after.channels[was.channel == "a" ? 0 : 1].id);
        EXPECT_EQ(instant_of(now.start).first, instant_of(was.start).first);
        EXPECT_EQ(now.titles[0].text, was.titles[0].text);
        const bool last_of_channel = i + 1 == before.programmes.size() || before.programmes[i + 1].channel != was.channel;
        EXPECT_EQ(now.stop.empty(), last_of_channel);
        if (!last_of_channel) {
            EXPECT_EQ(now.stop, after.programmes[i + 1].start);
        }
    }
    // Berlin's offsets on either side of both changes.
    EXPECT_EQ(instant_of(after.programmes[0].start).second, 3600);
    EXPECT_EQ(instant_of(after.programmes[1].start).second, 7200);
    EXPECT_EQ(instant_of(after.programmes[2].start).second, 7200);
    EXPECT_EQ(instant_of(after.programmes[3].start).second, 3600);
}

}  // namespace
}  // namespace skedmill
