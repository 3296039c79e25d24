// XMLTV text as written: times, escaping, the characters dropped, and each
// element's exact lines. Expected texts are written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "xmltv/xmltv_writer.hpp"

namespace skedmill {
namespace {

// Start times worked out with Python's datetime, apart from the code under
// test: ticks = (t - datetime(1601, 1, 1)) in 100-ns units.
constexpr FILETIME k2015_09_14_0600 = 0x01D0EEB29713F000ull;
constexpr FILETIME k9999_12_31_235959 = 0x24C85A5ED127A980ull;
constexpr FILETIME k10000_01_01 = 0x24C85A5ED1C04000ull;
constexpr FILETIME kSecond = 10'000'000;

TEST(XmltvWriterTime, WallClockAndOffsetToTheEdgesOfWhatCanBeWritten) {
    struct Case {
        FILETIME wall_clock;
        std::int32_t offset_seconds;
        const char* text;  // nullptr: cannot be written
    };
    const Case cases[] = {
        {k2015_09_14_0600, 3 * 3600, "20150914060000 +0300"},
        {k2015_09_14_0600 + 45 * kSecond + kSecond - 1, 0, "20150914060045 +0000"},  // ticks below a second dropped
        {k2015_09_14_0600, -(5 * 3600 + 30 * 60), "20150914060000 -0530"},
        {k2015_09_14_0600, 5 * 3600 + 45 * 60, "20150914060000 +0545"},
        {k2015_09_14_0600, 14 * 3600, "20150914060000 +1400"},
        {k2015_09_14_0600, -14 * 3600, "20150914060000 -1400"},
        {k2015_09_14_0600, 14 * 3600 + 60, nullptr},
        {k2015_09_14_0600, -14 * 3600 - 60, nullptr},
        {k2015_09_14_0600, 3 * 3600 + 30, nullptr},  // seconds in the offset
        {k2015_09_14_0600, -59, nullptr},
        {0, 0, "16010101000000 +0000"},
        {k9999_12_31_235959, 0, "99991231235959 +0000"},
        {k10000_01_01, 0, nullptr},
        {FILETIME{1} << 63, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(none)" : c.text);
        std::string out = "x";
        EXPECT_EQ(append_xmltv_time({c.wall_clock, c.offset_seconds}, out), c.text != nullptr);
        EXPECT_EQ(out, std::string("x") + (c.text == nullptr ? "" : c.text));
    }
}

TEST(XmltvWriterText, EscapesMarkupAndDropsWhatXmlCannotCarry) {
    struct Case {
        std::string in;
        std::string out;
        std::uint32_t dropped;
    };
    const Case cases[] = {
        {"Tom & Jerry <3> \"live\" 'and' more", "Tom &amp; Jerry &lt;3&gt; &quot;live&quot; 'and' more", 0},
        {"a\tb\nc\rd", "abcd", 3},
        {std::string("\x00\x01\x1F ", 4) + "\x7F", " ", 4},
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\xC2\xA0", 2},                      // C1 controls; U+00A0 is kept
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD", 2},      // U+FFFE, U+FFFF; U+FFFD kept
        {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8", 0},      // Cyrillic
        {"\xF0\x9F\x93\xBA", "\xF0\x9F\x93\xBA", 0},                      // past U+FFFF
        {"a\xFF" "b\xC0\xAF" "c\xED\xA0\x80" "d\xE2\x82", "abcd", 1 + 2 + 3 + 2},  // stray, overlong, surrogate, cut
        // Where a run of bytes copied as they are ends: at the start, in the
        // middle and at the end of ASCII, next to characters of more bytes.
        {"", "", 0},
        {"&a", "&amp;a", 0},
        {"a<", "a&lt;", 0},
        {"\"\"", "&quot;&quot;", 0},
        {"\x01" "ab\x02", "ab", 2},
        {"\xD0\x9F&\xD0\x9F>", "\xD0\x9F&amp;\xD0\x9F&gt;", 0},
        {"<\xC2\x85>", "&lt;&gt;", 1},
        {"\xE2\x82\xAC\"\xF0\x9F\x93\xBA\x7F", "\xE2\x82\xAC&quot;\xF0\x9F\x93\xBA", 1},
        {"\xC2", "", 1},                   // a two-byte lead at the end
        {"\xC2" "a\xC1\xBF", "a", 3},       // a lead before ASCII; C1 BF overlong, two stray bytes
        {"\xD0\x9F\xD0", "\xD0\x9F", 1},    // a lead cut off after a whole character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string out;
        std::uint64_t dropped = 10;
        append_xml_escaped(c.in, out, dropped);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(dropped, 10 + c.dropped);
    }
    std::string kept;
    std::uint64_t dropped = 0;
    append_xml_characters("<&>\"\x01", kept, dropped);
    EXPECT_EQ(kept, "<&>\"");
    EXPECT_EQ(dropped, 1u);
}

// A title of a single-byte page, decoded and escaped in one step, is what
// decoding it (append_decoded) and then escaping its UTF-8 writes: every
// byte of every page, alone and all together.
TEST(XmltvWriterText, TitlesOfASinglePageEscapedAsTheirUtf8) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    for (const CodePage page : {CodePage::cp1251, CodePage::cp866, CodePage::koi8_r, CodePage::koi8_u,
                                CodePage::iso_8859_5, CodePage::cp1252, CodePage::utf_8}) {
        SCOPED_TRACE(std::string(code_page_name(page)));
        std::vector<std::string> texts;
        for (int byte = 0; byte < 256; ++byte) texts.push_back(every_byte.substr(static_cast<std::size_t>(byte), 1));
        texts.push_back(every_byte);
        texts.push_back("");
        // Longer than the 64 KiB pieces a long text is escaped in.
        std::string long_text;
        for (int i = 0; i < 257; ++i) long_text += every_byte;
        texts.push_back(long_text);
        // Entities, controls and letters at every place of the 4 bytes written a step.
        for (std::size_t lead = 0; lead < 8; ++lead) texts.push_back(std::string(lead, 'a') + "&\x98\"\xC0<\x01>\xFF");
        for (const std::string& text : texts) {
            std::string decoded;
            append_decoded(text, page, decoded);
            std::string expected = "x";
            std::uint64_t expected_dropped = 5 + bytes_without_character(text, page);  // each written as U+FFFD
            append_xml_escaped(decoded, expected, expected_dropped);
            std::string out = "x";
            std::uint64_t dropped = 5;
            append_xml_escaped_from(text, page, out, dropped);
            EXPECT_EQ(out, expected) << text.size();
            EXPECT_EQ(dropped, expected_dropped) << text.size();
        }
    }
    // By hand: cp1251's А (0xC0) and я (0xFF), & and ", a control (dropped);
    // 0x98 has no character (U+FFFD): both counted.
    std::string out;
    std::uint64_t dropped = 0;
    append_xml_escaped_from("&\xC0\x01\"\xFF\x98", CodePage::cp1251, out, dropped);
    EXPECT_EQ(out, "&amp;\xD0\x90&quot;\xD1\x8F\xEF\xBF\xBD");
    EXPECT_EQ(dropped, 2u);
    EXPECT_EQ(bytes_without_character("\x98\x41\x98", CodePage::cp1251), 2u);
    EXPECT_EQ(bytes_without_character("\x98", CodePage::koi8_r), 0u);
    EXPECT_EQ(bytes_without_character("\x98", CodePage::utf_8), 0u);
}

// Written with the date kept from the time before (XmltvTimeCache), in either
// order, every time is the same text as alone.
TEST(XmltvWriterTime, TheDayKeptFromTheTimeBefore) {
    const XmltvStamp stamps[] = {{k2015_09_14_0600, 0},
                                 {k2015_09_14_0600 + 3600 * kSecond, 3600},
                                 {k2015_09_14_0600 + 86'400 * kSecond, 0},
                                 {k9999_12_31_235959, -3600},
                                 {0, 0},
                                 {k2015_09_14_0600 - kSecond, 0}};
    const char* const texts[] = {"20150914060000 +0000", "20150914070000 +0100", "20150915060000 +0000",
                                 "99991231235959 -0100", "16010101000000 +0000", "20150914055959 +0000"};
    for (const bool backwards : {false, true}) {
        XmltvTimeCache recent;
        for (std::size_t n = 0; n < std::size(stamps); ++n) {
            const std::size_t i = backwards ? std::size(stamps) - 1 - n : n;
            char text[kXmltvTimeSize];
            ASSERT_TRUE(write_xmltv_time(stamps[i], recent, text));
            EXPECT_EQ(std::string(text, kXmltvTimeSize), texts[i]);
        }
        char untouched[kXmltvTimeSize] = {'u'};
        EXPECT_FALSE(write_xmltv_time({k10000_01_01, 0}, recent, untouched));
        EXPECT_EQ(untouched[0], 'u');
    }
}

// Through one cache: an offset or a year that cannot be written between
// others changes nothing for the times after it, whether they keep the date
// and offset before it or change either.
TEST(XmltvWriterTime, ATimeNotWrittenLeavesTheCacheRight) {
    const struct {
        XmltvStamp stamp;
        const char* text;  // null: not written
    } cases[] = {
        {{k2015_09_14_0600, 1}, nullptr},  // a fresh cache holds no offset, not even a wrong one
        {{k2015_09_14_0600, 0}, "20150914060000 +0000"},
        {{k2015_09_14_0600, 3600}, "20150914060000 +0100"},
        {{k2015_09_14_0600, 3601}, nullptr},
        {{k2015_09_14_0600 + 60 * kSecond, 3600}, "20150914060100 +0100"},
        {{k2015_09_14_0600 + 3599 * kSecond, 3600}, "20150914065959 +0100"},  // the day and offset before
        {{k10000_01_01, 3600}, nullptr},
        {{k2015_09_14_0600 + 61 * kSecond, -5400}, "20150914060101 -0130"},
        {{k2015_09_14_0600, 15 * 3600}, nullptr},
        {{k2015_09_14_0600 + 18 * 3600 * kSecond, -5400}, "20150915000000 -0130"},
        {{k10000_01_01, -5400}, nullptr},
        {{k2015_09_14_0600 + (18 * 3600 - 1) * kSecond, 14 * 3600}, "20150914235959 +1400"},
        {{k2015_09_14_0600 + (18 * 3600 - 1) * kSecond, -14 * 3600}, "20150914235959 -1400"},
    };
    XmltvTimeCache cache;
    for (const auto& c : cases) {
        char text[kXmltvTimeSize] = {'u'};
        ASSERT_EQ(write_xmltv_time(c.stamp, cache, text), c.text != nullptr) << c.stamp.offset_seconds;
        if (c.text == nullptr) {
            EXPECT_EQ(text[0], 'u');
        } else {
            EXPECT_EQ(std::string(text, kXmltvTimeSize), c.text);
        }
    }
}

TEST(XmltvWriterDocument, EachElementOnItsOwnLinesIndentedByTwoBlanks) {
    std::string out;
    std::uint64_t dropped = 0;
    append_xmltv_header("1.2 \"x\"", out, dropped);
    append_xmltv_channel("one.tv", "One & \x01Two", out, dropped);
    const XmltvStamp start{k2015_09_14_0600, 3 * 3600};
    const XmltvStamp stop{k2015_09_14_0600 + 1800 * kSecond, 3 * 3600};
    EXPECT_TRUE(append_xmltv_programme("one.tv", start, &stop, "News <1>", out, dropped));
    EXPECT_TRUE(append_xmltv_programme("one.tv", stop, nullptr, "Film\x02", out, dropped));
    append_xmltv_footer(out);
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
              "<tv generator-info-name=\"skedmill-xmltv 1.2 &quot;x&quot;\">\n"
              "  <channel id=\"one.tv\">\n"
              "    <display-name>One &amp; Two</display-name>\n"
              "  </channel>\n"
              "  <programme start=\"20150914060000 +0300\" stop=\"20150914063000 +0300\" channel=\"one.tv\">\n"
              "    <title>News &lt;1&gt;</title>\n"
              "  </programme>\n"
              "  <programme start=\"20150914063000 +0300\" channel=\"one.tv\">\n"
              "    <title>Film</title>\n"
              "  </programme>\n"
              "</tv>\n");
    EXPECT_EQ(dropped, 2u);
}

TEST(XmltvWriterDocument, AProgrammeWithATimeThatCannotBeWrittenAddsNothing) {
    const XmltvStamp good{k2015_09_14_0600, 0};
    const XmltvStamp bad{k10000_01_01, 0};
    std::string out = "before";
    std::uint64_t dropped = 0;
    EXPECT_FALSE(append_xmltv_programme("a", bad, nullptr, "\x01", out, dropped));
    EXPECT_FALSE(append_xmltv_programme("a", good, &bad, "\x01", out, dropped));
    EXPECT_EQ(out, "before");
    EXPECT_EQ(dropped, 0u);
}

}  // namespace
}  // namespace skedmill
