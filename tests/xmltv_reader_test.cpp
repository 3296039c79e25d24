#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "xmltv/xmltv_reader.hpp"

namespace skedmill {
namespace {

// ---- Reading a document and writing down what the handlers saw ----------

std::string texts(const std::vector<LangText>& list) {
    std::string out;
    for (const LangText& text : list) out += "[" + text.lang + "]" + text.text + (text.cut ? "(cut)" : "") + "|";
    return out;
}

struct Reading {
    std::vector<std::string> events;  // one line per handler call
    bool fed = true;                  // every feed() said true
    bool finished = false;            // what finish() said
    XmltvStatus status;
};

void record_channel(void* context, const XmltvChannel& channel) {
    static_cast<Reading*>(context)->events.push_back("channel@" + std::to_string(channel.line) + " id=" + channel.id +
                                                     " names=" + texts(channel.display_names));
}

void record_programme(void* context, const XmltvProgramme& programme) {
    static_cast<Reading*>(context)->events.push_back(
        "programme@" + std::to_string(programme.line) + " channel=" + programme.channel + " start=" + programme.start +
        " stop=" + programme.stop + " titles=" + texts(programme.titles) + " sub=" + texts(programme.sub_titles));
}

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// How the bytes reach the reader: feed(), or read into buffer_for_input()'s
// room and handed over with feed_buffer().
enum class Feeding { copied, in_place };

// Gives `bytes` to the reader one way or the other.
bool give(XmltvReader& reader, std::string_view bytes, Feeding feeding) {
    if (feeding == Feeding::copied) return reader.feed(bytes_of(bytes), bytes.size());
    std::uint8_t* room = reader.buffer_for_input(bytes.size());
    if (room == nullptr) return false;
    std::copy(bytes.begin(), bytes.end(), room);
    return reader.feed_buffer(bytes.size());
}

// Feeds `document` in pieces that end at `cuts` (ascending offsets), then
// finishes. Feeding stops at the first false, as a caller's would.
Reading read_cut_at(std::string_view document, const std::vector<std::size_t>& cuts, Feeding feeding = Feeding::copied) {
    Reading reading;
    XmltvReader reader({&reading, record_channel, record_programme});
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        if (!give(reader, document.substr(from, cut - from), feeding)) {
            reading.fed = false;
            break;
        }
        from = cut;
    }
    if (reading.fed && !give(reader, document.substr(from), feeding)) reading.fed = false;
    reading.finished = reader.finish();
    reading.status = reader.status();
    return reading;
}

Reading read_whole(std::string_view document, Feeding feeding = Feeding::copied) { return read_cut_at(document, {}, feeding); }

Reading read_byte_by_byte(std::string_view document, Feeding feeding = Feeding::copied) {
    std::vector<std::size_t> cuts(document.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) cuts[i] = i;  // a first empty feed, then one byte each
    return read_cut_at(document, cuts, feeding);
}

Reading read_at_random_cuts(std::string_view document, std::uint32_t seed, Feeding feeding = Feeding::copied) {
    std::mt19937 random(seed);
    std::vector<std::size_t> cuts;
    std::uniform_int_distribution<std::size_t> offset(0, document.size());
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 40)(random);
    for (std::size_t i = 0; i < count; ++i) cuts.push_back(offset(random));
    std::sort(cuts.begin(), cuts.end());  // equal cuts make empty feeds
    return read_cut_at(document, cuts, feeding);
}

// Whether a fault shows in a feed or only at the end may depend on where the
// feeds end (the parser waits for more bytes before it parses a token again
// that it found unfinished, so that a long token fed in small pieces does not
// cost time that grows with its square); what it reports never does.
void expect_same_reading(const Reading& expected, const Reading& actual) {
    EXPECT_EQ(expected.events, actual.events);
    EXPECT_EQ(expected.finished, actual.finished);
    EXPECT_EQ(expected.status.error, actual.status.error);
    EXPECT_EQ(expected.status.line, actual.status.line);
    EXPECT_EQ(expected.status.column, actual.status.column);
    EXPECT_EQ(expected.status.detail, actual.status.detail);
}

// Reads `document` in one piece, byte by byte and at random cuts, fed and
// read in place; every way must give the same events and the same end.
// Returns the one-piece reading.
Reading read_every_way(std::string_view document) {
    const Reading whole = read_whole(document);
    for (const Feeding feeding : {Feeding::copied, Feeding::in_place}) {
        SCOPED_TRACE(feeding == Feeding::copied ? "fed" : "read in place");
        if (feeding == Feeding::in_place) expect_same_reading(whole, read_whole(document, feeding));
        {
            SCOPED_TRACE("byte by byte");
            expect_same_reading(whole, read_byte_by_byte(document, feeding));
        }
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "random cuts, seed " << seed);
            expect_same_reading(whole, read_at_random_cuts(document, seed, feeding));
        }
    }
    return whole;
}

void expect_success(const Reading& reading) {
    EXPECT_TRUE(reading.fed);
    EXPECT_TRUE(reading.finished);
    EXPECT_EQ(reading.status.error, XmltvError::none) << reading.status.detail;
}

// ---- gzip made by zlib, the independent judge ---------------------------

std::string gzip(std::string_view data, int level = Z_BEST_COMPRESSION) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// ---- Documents -----------------------------------------------------------

// What a listings provider sends: a DOCTYPE naming a DTD that must never be
// read, channels with several names, programmes with elements we skip.
constexpr std::string_view kGuide =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
    "<tv source-info-name=\"example\" generator-info-name=\"hand\">\n"
    "  <channel id=\"one.example\">\n"
    "    <display-name lang=\"ru\">\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9</display-name>\n"
    "    <display-name lang=\"en\">First</display-name>\n"
    "    <display-name>1</display-name>\n"
    "    <icon src=\"http://example.com/1.png\"/>\n"
    "    <url>http://example.com</url>\n"
    "  </channel>\n"
    "  <channel id=\"two.example\"><display-name>Two</display-name></channel>\n"
    "  <programme start=\"20150914060000 +0300\" stop=\"20150914070000 +0300\" channel=\"one.example\">\n"
    "    <title lang=\"ru\">\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</title>\n"
    "    <title lang=\"en\">News</title>\n"
    "    <sub-title lang=\"en\">Morning edition</sub-title>\n"
    "    <desc lang=\"en\">Not kept: a long description.</desc>\n"
    "    <credits><director>Someone</director><actor role=\"x\">Else</actor></credits>\n"
    "    <category lang=\"en\">News</category>\n"
    "    <episode-num system=\"xmltv_ns\">0.1.</episode-num>\n"
    "    <rating system=\"MPAA\"><value>PG</value></rating>\n"
    "  </programme>\n"
    "  <programme\n"
    "      start=\"20150914070000\" channel=\"two.example\"><title>Film</title></programme>\n"
    "  <programme channel=\"one.example\"><desc>no title</desc></programme>\n"
    "</tv>\n";

const std::vector<std::string> kGuideEvents = {
    "channel@4 id=one.example names=[ru]\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9|[en]First|[]1|",
    "channel@11 id=two.example names=[]Two|",
    "programme@12 channel=one.example start=20150914060000 +0300 stop=20150914070000 +0300 "
    "titles=[ru]\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8|[en]News| sub=[en]Morning edition|",
    "programme@22 channel=two.example start=20150914070000 stop= titles=[]Film| sub=",
    "programme@24 channel=one.example start= stop= titles= sub=",
};

// A document of `count` programmes, long enough to pass through several of
// the reader's blocks.
std::string many_programmes(std::size_t count) {
    std::string document = "<?xml version=\"1.0\"?>\n<tv>\n<channel id=\"c\"><display-name>C</display-name></channel>\n";
    for (std::size_t i = 0; i < count; ++i) {
        document += "<programme start=\"2015091406" + std::to_string(10 + i % 50) + "00\" channel=\"c\"><title>Programme " +
                    std::to_string(i) + "</title><desc>" + std::string(i % 97, 'd') + "</desc></programme>\n";
    }
    return document + "</tv>\n";
}

// ---- Tests ---------------------------------------------------------------

TEST(XmltvReader, ChannelsAndProgrammesWithTheirAttributesTextsAndStartLines) {
    const Reading reading = read_every_way(kGuide);
    expect_success(reading);
    EXPECT_EQ(reading.events, kGuideEvents);
}

TEST(XmltvReader, OnlyTheDirectTextChildrenOfChannelsAndProgrammesAreKept) {
    const Reading reading = read_every_way(
        "<tv>\n"
        "<title>a title outside any programme</title>\n"
        "<other><programme channel=\"deep\"><title>too deep</title></programme></other>\n"
        "<channel id=\"c\"><title>not a channel's</title><display-name>C<b>bold</b>!</display-name>"
        "<foo><display-name>nested</display-name></foo></channel>\n"
        "<programme channel=\"c\"><display-name>not a programme's</display-name>"
        "<desc><title>in desc</title></desc><credits><sub-title>in credits</sub-title></credits>"
        "<title>A<i>B</i>C</title><sub-title/></programme>\n"
        "</tv>");
    expect_success(reading);
    EXPECT_EQ(reading.events, (std::vector<std::string>{
                                  "channel@4 id=c names=[]C!|",
                                  "programme@5 channel=c start= stop= titles=[]AC| sub=[]|",
                              }));
}

TEST(XmltvReader, TextIsKeptAsWrittenWithEntitiesAndCharacterReferencesResolved) {
    const Reading reading = read_every_way(
        "<!DOCTYPE tv [ <!ENTITY show \"The &amp; Show\"> ]>\n"
        "<tv><programme channel=\"a&amp;b &#x41;&quot;\" start=\"&#50;015\">"
        "<title>  Tom &amp; Jerry &lt;&gt; &#1040;&#x411; \n</title>"
        "<title><![CDATA[<raw> & ]]>&show;</title></programme></tv>");
    expect_success(reading);
    EXPECT_EQ(reading.events, (std::vector<std::string>{
                                  "programme@2 channel=a&b A\" start=2015 stop= "
                                  "titles=[]  Tom & Jerry <> \xD0\x90\xD0\x91 \n|[]<raw> & The & Show| sub=",
                              }));
}

TEST(XmltvReader, NoExternalEntityIsEverRead) {
    // Were the parser to load either, the title would hold a file of this
    // machine. The DTD is not read; the text that needs the entity is refused.
    const std::string doctype =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE tv SYSTEM \"/etc/hostname\" [ <!ENTITY outside SYSTEM \"file:///etc/hostname\"> ]>\n";
    expect_success(read_every_way(doctype + "<tv><programme><title>[]</title></programme></tv>"));
    // Outside the texts we keep, the reference is passed over.
    const Reading elsewhere =
        read_every_way(doctype + "<tv><programme><desc>[&outside;]</desc><title>[]</title></programme></tv>");
    expect_success(elsewhere);
    EXPECT_EQ(elsewhere.events, (std::vector<std::string>{"programme@3 channel= start= stop= titles=[][]| sub="}));
    const Reading reading = read_every_way(doctype + "<tv><programme><title>[&outside;]</title></programme></tv>");
    EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
    EXPECT_EQ(reading.status.detail, "error in processing external entity reference");
    EXPECT_EQ(reading.status.line, 3u);
    EXPECT_EQ(reading.status.column, 24u);  // the &
    EXPECT_TRUE(reading.events.empty());
}

TEST(XmltvReader, EntityExpansionBombsAreRefused) {
    std::string document = "<!DOCTYPE tv [ <!ENTITY a0 \"laugh\">";
    for (int i = 1; i <= 12; ++i) {
        document += " <!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) document += "&a" + std::to_string(i - 1) + ";";
        document += "\">";
    }
    document += " ]>\n<tv><programme><title>&a12;</title></programme></tv>";
    const Reading reading = read_whole(document);
    EXPECT_FALSE(reading.finished);
    EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
    EXPECT_TRUE(reading.events.empty());
}

TEST(XmltvReader, SingleByteEncodingsAreReadThroughOurCodePages) {
    // "Новости Ё" in each page (bytes from Python's codecs), in a title and
    // in an attribute; the parser's own ISO-8859-1 beside them.
    struct Case {
        const char* encoding;
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {"windows-1251", "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xA8", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\x81"},
        {"cp1251", "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xA8", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\x81"},
        {"KOI8-R", "\xEE\xCF\xD7\xCF\xD3\xD4\xC9 \xB3", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\x81"},
        {"koi8-u", "\xB7\xD6\xC1\xCB", "\xD0\x87\xD0\xB6\xD0\xB0\xD0\xBA"},  // Їжак
        {"ibm866", "\x8D\xAE\xA2\xAE\xE1\xE2\xA8 \xF0", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\x81"},
        {"iso-8859-5", "\xBD\xDE\xD2\xDE\xE1\xE2\xD8 \xA1", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\x81"},
        {"windows-1252", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},  // € é
        {"ISO-8859-1", "caf\xE9 \x80", "caf\xC3\xA9 \xC2\x80"},  // 0x80 is U+0080 there, not €
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const Reading reading = read_every_way(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n" +
                                               "<tv><channel id=\"" + c.bytes + "\"><display-name>" + c.bytes +
                                               "</display-name></channel></tv>");
        expect_success(reading);
        EXPECT_EQ(reading.events, (std::vector<std::string>{std::string("channel@2 id=") + c.utf8 + " names=[]" + c.utf8 + "|"}));
    }
}

TEST(XmltvReader, AByteThePageGivesNoCharacterIsMalformed) {
    // 0x98 is no character in windows-1251.
    const Reading reading = read_every_way(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<tv>\n<programme><title>ab\x98</title></programme></tv>");
    EXPECT_FALSE(reading.finished);
    EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
    EXPECT_EQ(reading.status.line, 3u);
    EXPECT_EQ(reading.status.column, 21u);
}

std::string utf16(std::u16string_view text, bool big_endian) {
    std::string out;
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    }
    return out;
}

TEST(XmltvReader, Utf16WithAByteOrderMark) {
    const std::u16string_view document =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<tv><programme channel=\"\u0411\">"
        u"<title>\u041D\u043E\u0432\u043E\u0441\u0442\u0438 \U0001F4FA</title></programme></tv>";
    for (const bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        const Reading reading = read_every_way(utf16(document, big_endian));
        expect_success(reading);
        EXPECT_EQ(reading.events, (std::vector<std::string>{
                                      "programme@2 channel=\xD0\x91 start= stop= "
                                      "titles=[]\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xF0\x9F\x93\xBA| sub=",
                                  }));
    }
}

TEST(XmltvReader, AnEncodingNeitherWeNorTheParserKnowIsNamed) {
    const char* const names[] = {"x-unheard-of", "shift_jis", "utf8", "latin1"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Reading reading = read_every_way(std::string("<?xml version=\"1.0\" encoding=\"") + name +
                                               "\"?>\n<tv><programme><title>x</title></programme></tv>");
        EXPECT_FALSE(reading.fed);
        EXPECT_FALSE(reading.finished);
        EXPECT_EQ(reading.status.error, XmltvError::unknown_encoding);
        EXPECT_EQ(reading.status.detail, name);
        EXPECT_EQ(reading.status.line, 1u);
        EXPECT_TRUE(reading.events.empty());
    }
    // A name is only ever shown: a long one is cut to 80 bytes.
    const std::string long_name = "x-" + std::string(77, 'a') + "bc";
    const Reading reading = read_whole("<?xml version=\"1.0\" encoding=\"" + long_name + "\"?><tv/>");
    EXPECT_EQ(reading.status.error, XmltvError::unknown_encoding);
    EXPECT_EQ(reading.status.detail, long_name.substr(0, 80));
}

// A UTF-8 byte-order mark says the bytes are UTF-8: a declaration of a
// single-byte encoding after it is refused, not taken to read the UTF-8
// bytes as that page's letters. With UTF-8 declared (in any letter case),
// or with no mark, the document reads.
TEST(XmltvReader, AUtf8ByteOrderMarkBeforeAnotherEncodingIsRefused) {
    const std::string body = "\n<tv><programme><title>\xd0\x9f\xd1\x80</title></programme></tv>";
    const auto declared = [&](const char* encoding) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + body;
    };
    for (const char* encoding : {"windows-1251", "KOI8-R", "ISO-8859-1", "US-ASCII"}) {
        SCOPED_TRACE(encoding);
        const std::string document = "\xef\xbb\xbf" + declared(encoding);
        for (const Reading& reading : {read_every_way(document), read_whole(gzip(document))}) {
            EXPECT_FALSE(reading.fed && reading.finished);
            EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
            EXPECT_EQ(reading.status.detail,
                      std::string("a UTF-8 byte-order mark before a declaration of encoding '") + encoding +
                          "' (remove one or the other)");
            EXPECT_EQ(reading.status.line, 1u);
            EXPECT_TRUE(reading.events.empty());
        }
    }
    for (const std::string& document : {"\xef\xbb\xbf" + declared("UTF-8"), "\xef\xbb\xbf" + declared("utf-8"),
                                        "\xef\xbb\xbf<?xml version=\"1.0\"?>" + body}) {
        const Reading reading = read_every_way(document);
        expect_success(reading);
        ASSERT_EQ(reading.events.size(), 1u);
        EXPECT_NE(reading.events[0].find("titles=[]\xd0\x9f\xd1\x80|"), std::string::npos) << reading.events[0];
    }
}

TEST(XmltvReader, MalformedXmlGivesTheParsersWordsWithLineAndColumn) {
    struct Case {
        const char* document;
        std::uint64_t line, column;
        const char* detail;
        bool fed;  // false when a feed already sees the fault, true when only the end shows it
    } cases[] = {
        {"<tv>\n<programme>\n</tv>", 3, 3, "mismatched tag", false},
        {"<tv>\n  <title>a &nbsp; b</title></tv>", 2, 12, "undefined entity", false},
        // With a DOCTYPE that names a DTD (never read), the parser would skip it.
        {"<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv><programme>\n  <title>a &nbsp; b</title></programme></tv>", 3, 12,
         "undefined entity", false},
        {"<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv><channel><display-name>Caf&eacute;</display-name></channel></tv>", 2,
         31, "undefined entity", false},
        // Below a DOCTYPE, outside the texts kept (a description), it changes nothing kept: read.
        {"<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv><programme><desc>&nbsp;</desc><title>a &nbsp; b</title></programme>"
         "</tv>",
         2, 44, "undefined entity", false},  // the title's, not the description's
        {"<tv>\n<a>\x01</a></tv>", 2, 4, "not well-formed (invalid token)", false},
        {"<tv><a b=\"1\" b=\"2\"/></tv>", 1, 14, "duplicate attribute", false},
        {"<tv>\n\n   <channel id=x/></tv>", 3, 16, "not well-formed (invalid token)", false},
        {"<tv>\n<title>\xC0\x80</title></tv>", 2, 8, "not well-formed (invalid token)", false},  // overlong UTF-8
        {"<tv>\n<title>\xD0\x96\xD0\x96\x01</title></tv>", 2, 10, "not well-formed (invalid token)", false},  // in characters
        {"<tv></tv>\n<tv/>", 2, 1, "junk after document element", false},
        {"<tv>\n<programme>", 2, 12, "no element found", true},
        {"", 1, 1, "no element found", true},
        {"\x1F", 1, 1, "not well-formed (invalid token)", true},  // one byte of a gzip mark is no gzip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const Reading reading = read_every_way(c.document);
        EXPECT_EQ(reading.fed, c.fed);
        EXPECT_FALSE(reading.finished);
        EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
        EXPECT_EQ(reading.status.line, c.line);
        EXPECT_EQ(reading.status.column, c.column);
        EXPECT_EQ(reading.status.detail, c.detail);
    }
}

// Memory stays bounded whatever a document holds: at the limits it reads,
// one past them it is refused at the start tag that passes them. Elements
// of other names (here <desc>) are not counted.
TEST(XmltvReader, DepthAndTextsPerElementHaveLimits) {
    const auto repeated = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    // <tv> and <programme> are two levels: `levels` more inside the programme.
    const auto nested = [&](std::size_t levels) {
        return "<tv><programme>\n" + repeated("<a>", levels) + repeated("</a>", levels) + "</programme></tv>";
    };
    const auto programme = [&](std::size_t titles, std::size_t sub_titles) {
        return "<tv><programme>" + repeated("<desc/>", 300) + "\n" + repeated("<title>t</title>", titles) +
               repeated("<sub-title/>", sub_titles) + "</programme></tv>";
    };
    const auto channel = [&](std::size_t names) {
        return "<tv><channel id=\"c\">\n" + repeated("<display-name>n</display-name>", names) + "</channel></tv>";
    };
    // The count starts again with each programme.
    const std::string two_programmes =
        "<tv>\n" + repeated("<programme>" + repeated("<title>t</title>", 200) + "</programme>", 2) + "</tv>";
    struct Case {
        const char* what;
        std::string document;
        std::uint64_t column;  // of the start tag refused; 0: read whole
        const char* detail;
    } cases[] = {
        {"254 levels in a programme: 256 deep", nested(254), 0, ""},
        {"255 levels in a programme: 257 deep", nested(255), 1 + 254 * 3, "elements nested more than 256 deep"},
        {"256 titles", programme(256, 0), 0, ""},
        {"128 titles and 128 sub-titles", programme(128, 128), 0, ""},
        {"257 titles", programme(257, 0), 1 + 256 * 16, "more than 256 title, sub-title or display-name elements in one element"},
        {"200 titles and 57 sub-titles", programme(200, 57), 1 + 200 * 16 + 56 * 12,
         "more than 256 title, sub-title or display-name elements in one element"},
        {"256 display names", channel(256), 0, ""},
        {"two programmes of 200 titles", two_programmes, 0, ""},
        {"257 display names", channel(257), 1 + 256 * 30, "more than 256 title, sub-title or display-name elements in one element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_every_way(c.document);
        if (c.column == 0) {
            expect_success(reading);
            EXPECT_EQ(reading.events.size(), c.document == two_programmes ? 2u : 1u);
        } else {
            EXPECT_FALSE(reading.finished);
            EXPECT_EQ(reading.status.error, XmltvError::malformed_xml);
            EXPECT_EQ(reading.status.detail, c.detail);
            EXPECT_EQ(reading.status.line, 2u);
            EXPECT_EQ(reading.status.column, c.column);
            EXPECT_TRUE(reading.events.empty());
        }
    }
}

TEST(XmltvReader, ARootOtherThanTvIsNotXmltv) {
    const Reading reading = read_every_way(
        "<?xml version=\"1.0\"?>\n<!-- a feed -->\n\n<rss><channel id=\"c\"><display-name>C</display-name></channel></rss>");
    EXPECT_FALSE(reading.fed);
    EXPECT_FALSE(reading.finished);
    EXPECT_EQ(reading.status.error, XmltvError::not_xmltv);
    EXPECT_EQ(reading.status.line, 4u);
    EXPECT_EQ(reading.status.detail, "rss");
    EXPECT_TRUE(reading.events.empty());
}

TEST(XmltvReader, AfterAnErrorNothingMoreIsDone) {
    Reading reading;
    XmltvReader reader({&reading, record_channel, record_programme});
    const std::string_view bad = "<tv>\n<programme><title>x</title></programme>\n</wrong>";
    EXPECT_FALSE(reader.feed(bytes_of(bad), bad.size()));
    EXPECT_EQ(reading.events.size(), 1u);
    const XmltvStatus first = reader.status();
    EXPECT_EQ(first.error, XmltvError::malformed_xml);
    const std::string_view more = "<programme><title>y</title></programme></tv>";
    EXPECT_FALSE(reader.feed(bytes_of(more), more.size()));
    EXPECT_EQ(reader.buffer_for_input(more.size()), nullptr);
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reading.events.size(), 1u);
    EXPECT_EQ(reader.status().error, first.error);
    EXPECT_EQ(reader.status().line, first.line);
    EXPECT_EQ(reader.status().column, first.column);
    EXPECT_EQ(reader.status().detail, first.detail);
}

TEST(XmltvReader, HandlersMayBeLeftOut) {
    XmltvReader reader(XmltvHandlers{});
    EXPECT_TRUE(reader.feed(bytes_of(kGuide), kGuide.size()));
    EXPECT_TRUE(reader.finish());
}

TEST(XmltvReader, FinishEndsTheReading) {
    Reading reading;
    XmltvReader reader({&reading, record_channel, record_programme});
    EXPECT_TRUE(reader.feed(bytes_of(kGuide), kGuide.size()));
    EXPECT_TRUE(reader.finish());
    EXPECT_TRUE(reader.finish());
    const std::string_view more = "<programme><title>y</title></programme>";
    EXPECT_FALSE(reader.feed(bytes_of(more), more.size()));
    EXPECT_EQ(reader.buffer_for_input(more.size()), nullptr);
    EXPECT_EQ(reading.events, kGuideEvents);
    EXPECT_EQ(reader.status().error, XmltvError::none);
}

std::string titled(const std::string& title) {
    return "<tv><programme><title>" + title + "</title><sub-title>" + title + "</sub-title></programme></tv>";
}

TEST(XmltvReader, TextsPastTheLimitAreCutAtACharacterBoundary) {
    const std::string zhe = "\xD0\x96";                  // Ж, two bytes
    const std::string tv = "\xF0\x9F\x93\xBA";           // a television, four bytes
    const std::string fill(kMaxElementText, 'x');
    // Each text kept is said to be cut ("(cut)" after it) unless it is whole.
    const std::string cut = "(cut)";
    struct Case {
        std::string title;
        std::string kept;
    } cases[] = {
        {fill, fill},                                                           // exactly the limit
        {fill + "y", fill + cut},                                               // one byte past it
        {fill.substr(2) + zhe + "y", fill.substr(2) + zhe + cut},               // a character that ends at it
        {fill.substr(1) + zhe + "y", fill.substr(1) + cut},                     // one that would straddle it
        {fill.substr(3) + tv, fill.substr(3) + cut},                            // four bytes, three of room
        {fill.substr(1) + "&#1046;y", fill.substr(1) + cut},                    // a reference's character
        {fill.substr(4) + tv + "y", fill.substr(4) + tv + cut},
        {fill.substr(1) + zhe + std::string(3000, 'z'), fill.substr(1) + cut},  // nothing after the cut comes in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title.size() << " bytes");
        const std::string document = titled(c.title);
        const Reading whole = read_whole(document);
        expect_success(whole);
        EXPECT_EQ(whole.events, (std::vector<std::string>{"programme@1 channel= start= stop= titles=[]" + c.kept +
                                                          "| sub=[]" + c.kept + "|"}));
        for (std::uint32_t seed : {4u, 5u}) expect_same_reading(whole, read_at_random_cuts(document, seed));
    }
    // The cut in a text that comes in small pieces.
    const std::string document = titled(fill.substr(1) + zhe + "y");
    expect_same_reading(read_whole(document), read_byte_by_byte(document));
    // The next text (read into the same room) is whole again.
    const Reading two = read_whole("<tv><programme><title>" + fill + "y</title></programme><programme><title>z</title>"
                                   "</programme></tv>");
    EXPECT_EQ(two.events, (std::vector<std::string>{"programme@1 channel= start= stop= titles=[]" + fill + cut + "| sub=",
                                                    "programme@1 channel= start= stop= titles=[]z| sub="}));
}

TEST(XmltvReader, GzipIsToldByItsFirstBytesAndReadInAnyPieces) {
    const Reading plain = read_whole(kGuide);
    const Reading reading = read_every_way(gzip(kGuide));
    expect_same_reading(plain, reading);
    EXPECT_EQ(reading.events, kGuideEvents);
    // Stored, not compressed: the document's bytes in plain sight inside the gzip.
    expect_same_reading(plain, read_every_way(gzip(kGuide, Z_NO_COMPRESSION)));
}

TEST(XmltvReader, GzipOfSeveralBlocksGivesWhatThePlainDocumentGives) {
    const std::string document = many_programmes(3000);
    ASSERT_GT(document.size(), 4 * 64 * 1024u);
    const Reading plain = read_whole(document);
    expect_success(plain);
    EXPECT_EQ(plain.events.size(), 3001u);
    EXPECT_EQ(plain.events.back(), "programme@3003 channel=c start=20150914065900 stop= titles=[]Programme 2999| sub=");
    const std::string zipped = gzip(document);
    for (const Feeding feeding : {Feeding::copied, Feeding::in_place}) {
        expect_same_reading(plain, read_whole(zipped, feeding));
        for (std::uint32_t seed : {6u, 7u, 8u}) expect_same_reading(plain, read_at_random_cuts(zipped, seed, feeding));
    }
    // The plain document read in place in pieces of many blocks.
    for (std::uint32_t seed : {6u, 7u, 8u}) expect_same_reading(plain, read_at_random_cuts(document, seed, Feeding::in_place));
}

TEST(XmltvReader, GzipMembersOneAfterAnotherAreOneDocument) {
    const Reading plain = read_whole(kGuide);
    // Cut inside a tag, inside a multi-byte character and between lines.
    for (const std::size_t cut : {std::size_t{1}, kGuide.find("one.example") + 3, kGuide.find("\xD0\x9F") + 1,
                                  kGuide.find("\n  <programme") + 1, kGuide.size() - 1}) {
        SCOPED_TRACE(cut);
        expect_same_reading(plain, read_every_way(gzip(kGuide.substr(0, cut)) + gzip(kGuide.substr(cut))));
    }
    // An empty member between two others.
    expect_same_reading(plain, read_every_way(gzip(kGuide.substr(0, 100)) + gzip("") + gzip(kGuide.substr(100))));
}

TEST(XmltvReader, AGzipStreamCutShortIsToldAtTheEnd) {
    const std::string zipped = gzip(kGuide);
    for (const std::size_t keep : {std::size_t{2}, std::size_t{10}, zipped.size() / 2, zipped.size() - 8, zipped.size() - 1}) {
        SCOPED_TRACE(keep);
        const Reading reading = read_every_way(std::string_view(zipped).substr(0, keep));
        EXPECT_TRUE(reading.fed);
        EXPECT_FALSE(reading.finished);
        EXPECT_EQ(reading.status.error, XmltvError::gzip_cut_short);
    }
    // A second member that stops in its header (the document before it was whole).
    const Reading reading = read_every_way(zipped + zipped.substr(0, 5));
    EXPECT_FALSE(reading.finished);
    EXPECT_EQ(reading.status.error, XmltvError::gzip_cut_short);
}

TEST(XmltvReader, ADamagedGzipStreamGivesZlibsWords) {
    const std::string zipped = gzip(kGuide);
    std::string bad_check = zipped;
    bad_check[bad_check.size() - 6] ^= 0x01;  // the CRC-32 of the data
    std::string bad_length = zipped;
    bad_length[bad_length.size() - 4] ^= 0x01;  // the length of the data
    std::string bad_method = zipped;
    bad_method[2] = 7;  // a compression method other than deflate
    std::string bad_block = zipped;
    bad_block[10] = static_cast<char>(0x07);  // the first block: final, of the reserved type 3
    // A fault in the trailer is found after the whole document went through.
    struct Case {
        std::string bytes;
        const char* detail;
        std::size_t events;
    } cases[] = {
        {bad_check, "incorrect data check", kGuideEvents.size()},
        {bad_length, "incorrect length check", kGuideEvents.size()},
        {bad_method, "unknown compression method", 0},
        {bad_block, "invalid block type", 0},
        {zipped + "garbage", "incorrect header check", kGuideEvents.size()},  // bytes after the last member that start none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const Reading reading = read_every_way(c.bytes);
        EXPECT_FALSE(reading.fed);
        EXPECT_FALSE(reading.finished);
        EXPECT_EQ(reading.status.error, XmltvError::gzip_corrupt);
        EXPECT_EQ(reading.status.detail, c.detail);
        EXPECT_EQ(reading.events, std::vector<std::string>(kGuideEvents.begin(), kGuideEvents.begin() + c.events));
    }
}

TEST(XmltvReader, RandomCutsNeverChangeTheEvents) {
    // The property a fuzzer would check, on fixed seeds: wherever the
    // feeds end, plain or gzipped, the events and the end are the same.
    const std::string documents[] = {std::string(kGuide), many_programmes(200), titled(std::string(kMaxElementText + 9, 'q'))};
    for (const std::string& document : documents) {
        const Reading whole = read_whole(document);
        const std::string zipped = gzip(document);
        for (std::uint32_t seed = 100; seed < 120; ++seed) {
            SCOPED_TRACE(testing::Message() << document.size() << " bytes, seed " << seed);
            for (const Feeding feeding : {Feeding::copied, Feeding::in_place}) {
                expect_same_reading(whole, read_at_random_cuts(document, seed, feeding));
                expect_same_reading(whole, read_at_random_cuts(zipped, seed, feeding));
            }
        }
    }
}

}  // namespace
}  // namespace skedmill
