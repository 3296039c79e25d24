// XMLTV events -> guide pairs, in memory. Every pair built here is also read
// back through skedmill's own extract, and a pair that shares no title
// record must come back byte for byte from generate over that listing: the
// pairs are what skedmill itself would write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/target_zone.hpp"
#include "bridge/to_jtv.hpp"
#include "convert/core.hpp"
#include "formats/memory_listing.hpp"
#include "little_endian.hpp"
#include "test_vectors.hpp"

namespace skedmill {
namespace {

using tests::index_record;
using tests::le16;

// One minute in FILETIME units of 100 nanoseconds, 60 × 10,000,000. Expected starts are built as a
// base plus a multiple of it, so 60 * kMinute is 01:00 on the first day of the FILETIME epoch,
// 1601-01-01.
constexpr std::uint64_t kMinute = 600'000'000;
constexpr std::uint32_t kNoOffset = 0xFFFF'FFFF;
constexpr std::uint64_t kMay1 = 0x1BFB30031690000;  // 1 May 2000 00:00

// 24 April 2000 18:30 (the one-entry guide) and minutes from it.
std::uint64_t at(std::int64_t minutes) {
    // The sum is done in signed 64-bit so that negative minutes reach back before 18:30: at(-30)
    // is 18:00 and at(90) is 20:00. Only the result is turned back into the unsigned FILETIME.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(vectors::kOneEntryStartTime) + minutes * 600'000'000);
}

// That day in XMLTV: "20000424" HHMM, then seconds and zone.
std::string on_24_april(int hour, int minute, std::string_view rest = "00 +0000") {
    // Builds the 14-digit XMLTV time by hand, with two ASCII digits each for hour and minute, so
    // both must lie in 0..99. With the default rest, on_24_april(18, 30) is "20000424183000
    // +0000"; a rest of "45 +0000" makes the seconds 45.
    std::string text = "20000424";
    text += static_cast<char>('0' + hour / 10);
    text += static_cast<char>('0' + hour % 10);
    text += static_cast<char>('0' + minute / 10);
    text += static_cast<char>('0' + minute % 10);
    return text + std::string(rest);
}

// A declared <channel>. With no display names the converter has to name the pair by the id, as
// several name cases check.
XmltvChannel channel(std::string id, std::vector<LangText> display_names = {}) {
    XmltvChannel channel;
    channel.id = std::move(id);
    channel.display_names = std::move(display_names);
    return channel;
}

// A programme with exactly one title, in no language. An empty stop stands for a programme without
// a stop, which the gap tests treat as giving no gap entry.
XmltvProgramme programme(std::string channel, std::string start, std::string title, std::string stop = "") {
    XmltvProgramme programme;
    programme.channel = std::move(channel);
    programme.start = std::move(start);
    programme.stop = std::move(stop);
    programme.titles = {{"", std::move(title)}};
    return programme;
}

using Event = std::variant<XmltvChannel, XmltvProgramme>;

// One index entry as the test decodes it: its start in FILETIME, the offset of its title record in
// the data file, and that record's title bytes. The defaulted equality lets a whole channel be
// compared with one expected vector.
struct Record {
    std::uint64_t start;
    std::uint32_t offset;
    std::string title;
    bool operator==(const Record&) const = default;
};

// The pair's records, read by the test's own decoding of the layout.
std::vector<Record> records_of(const ChannelPair& pair) {
    // Each byte is read as unsigned, so a byte of 0x80 or more cannot sign-extend into the higher
    // bits when fields are assembled.
    const auto byte = [](const std::string& file, std::size_t at) { return static_cast<std::uint8_t>(file[at]); };
    // Reads a little-endian unsigned field of `size` bytes, built from the last byte down: the
    // bytes 1A 00 give 26.
    const auto field = [&](const std::string& file, std::size_t at, int size) {
        std::uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | byte(file, at + static_cast<std::size_t>(i));
        return value;
    };
    std::vector<Record> records;
    const std::string& index = pair.index_file;
    const std::string& data = pair.program_data_file;
    // The layout as read here is a 2-byte record count, then one 12-byte record per entry. Each
    // record holds an 8-byte start at +2 and a 2-byte title offset at +10; its first two bytes are
    // not read.
    const std::uint64_t count = field(index, 0, 2);
    // The index must hold the count and nothing but whole records: 15 entries make 2 + 180 = 182
    // bytes.
    EXPECT_EQ(index.size(), 2 + 12 * count);
    // Every data file starts with the same 26-byte header, which is why the first title record of
    // every pair in these tests sits at offset 26.
    EXPECT_EQ(data.substr(0, 26), vectors::kHeader);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 2 + 12 * i;
        // The title offset is only 16 bits wide, so no title record can start past 65,535; the
        // room tests below are built around that limit.
        const auto offset = static_cast<std::uint32_t>(field(index, record + 10, 2));
        // A title record is a 2-byte length followed by that many bytes, and the offset points at
        // the length. "News" at 26 has its length at 26..27 and its text at 28..31, and the next
        // record begins at 32. A title of n bytes therefore moves every later offset on by n + 2.
        const std::size_t length = field(data, offset, 2);
        records.push_back({field(index, record + 2, 8), offset, data.substr(offset + 2, length)});
    }
    return records;
}

// Extract reads the pair; the listing's title lines are the titles; a pair
// with no shared title record comes back from generate byte for byte.
void expect_reads_back(const ChannelPair& pair, bool shared) {
    // extract_records takes byte pointers, so the two strings of the pair are viewed as unsigned
    // bytes in place.
    const auto* index = reinterpret_cast<const std::uint8_t*>(pair.index_file.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(pair.program_data_file.data());
    std::string listing;
    // The extracted listing is appended to `listing` through the append_to_string callback. A
    // failed extract ends this check at once, since nothing after it could be read.
    const ModeOutcome extracted = extract_records(
        view_pair(index, pair.index_file.size(), data, pair.program_data_file.size()), append_to_string, &listing);
    ASSERT_TRUE(extracted.succeeded()) << pair.name;

    std::vector<std::string> titles;
    // The listing is split on CRLF, and every line, the last included, must end with one or the
    // ASSERT fails. Lines at odd positions counting from zero, the second, fourth and so on, are
    // taken as titles; the others are not looked at here.
    for (std::size_t line = 0, at = 0; at < listing.size(); ++line) {
        const std::size_t end = listing.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        if (line % 2 == 1) titles.push_back(listing.substr(at, end - at));
        at = end + 2;
    }
    const std::vector<Record> records = records_of(pair);
    // The titles must match the test's own decoding record for record, so extract and records_of
    // agree on every offset and length.
    ASSERT_EQ(titles.size(), records.size()) << pair.name;
    for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], records[i].title) << pair.name;
    // A pair with shared title records is not compared with generate's output; for it the checks
    // end with the titles.
    if (shared) return;

    // The listing just extracted is read back through an in-memory listing reader and generated
    // afresh. Both files of the pair must then equal what generate writes for that listing.
    MemoryListing memory{listing};
    ListingReader reader;
    start_memory_listing(reader, memory);
    GeneratedRecords regenerated;
    ASSERT_TRUE(generate_records(reader, regenerated).succeeded()) << pair.name;
    // The regenerated index is its 2-byte little-endian count followed by its index records, the
    // same layout records_of reads.
    EXPECT_EQ(le16(regenerated.record_count) + regenerated.index_records, pair.index_file) << pair.name;
    EXPECT_EQ(std::string(vectors::kHeader) + regenerated.title_records, pair.program_data_file) << pair.name;
}

// The sink given to finish. Its context is the vector to fill, each pair is pushed back as a copy,
// and returning true lets finish go on to the next pair.
bool keep_pair(void* context, const ChannelPair& pair) {
    static_cast<std::vector<ChannelPair>*>(context)->push_back(pair);
    return true;
}

// The pairs in the order finish handed them over, together with the summary that the same call
// filled in.
struct Converted {
    std::vector<ChannelPair> pairs;
    ToJtvSummary summary;
};

// Events go to the builder in the given order, which several tests depend on. The first <channel>
// of an id names it, a <channel> read after its programmes still names them, and of programmes
// with the same start the first in the file is kept. Every conversion is checked the same way:
// finish succeeds, the earliest start and the channel reports agree with the pairs, and each pair
// reads back through extract.
Converted convert(const std::vector<Event>& events, const ToJtvOptions& options = {}) {
    JtvBuilder builder(options);
    for (const Event& event : events) {
        // Channels and programmes share one vector so that a test fixes their document order
        // exactly; anything that is not a channel is a programme.
        if (const auto* declared = std::get_if<XmltvChannel>(&event)) {
            builder.add_channel(*declared);
        } else {
            builder.add_programme(std::get<XmltvProgramme>(event));
        }
    }
    Converted converted;
    // Read before finish, so the builder's running earliest start is compared with the first_start
    // that finish writes into the summary.
    const std::optional<FILETIME> earliest = builder.earliest_start();
    EXPECT_TRUE(builder.finish(keep_pair, &converted.pairs, converted.summary));
    EXPECT_EQ(earliest, converted.summary.first_start);
    EXPECT_EQ(converted.pairs.size(), converted.summary.channels.size());
    // The loop stops at the shorter of the two vectors, so a count mismatch, already reported
    // above, cannot index past either end.
    for (std::size_t i = 0; i < converted.pairs.size() && i < converted.summary.channels.size(); ++i) {
        EXPECT_EQ(converted.pairs[i].name, converted.summary.channels[i].name);
        // A channel whose report counts any shared title skips the generate comparison in
        // expect_reads_back.
        expect_reads_back(converted.pairs[i], converted.summary.channels[i].shared_titles != 0);
    }
    return converted;
}

// Pair names in the order finish gave them, which is name order rather than document order.
std::vector<std::string> names_of(const Converted& converted) {
    std::vector<std::string> names;
    for (const ChannelPair& pair : converted.pairs) names.push_back(pair.name);
    return names;
}

// The one pair of a conversion.
const ChannelPair& only_pair(const Converted& converted) {
    // at(0) throws on an empty conversion instead of reading past the end, and the EXPECT has
    // already reported the wrong count.
    EXPECT_EQ(converted.pairs.size(), 1u);
    return converted.pairs.at(0);
}

// The bytes of one title record, a 2-byte length and then the title, so "last" makes 6 bytes.
std::string title_record(std::string_view title) { return le16(title.size()) + std::string(title); }

TEST(ToJtv, OneProgrammeGivesTheKnownOneEntryPair) {
    // Whatever zone is written, the written wall clock is kept; seconds go.
    for (const std::string start : {"20000424183000 +0000", "20000424183000 +0300", "20000424183059", "200004241830"}) {
        // The last spelling has twelve digits and no seconds field, and it is read as the same
        // 18:30 start; each spelling must give the stored one-entry pair byte for byte.
        const Converted converted =
            convert({channel("one.tv", {{"", "One"}}), programme("one.tv", start, "News")});
        const ChannelPair& pair = only_pair(converted);
        EXPECT_EQ(pair.name, "One");
        EXPECT_EQ(pair.index_file, std::string(std::begin(vectors::kOneEntryIndex), std::end(vectors::kOneEntryIndex)))
            << start;
        EXPECT_EQ(pair.program_data_file,
                  std::string(vectors::kHeader) +
                      std::string(std::begin(vectors::kOneEntryTitleRecord), std::end(vectors::kOneEntryTitleRecord)));
        const ToJtvSummary& summary = converted.summary;
        EXPECT_EQ(summary.programmes, 1u);
        // written counts programmes written, here the one programme, and nothing counts as dropped
        // or changed.
        EXPECT_EQ(summary.written, 1u);
        EXPECT_EQ(summary.first_start, vectors::kOneEntryStartTime);
        EXPECT_EQ(summary.channels[0].written, 1u);
        EXPECT_EQ(summary.channels[0].id, "one.tv");
        EXPECT_TRUE(summary.channels[0].declared);
        EXPECT_FALSE(summary.anything_dropped_or_changed());
    }
}

// A declared channel with no programmes still gets a pair: an index holding only a zero count and
// a data file holding only the header. With no programme at all there is no first start.
TEST(ToJtv, ChannelWithoutProgrammesGetsAnEmptyPair) {
    const Converted converted = convert({channel("quiet", {{"", "Quiet"}})});
    EXPECT_EQ(only_pair(converted).index_file, le16(0));
    EXPECT_EQ(only_pair(converted).program_data_file, vectors::kHeader);
    EXPECT_FALSE(converted.summary.first_start.has_value());
}

// handlers() hands out callbacks bound to this builder through their context, in the form an XMLTV
// reader calls them. Events passed this way must end up in the pair just as with add_channel and
// add_programme.
TEST(ToJtv, HandlersPassEventsToTheBuilder) {
    JtvBuilder builder({});
    const XmltvHandlers handlers = builder.handlers();
    handlers.channel(handlers.context, channel("one.tv", {{"", "One"}}));
    handlers.programme(handlers.context, programme("one.tv", on_24_april(18, 30), "News"));
    std::vector<ChannelPair> pairs;
    ToJtvSummary summary;
    ASSERT_TRUE(builder.finish(keep_pair, &pairs, summary));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(records_of(pairs[0]), (std::vector<Record>{{at(0), 26, "News"}}));
}

// finish hands pairs to the sink one at a time and stops at the first false. With two channels the
// failing sink is called once, and finish returns false.
TEST(ToJtv, SinkThatFailsStopsTheBuild) {
    JtvBuilder builder({});
    builder.add_channel(channel("a", {{"", "A"}}));
    builder.add_channel(channel("b", {{"", "B"}}));
    int calls = 0;
    ToJtvSummary summary;
    EXPECT_FALSE(builder.finish(
        [](void* context, const ChannelPair&) {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls, summary));
    EXPECT_EQ(calls, 1);
}

// ---- Names -------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::vector<LangText> display_names;
    // The preferred languages, in order of preference, used to choose among the display-names.
    std::vector<std::string> languages;
    // The code page the name is stored in. It decides which characters the name can keep and how
    // many bytes count against the 200-byte limit.
    CodePage name_page;
    std::string expected;
};

// Names become file names. Forbidden and control characters turn into '_', white space folds to
// single blanks, trailing dots and blanks go, and a reserved device name gets a '_' right after
// the device word, before any blanks or extension ("Nul .x" gives "Nul_ .x"). Characters the page
// lacks become '_' rather than '?'. A display-name with nothing left, or no display-name at all,
// gives way to the id, while ".." gives "_". The trailing dot of "aux." goes first, and what is
// left is then treated as a device.
TEST(ToJtvNames, MadeSafeForEveryFileSystem) {
    const auto zhe = [](int count) {  // U+0436, two bytes of UTF-8, one of cp866
        std::string text;
        for (int i = 0; i < count; ++i) text += "\xD0\xB6";
        return text;
    };
    // For the 200-byte cut, "a" plus 150 two-byte letters is 301 bytes of UTF-8. A hundredth
    // letter would end at byte 201, so 'a' plus 99 letters, 199 bytes, is kept. "Cut, then
    // trailing blanks go" ends in a blank at byte 200, which is then removed. For languages,
    // "RU_ru" matches "ru" regardless of case and region but "rue" does not, a blank text in a
    // wanted language is passed over, and with no wanted language present the first display-name
    // is used.
    const NameCase cases[] = {
        {"plain", {{"", "First"}}, {}, CodePage::cp866, "First"},
        {"forbidden characters", {{"", "a/b\\c:d*e?f\"g<h>i|j"}}, {}, CodePage::cp866, "a_b_c_d_e_f_g_h_i_j"},
        {"control characters", {{"", "a\x01" "b\x1F" "c\x7F" "d"}}, {}, CodePage::cp866, "a_b_c_d"},
        {"white space folded", {{"", " \t First \r\n\v\f Channel  "}}, {}, CodePage::cp866, "First Channel"},
        {"trailing dots and blanks", {{"", "Channel 1. . "}}, {}, CodePage::cp866, "Channel 1"},
        {"dot and dot dot", {{"", ".."}}, {}, CodePage::cp866, "_"},
        {"a leading dot stays", {{"", ".tv"}}, {}, CodePage::cp866, ".tv"},
        {"blank display-name: the id", {{"", " \n "}}, {}, CodePage::cp866, "the.id"},
        {"display-name of other spaces: the id", {{"", "\u3000\u00A0"}}, {}, CodePage::cp866, "the.id"},
        {"no display-name: the id", {}, {}, CodePage::cp866, "the.id"},
        {"Cyrillic in cp866", {{"", "Первый канал"}}, {}, CodePage::cp866, "Первый канал"},
        {"what cp866 lacks", {{"", "Ελ €"}}, {}, CodePage::cp866, "__ _"},
        {"what cp866 lacks is kept in UTF-8", {{"", "Ελ €"}}, {}, CodePage::utf_8, "Ελ €"},
        {"bytes that are not UTF-8", {{"", "a\xFF" "b\xD0"}}, {}, CodePage::utf_8, "a_b_"},
        {"device", {{"", "CON"}}, {}, CodePage::cp866, "CON_"},
        {"device in lower case with an extension", {{"", "con.tv"}}, {}, CodePage::cp866, "con_.tv"},
        {"device with blanks before the dot", {{"", "Nul .x"}}, {}, CodePage::cp866, "Nul_ .x"},
        {"numbered devices", {{"", "lpt9"}}, {}, CodePage::cp866, "lpt9_"},
        {"COM1", {{"", "COM1"}}, {}, CodePage::cp866, "COM1_"},
        {"superscript device", {{"", "COM\xC2\xB9"}}, {}, CodePage::utf_8, "COM\xC2\xB9_"},
        {"console input", {{"", "conin$"}}, {}, CodePage::cp866, "conin$_"},
        {"no device: COM0", {{"", "COM0"}}, {}, CodePage::cp866, "COM0"},
        {"no device: CONSOLE", {{"", "CONSOLE"}}, {}, CodePage::cp866, "CONSOLE"},
        {"no device: a dot inside the word", {{"", "A.CON"}}, {}, CodePage::cp866, "A.CON"},
        {"device after trailing dots go", {{"", "aux."}}, {}, CodePage::cp866, "aux_"},
        {"cut to 200 bytes", {{"", std::string(300, 'a')}}, {}, CodePage::cp866, std::string(200, 'a')},
        {"cut to 200 bytes of cp866", {{"", zhe(300)}}, {}, CodePage::cp866, zhe(200)},
        {"cut at a UTF-8 boundary", {{"", "a" + zhe(150)}}, {}, CodePage::utf_8, "a" + zhe(99)},
        {"200 bytes of UTF-8 kept", {{"", zhe(100)}}, {}, CodePage::utf_8, zhe(100)},
        {"cut, then trailing blanks go", {{"", std::string(199, 'a') + " b"}}, {}, CodePage::cp866, std::string(199, 'a')},
        {"lang: the first wanted", {{"en", "First"}, {"ru", "Первый"}}, {"ru", "en"}, CodePage::cp866, "Первый"},
        {"lang: the second wanted", {{"de", "Erste"}, {"en", "First"}}, {"ru", "en"}, CodePage::cp866, "First"},
        {"lang: none wanted, the first", {{"de", "Erste"}, {"en", "First"}}, {"ru"}, CodePage::cp866, "Erste"},
        {"lang: region and case", {{"en", "First"}, {"RU_ru", "Первый"}}, {"ru"}, CodePage::cp866, "Первый"},
        {"lang: a longer tag is another language", {{"rue", "Rusyn"}, {"en", "First"}}, {"ru", "en"}, CodePage::cp866,
         "First"},
        {"lang: a blank text is passed over", {{"ru", " "}, {"en", "First"}}, {"ru", "en"}, CodePage::cp866, "First"},
    };
    // Each case is one declared channel and no programmes, so there is nothing to clash with and
    // `renamed` must stay false: cleaning a name is not renaming it.
    for (const NameCase& name_case : cases) {
        ToJtvOptions options;
        options.languages = name_case.languages;
        options.name_page = name_case.name_page;
        const Converted converted = convert({channel("the.id", name_case.display_names)}, options);
        EXPECT_EQ(only_pair(converted).name, name_case.expected) << name_case.what;
        EXPECT_FALSE(converted.summary.channels.at(0).renamed) << name_case.what;
        // The name is stored in its page as it is: nothing becomes '?'.
        std::string stored;
        std::uint32_t replaced = 0;
        // Encoding the name back into its page must replace nothing, since the name keeps only
        // characters that page can hold.
        append_encoded(only_pair(converted).name, name_case.name_page, stored, replaced);
        EXPECT_EQ(replaced, 0u) << name_case.what;
    }
}

TEST(ToJtvNames, NamesStoredInCp866AreItsBytes) {
    // The name comes out as UTF-8 text. Stored in cp866, each of its twelve characters, the blank
    // included, becomes one byte.
    const Converted converted = convert({channel("1", {{"", "Первый канал"}})});
    std::string stored;
    std::uint32_t replaced = 0;
    append_encoded(only_pair(converted).name, CodePage::cp866, stored, replaced);
    EXPECT_EQ(stored, "\x8F\xA5\xE0\xA2\xEB\xA9\x20\xAA\xA0\xAD\xA0\xAB");
}

TEST(ToJtvNames, ByIdAndForUndeclaredChannels) {
    ToJtvOptions by_id;
    // With name_by_id the id names the pair even when a display-name is present.
    by_id.name_by_id = true;
    const Converted named_by_id =
        convert({channel("first.tv", {{"", "First"}}), programme("first.tv", on_24_april(18, 30), "News")}, by_id);
    EXPECT_EQ(names_of(named_by_id), std::vector<std::string>{"first.tv"});

    // Programmes of an id with no <channel> still get a pair, named by the id
    // (made safe like any name).
    const Converted undeclared = convert({channel("first.tv", {{"", "First"}}),
                                          programme("other:tv", on_24_april(18, 30), "News"),
                                          programme("other:tv", on_24_april(19, 30), "Weather")});
    // The pairs come in name order, "First" before "other_tv". The colon of the id is forbidden in
    // file names and becomes '_'.
    ASSERT_EQ(names_of(undeclared), (std::vector<std::string>{"First", "other_tv"}));
    const ChannelReport& report = undeclared.summary.channels[1];
    EXPECT_EQ(report.id, "other:tv");
    EXPECT_FALSE(report.declared);
    EXPECT_EQ(report.written, 2u);
    // An undeclared channel is not counted as anything dropped or changed.
    EXPECT_FALSE(undeclared.summary.anything_dropped_or_changed());

    // A <channel> read after its first programme still names it.
    const Converted late = convert({programme("late.tv", on_24_april(18, 30), "News"), channel("late.tv", {{"", "Late"}})});
    EXPECT_EQ(names_of(late), std::vector<std::string>{"Late"});
    EXPECT_TRUE(late.summary.channels[0].declared);
}

TEST(ToJtvNames, FirstDeclarationOfAnIdWins) {
    // A second <channel> with an id already declared is counted in repeated_channels and otherwise
    // ignored. The name stays the first one, and the programme read between the two still belongs
    // to the one channel.
    const Converted converted = convert({channel("a", {{"", "First"}}), programme("a", on_24_april(18, 30), "News"),
                                         channel("a", {{"", "Second"}})});
    EXPECT_EQ(names_of(converted), std::vector<std::string>{"First"});
    EXPECT_EQ(converted.summary.repeated_channels, 1u);
    EXPECT_EQ(converted.summary.channels[0].written, 1u);
}

struct ClashCase {
    const char* what;
    std::vector<std::string> names;  // display-names in document order
    CodePage name_page;
    std::vector<std::string> expected;  // in document order
    // Whether the channel at that document position got a " (n)" suffix; the 0 and 1 written in
    // the cases convert to bool.
    std::vector<bool> renamed;
};

TEST(ToJtvNames, ClashesAreToldApartInDocumentOrder) {
    // Names equal after cleaning and case folding clash, with folding covering ASCII, Latin-1 and
    // Cyrillic letters. The first in document order keeps its name, and later ones get " (2)", "
    // (3)" and so on. A number is skipped when any channel's name already takes it, even a later
    // channel's or in another case: in "A", "A", "A (2)" the second becomes "A (3)". In cp866 two
    // different Greek names both become "__" and so clash; in UTF-8 they stay apart.
    const ClashCase cases[] = {
        {"same name", {"News", "News", "News"}, CodePage::cp866, {"News", "News (2)", "News (3)"}, {0, 1, 1}},
        {"ASCII letter case", {"News", "NEWS", "news"}, CodePage::cp866, {"News", "NEWS (2)", "news (3)"}, {0, 1, 1}},
        {"Cyrillic letter case", {"Первый", "ПЕРВЫЙ"}, CodePage::cp866, {"Первый", "ПЕРВЫЙ (2)"}, {0, 1}},
        {"Cyrillic Ё and Ґ", {"ёлка ґ", "ЁЛКА Ґ"}, CodePage::utf_8, {"ёлка ґ", "ЁЛКА Ґ (2)"}, {0, 1}},
        {"Cyrillic beyond Russian", {"ѣ ӏ ӂ ӑ", "Ѣ Ӏ Ӂ Ӑ"}, CodePage::utf_8, {"ѣ ӏ ӂ ӑ", "Ѣ Ӏ Ӂ Ӑ (2)"}, {0, 1}},
        {"Latin-1 letter case", {"Élan", "élan"}, CodePage::utf_8, {"Élan", "élan (2)"}, {0, 1}},
        {"what cp866 lacks", {"Ελ", "Δζ"}, CodePage::cp866, {"__", "__ (2)"}, {0, 1}},
        {"what UTF-8 keeps does not clash", {"Ελ", "Δζ"}, CodePage::utf_8, {"Ελ", "Δζ"}, {0, 0}},
        {"different names", {"News", "Newsroom"}, CodePage::cp866, {"News", "Newsroom"}, {0, 0}},
        {"forbidden characters", {"a/b", "a:b", "a_b"}, CodePage::cp866, {"a_b", "a_b (2)", "a_b (3)"}, {0, 1, 1}},
        {"trailing dots", {"Sport", "Sport."}, CodePage::cp866, {"Sport", "Sport (2)"}, {0, 1}},
        {"a name already taken by a later channel", {"A", "A", "A (2)"}, CodePage::cp866, {"A", "A (3)", "A (2)"},
         {0, 1, 0}},
        {"numbers go on past a taken one", {"X", "X", "x (3)", "X", "X"}, CodePage::cp866,
         {"X", "X (2)", "x (3)", "X (4)", "X (5)"}, {0, 1, 0, 1, 1}},
        {"a taken suffix in another case", {"b (2)", "B", "b"}, CodePage::cp866, {"b (2)", "B", "b (3)"}, {0, 0, 1}},
    };
    for (const ClashCase& clash : cases) {
        std::vector<Event> events;
        // Each channel's id is its position in the document, so that reports, which come in name
        // order, can be matched back to the expected vectors.
        for (std::size_t i = 0; i < clash.names.size(); ++i) events.push_back(channel(std::to_string(i), {{"", clash.names[i]}}));
        ToJtvOptions options;
        options.name_page = clash.name_page;
        const Converted converted = convert(events, options);
        ASSERT_EQ(converted.summary.channels.size(), clash.names.size()) << clash.what;
        bool renamed = false;
        for (const ChannelReport& report : converted.summary.channels) {
            // stoul turns the id back into the document position, because the reports follow the
            // pairs' name order.
            const std::size_t document_order = std::stoul(report.id);
            EXPECT_EQ(report.name, clash.expected[document_order]) << clash.what;
            EXPECT_EQ(report.renamed, clash.renamed[document_order]) << clash.what << " " << report.name;
            renamed = renamed || report.renamed;
        }
        // A rename is a change, so the summary reports one exactly when some channel was renamed.
        EXPECT_EQ(converted.summary.anything_dropped_or_changed(), renamed) << clash.what;
    }
}

TEST(ToJtvNames, PairsComeInNameOrder) {
    // The expected order is the one a byte-wise comparison of the UTF-8 names gives: capitals
    // before small letters, and Latin before Cyrillic. "b" is declared first and keeps its name;
    // "B" clashes with it and becomes "B (2)".
    const Converted converted = convert({channel("1", {{"", "b"}}), channel("2", {{"", "B"}}), channel("3", {{"", "a"}}),
                                         channel("4", {{"", "Я"}}), channel("5", {{"", "Z"}})});
    EXPECT_EQ(names_of(converted), (std::vector<std::string>{"B (2)", "Z", "a", "b", "Я"}));
}

// ---- Titles ------------------------------------------------------------------

struct TitleCase {
    const char* what;
    std::vector<LangText> titles;
    std::vector<LangText> sub_titles;
    CodePage charset;
    std::string expected;  // the title record's bytes; empty: skipped for want of a title
    // How many '?' the encoding wrote for characters it could not store, counted only within what
    // is kept.
    std::uint32_t replaced;
    // Whether the title was shortened, either by the 4,999-byte limit here or by the reader.
    bool cut;
};

TEST(ToJtvTitles, FoldedChosenEncodedAndCut) {
    const std::string a4998(4998, 'a');
    const std::string zhe_4999_utf8 = [] {
        std::string s;
        for (int i = 0; i < 4999; ++i) s += "\xD0\xB6";
        return s;
    }();
    // The chosen title and sub-title are folded, joined with ". ", encoded in the charset and cut
    // to at most 4,999 bytes of text. A cut never splits a UTF-8 character, and a blank left at
    // its end is dropped. Unencodable characters, bytes that are not UTF-8, NUL and Ctrl-Z each
    // become '?' and are counted. For example, 4,996 a's + ". bc" is 5,000 bytes, so it ends "a.
    // b". In "'?' before the cut" the first '?' fills byte 4,999 and counts, while the second lies
    // past the cut and does not.
    const TitleCase cases[] = {
        {"plain", {{"", "News"}}, {}, CodePage::cp1251, "News", 0, false},
        {"white space folded and trimmed", {{"", " \r\n Evening\t\t\v News \f\n"}}, {}, CodePage::cp1251, "Evening News",
         0, false},
        {"folded already", {{"", "Evening News at 9"}}, {}, CodePage::cp1251, "Evening News at 9", 0, false},
        {"one character", {{"", "A"}}, {}, CodePage::cp1251, "A", 0, false},
        {"one blank before", {{"", " News"}}, {}, CodePage::cp1251, "News", 0, false},
        {"one blank after", {{"", "News "}}, {}, CodePage::cp1251, "News", 0, false},
        {"one tab between words", {{"", "Evening\tNews"}}, {}, CodePage::cp1251, "Evening News", 0, false},
        {"one line break between words", {{"", "Evening\nNews"}}, {}, CodePage::cp1251, "Evening News", 0, false},
        {"two blanks between words", {{"", "Evening  News"}}, {}, CodePage::cp1251, "Evening News", 0, false},
        {"a blank then a line break", {{"", "Evening \nNews"}}, {}, CodePage::cp1251, "Evening News", 0, false},
        {"only white space", {{"", " \r\n\t "}}, {}, CodePage::cp1251, "", 0, false},
        {"one blank", {{"", " "}}, {}, CodePage::cp1251, "", 0, false},
        // Other white space (no-break, em, ideographic spaces, the line
        // separator) is no title either, and is kept beside a word.
        {"only other white space", {{"", "\u00A0 \u2003\u3000\u2028"}}, {}, CodePage::cp1251, "", 0, false},
        {"a no-break space beside a word", {{"", "\u00A0News"}}, {}, CodePage::cp1251, "\xA0News", 0, false},
        {"a no-break space of the language passed over", {{"ru", "\u00A0"}, {"en", "News"}}, {}, CodePage::cp1251,
         "News", 0, false},
        {"empty", {{"", ""}}, {}, CodePage::cp1251, "", 0, false},
        {"no title element", {}, {}, CodePage::cp1251, "", 0, false},
        {"Cyrillic in cp1251", {{"", "Новости"}}, {}, CodePage::cp1251, "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", 0, false},
        {"Cyrillic in UTF-8", {{"", "Новости"}}, {}, CodePage::utf_8, "Новости", 0, false},
        {"what cp1251 lacks", {{"", "News 日本"}}, {}, CodePage::cp1251, "News ??", 2, false},
        {"a '?' of the title is no replacement", {{"", "Who?"}}, {}, CodePage::cp1251, "Who?", 0, false},
        {"bytes that are not UTF-8", {{"", "a\xFF\xFE" "b"}}, {}, CodePage::utf_8, "a??b", 2, false},
        {"NUL and Ctrl-Z", {{"", std::string("a\0b\x1A" "c", 5)}}, {}, CodePage::cp1251, "a?b?c", 2, false},
        {"lang chosen", {{"en", "News"}, {"ru", "Новости"}}, {}, CodePage::utf_8, "Новости", 0, false},
        {"blank text of the language passed over", {{"ru", "  "}, {"en", "News"}}, {}, CodePage::utf_8, "News", 0, false},
        {"sub-title", {{"", " News "}}, {{"", " Part\n 2 "}}, CodePage::cp1251, "News. Part 2", 0, false},
        {"sub-title by lang", {{"", "News"}}, {{"en", "Two"}, {"ru", "Два"}}, CodePage::utf_8, "News. Два", 0, false},
        {"blank sub-title", {{"", "News"}}, {{"", " \n"}}, CodePage::cp1251, "News", 0, false},
        {"no sub-title", {{"", "News"}}, {}, CodePage::cp1251, "News", 0, false},
        {"4,999 bytes of UTF-8", {{"", a4998 + "a"}}, {}, CodePage::utf_8, a4998 + "a", 0, false},
        {"5,000 bytes of UTF-8", {{"", a4998 + "ab"}}, {}, CodePage::utf_8, a4998 + "a", 0, true},
        {"a 2-byte character across 4,999", {{"", a4998 + "\xD0\xB6"}}, {}, CodePage::utf_8, a4998, 0, true},
        {"a 2-byte character ending at 4,999", {{"", a4998.substr(1) + "\xD0\xB6"}}, {}, CodePage::utf_8,
         a4998.substr(1) + "\xD0\xB6", 0, false},
        {"a 3-byte character across 4,999", {{"", a4998.substr(1) + "\xE2\x82\xAC"}}, {}, CodePage::utf_8,
         a4998.substr(1), 0, true},
        {"4,999 bytes of cp1251", {{"", zhe_4999_utf8}}, {}, CodePage::cp1251, std::string(4999, '\xE6'), 0, false},
        {"5,000 bytes of cp1251", {{"", zhe_4999_utf8 + "\xD0\xB6"}}, {}, CodePage::cp1251, std::string(4999, '\xE6'), 0,
         true},
        {"'?' past the cut not counted", {{"", a4998 + "a日日"}}, {}, CodePage::cp1251, a4998 + "a", 0, true},
        {"'?' before the cut counted", {{"", a4998 + "日日"}}, {}, CodePage::cp1251, a4998 + "?", 1, true},
        {"a blank at the cut goes", {{"", a4998 + " b"}}, {}, CodePage::cp1251, a4998, 0, true},
        {"sub-title making 4,999 bytes", {{"", a4998.substr(3)}}, {{"", "bc"}}, CodePage::cp1251,
         a4998.substr(3) + ". bc", 0, false},
        {"sub-title cut", {{"", a4998.substr(2)}}, {{"", "bc"}}, CodePage::cp1251, a4998.substr(2) + ". b", 0, true},
        // The reader cut these texts at its limit (what it kept folds short: a run of white space).
        {"title cut by the reader", {{"", "A   ", true}}, {}, CodePage::cp1251, "A", 0, true},
        {"sub-title cut by the reader", {{"", "News"}}, {{"", "Two ", true}}, CodePage::cp1251, "News. Two", 0, true},
        {"a text cut by the reader, not chosen", {{"en", "x", true}, {"ru", "News"}}, {}, CodePage::cp1251, "News", 0,
         false},
    };
    // Every case prefers "ru" and then "en" and asks for the sub-title. The programme starts with
    // an empty title and then takes the case's titles and sub-titles whole.
    for (const TitleCase& title_case : cases) {
        ToJtvOptions options;
        options.languages = {"ru", "en"};
        options.charset = title_case.charset;
        options.with_subtitle = true;
        XmltvProgramme with_titles = programme("one", on_24_april(18, 30), "");
        with_titles.titles = title_case.titles;
        with_titles.sub_titles = title_case.sub_titles;
        const Converted converted = convert({channel("one", {{"", "One"}}), with_titles}, options);
        const std::vector<Record> records = records_of(only_pair(converted));
        const ChannelReport& report = converted.summary.channels.at(0);
        // An empty expectation means no title was left. The programme is then not written at all,
        // is counted in no_title, and counts as something dropped.
        if (title_case.expected.empty()) {
            EXPECT_TRUE(records.empty()) << title_case.what;
            EXPECT_EQ(converted.summary.no_title, 1u) << title_case.what;
            EXPECT_TRUE(converted.summary.anything_dropped_or_changed()) << title_case.what;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << title_case.what;
        EXPECT_EQ(records[0].title, title_case.expected) << title_case.what;
        EXPECT_EQ(report.replaced_characters, title_case.replaced) << title_case.what;
        // titles_cut counts programmes, so one cut title counts as 1.
        EXPECT_EQ(report.titles_cut, title_case.cut ? 1u : 0u) << title_case.what;
        EXPECT_EQ(converted.summary.no_title, 0u) << title_case.what;
        // The summary reports a change exactly when a '?' was written or the title was cut.
        EXPECT_EQ(converted.summary.anything_dropped_or_changed(), title_case.replaced != 0 || title_case.cut)
            << title_case.what;
    }
}

// with_subtitle is off in the default options, so the sub-title is ignored and the record holds
// the title alone.
TEST(ToJtvTitles, WithoutSubtitleOptionTheTitleStandsAlone) {
    XmltvProgramme news = programme("one", on_24_april(18, 30), "News");
    news.sub_titles = {{"", "Part 2"}};
    EXPECT_EQ(records_of(only_pair(convert({news})))[0].title, "News");
}

TEST(ToJtvTitles, CountsArePerProgrammeWritten) {
    ToJtvOptions options;
    options.charset = CodePage::cp1251;
    // "Who?" and "Who日" are the same bytes in cp1251; only one has a '?' for a character.
    const Converted converted = convert({programme("one", on_24_april(18, 30), "日 News"),
                                         programme("one", on_24_april(19, 30), "日 News"),
                                         programme("one", on_24_april(19, 30), "日日 dropped: same start"),
                                         programme("one", on_24_april(20, 30), "Who?"),
                                         programme("one", on_24_april(21, 30), "Who日")},
                                        options);
    EXPECT_EQ(converted.summary.channels[0].replaced_characters, 3u);
    EXPECT_EQ(converted.summary.channels[0].same_start, 1u);
}

// ---- Start times ------------------------------------------------------------------

TEST(ToJtvTimes, SortedByStartAndTheFirstOfASameStartKept) {
    // Programmes are sorted by start minute, and seconds are dropped. So 18:30:45 collides with
    // 18:30 and, like the second 19:00, is dropped because an earlier programme in the file has
    // that start.
    const Converted converted = convert({
        programme("one", on_24_april(19, 0), "Second"),
        programme("one", on_24_april(18, 30), "First"),
        programme("one", on_24_april(18, 30, "45 +0000"), "Same minute, later in the file"),
        programme("one", on_24_april(20, 0), "Third"),
        programme("one", on_24_april(19, 0), "Same start, later in the file"),
    });
    // "First" takes 7 bytes and "Second" 8, giving offsets 26, 33 and 41.
    const std::vector<Record> expected = {{at(0), 26, "First"}, {at(30), 26 + 7, "Second"}, {at(90), 26 + 7 + 8, "Third"}};
    EXPECT_EQ(records_of(only_pair(converted)), expected);
    // Two are dropped as same starts, written counts only the three kept, and dropping any
    // programme counts as a change.
    EXPECT_EQ(converted.summary.channels[0].same_start, 2u);
    EXPECT_EQ(converted.summary.channels[0].written, 3u);
    EXPECT_EQ(converted.summary.written, 3u);
    EXPECT_TRUE(converted.summary.anything_dropped_or_changed());
}

TEST(ToJtvTimes, SameStartKeepsTheFirstInTheFileAmongMany) {
    // Enough programmes that a sort which is not stable would mix them up:
    // 200 in five start times, backwards, numbered in file order.
    std::vector<Event> events;
    // Starts run 22:00, 21:00, 20:00, 19:00, 18:00 and repeat, so programme i starts at 22 - i % 5
    // o'clock. The first of each start in the file is i = 0 to 4, and i = 4 at 18:00 is at(-30).
    for (int i = 0; i < 200; ++i) events.push_back(programme("one", on_24_april(22 - i % 5, 0), std::to_string(i)));
    const std::vector<Record> records = records_of(only_pair(convert(events)));
    std::vector<std::pair<std::uint64_t, std::string>> got;
    for (const Record& record : records) got.emplace_back(record.start, record.title);
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {at(-30), "4"}, {at(30), "3"}, {at(90), "2"}, {at(150), "1"}, {at(210), "0"}};
    EXPECT_EQ(got, expected);
}

TEST(ToJtvTimes, ProgrammesWithoutChannelOrStartAreSkipped) {
    // An empty channel is counted in no_channel. An empty, impossible (month 13, 30 February) or
    // unreadable start is counted in bad_start, and programmes counts all six read.
    const Converted converted = convert({
        programme("", on_24_april(18, 30), "No channel"),
        programme("one", "", "No start"),
        programme("one", "20001301000000", "Month 13"),
        programme("one", "20000230000000", "30 February"),
        programme("one", "next week", "Not a time"),
        programme("one", on_24_april(18, 30), "Kept"),
    });
    EXPECT_EQ(records_of(only_pair(converted)), (std::vector<Record>{{at(0), 26, "Kept"}}));
    EXPECT_EQ(converted.summary.programmes, 6u);
    EXPECT_EQ(converted.summary.no_channel, 1u);
    EXPECT_EQ(converted.summary.bad_start, 4u);
    EXPECT_TRUE(converted.summary.anything_dropped_or_changed());
}

TEST(ToJtvTimes, FixedZoneConvertsEachInstant) {
    struct ZoneCase {
        std::string start;
        // When false the written wall clock is kept; when true the start is converted to the
        // target offset.
        bool convert;
        std::int32_t offset;
        std::uint64_t expected;
    };
    // With conversion on, the written time is taken back to UTC by its own zone and then moved by
    // the target offset: 20:30 +0300 is 17:30 UTC, and +3600 makes it 18:30, at(0). A time with no
    // zone is taken as UTC, so 18:30:59 plus an hour is 19:30 once the seconds go, at(60).
    const ZoneCase cases[] = {
        {on_24_april(21, 30, "00 +0300"), false, 0, at(180)},  // the written wall clock
        {on_24_april(21, 30, "00 +0300"), true, 0, at(0)},
        {on_24_april(20, 30, "00 +0300"), true, 3600, at(0)},
        {on_24_april(13, 30, "00 -0500"), true, 0, at(0)},
        {on_24_april(18, 30, "00 +0000"), true, -19800, at(-330)},
        {on_24_april(18, 30, "00 +0530"), true, 0, at(-330)},
        {on_24_april(18, 30, "59"), true, 3600, at(60)},  // no zone: UTC
        {"20000425003000 +0000", true, -21600, at(0)},    // the day before
    };
    for (const ZoneCase& zone_case : cases) {
        ToJtvOptions options;
        options.zone.keep_written_wall_clock = !zone_case.convert;
        options.zone.fixed_offset_seconds = zone_case.offset;
        const Converted converted = convert({programme("one", zone_case.start, "News")}, options);
        EXPECT_EQ(records_of(only_pair(converted)), (std::vector<Record>{{zone_case.expected, 26, "News"}}))
            << zone_case.start << " at " << zone_case.offset;
    }
}

TEST(ToJtvTimes, InstantsBefore1601HaveNoStartTime) {
    ToJtvOptions options;
    options.zone.keep_written_wall_clock = false;
    options.zone.fixed_offset_seconds = 3600;
    // The UTC instant must lie in 1601 or later. 00:30 +0100 on 1 January 1601 is 23:30 UTC on the
    // last day of 1600 and is refused, even though +3600 would bring it back into 1601. 01:00
    // +0100 is midnight UTC and, moved by +3600, starts at 60 * kMinute.
    const Converted converted = convert({programme("one", "16010101003000 +0100", "Before"),
                                         programme("one", "16010101010000 +0100", "At 1601-01-01 00:00 UTC")},
                                        options);
    EXPECT_EQ(converted.summary.bad_start, 1u);
    EXPECT_EQ(records_of(only_pair(converted)), (std::vector<Record>{{60 * kMinute, 26, "At 1601-01-01 00:00 UTC"}}));
}

// Europe/Berlin in 2024: CEST (+2) from 31 March 01:00 UTC to 27 October
// 01:00 UTC, CET (+1) before and after. The boundaries come through the context.
struct SummerTime {
    // The UTC instants where summer time begins and where it ends; the end is exclusive.
    std::uint64_t begins;
    std::uint64_t ends;
};
constexpr SummerTime kBerlin2024{0x1DA8306C17BA800, 0x1DB280B8C3B2800};  // 2024-03-31 01:00, 2024-10-27 01:00
constexpr std::uint64_t kMarch31 = 0x1DA82FE5FB74000;                   // 2024-03-31 00:00
constexpr std::uint64_t kOctober27 = 0x1DB28032A76C000;                 // 2024-10-27 00:00

// Serves as the offset_at callback: it receives the UTC instant and the zone context and returns
// the offset in seconds. It gives 7200 inside [begins, ends) and 3600 elsewhere, so the very
// instant of each change already has the new offset.
std::int32_t berlin_offset(const void* context, FILETIME utc) {
    const auto& summer = *static_cast<const SummerTime*>(context);
    return utc >= summer.begins && utc < summer.ends ? 7200 : 3600;
}

TEST(ToJtvTimes, SummerTimeChangesConvertAtTheirInstant) {
    ToJtvOptions options;
    options.zone.keep_written_wall_clock = false;
    options.zone.offset_at = berlin_offset;
    options.zone.context = &kBerlin2024;
    // Spring: 02:00 CET becomes 03:00 CEST.
    const Converted spring = convert({programme("one", "20240331005900 +0000", "01:59 CET"),
                                      programme("one", "20240331010000 +0000", "03:00 CEST"),
                                      programme("one", "20240331033000 +0200", "03:30 CEST")},
                                     options);
    // 00:59 UTC plus one hour is 01:59, 119 minutes in. 01:00 UTC is in summer time, so plus two
    // hours it is 03:00, at 180. 03:30 +0200 is 01:30 UTC and comes back as 03:30, at 210. Titles
    // of 9 and 10 bytes make records of 11 and 12, giving offsets 26, 37 and 49.
    const std::vector<Record> spring_expected = {{kMarch31 + 119 * kMinute, 26, "01:59 CET"},
                                                 {kMarch31 + 180 * kMinute, 26 + 11, "03:00 CEST"},
                                                 {kMarch31 + 210 * kMinute, 26 + 11 + 12, "03:30 CEST"}};
    EXPECT_EQ(records_of(only_pair(spring)), spring_expected);

    // Autumn: 03:00 CEST becomes 02:00 CET; the hour comes twice, and a
    // programme of the second 02:00 has the start time of the first.
    const Converted autumn = convert({programme("one", "20241027000000 +0000", "02:00 CEST"),
                                      programme("one", "20241027005900 +0000", "02:59 CEST"),
                                      programme("one", "20241027010000 +0000", "02:00 CET again"),
                                      programme("one", "20241027013000 +0000", "02:30 CET")},
                                     options);
    // 00:00 and 00:59 UTC, still in summer time, become 02:00 and 02:59. 01:00 UTC is back at +1
    // and becomes 02:00 again, so it is dropped as a same start, and 01:30 UTC becomes 02:30 and
    // sorts between them.
    const std::vector<Record> autumn_expected = {{kOctober27 + 120 * kMinute, 26, "02:00 CEST"},
                                                 {kOctober27 + 150 * kMinute, 26 + 12, "02:30 CET"},
                                                 {kOctober27 + 179 * kMinute, 26 + 12 + 11, "02:59 CEST"}};
    EXPECT_EQ(records_of(only_pair(autumn)), autumn_expected);
    EXPECT_EQ(autumn.summary.channels[0].same_start, 1u);
}

TEST(ToJtvTimes, WindowHoldsItsStartAndNotItsEnd) {
    ToJtvOptions options;
    // A programme is kept when window_start ≤ start < window_end, compared after the seconds are
    // dropped. So 18:29:59 is at(-1) and falls outside, while 19:29:59 is at(59) and falls inside.
    // Programmes outside are counted but are not a change.
    options.window_start = at(0);
    options.window_end = at(60);
    const Converted converted = convert({
        programme("one", on_24_april(18, 29, "59 +0000"), "Before"),
        programme("one", on_24_april(18, 30), "First"),
        programme("one", on_24_april(19, 29, "59 +0000"), "Last"),
        programme("one", on_24_april(19, 30), "After"),
    }, options);
    EXPECT_EQ(records_of(only_pair(converted)), (std::vector<Record>{{at(0), 26, "First"}, {at(59), 26 + 7, "Last"}}));
    EXPECT_EQ(converted.summary.outside_window, 2u);
    EXPECT_FALSE(converted.summary.anything_dropped_or_changed());

    // The window holds the target wall clock.
    options.zone.keep_written_wall_clock = false;
    options.zone.fixed_offset_seconds = 3600;
    // Here 17:30 UTC plus an hour is 18:30, inside the window, while 18:30 UTC becomes 19:30, the
    // window's end, and falls outside.
    const Converted shifted = convert({programme("one", on_24_april(17, 30), "Inside at 18:30"),
                                       programme("one", on_24_april(18, 30), "Outside at 19:30")},
                                      options);
    EXPECT_EQ(records_of(only_pair(shifted)), (std::vector<Record>{{at(0), 26, "Inside at 18:30"}}));
}

// ---- Gap entries -------------------------------------------------------------------

TEST(ToJtvGaps, GapTitleFillsTimeWithNoProgramme) {
    ToJtvOptions options;
    // A gap entry titled with the folded gap_title ("No programme") goes at a programme's stop
    // when that stop is a later minute than its start and earlier than the next kept start, or
    // when the programme is the last. Stops are taken to the minute, so H's 23:20:30 gives a gap
    // at at(290). Gap entries count in gaps, not in written, and are no change.
    options.gap_title = " No\n programme ";
    const Converted converted = convert({
        programme("one", on_24_april(18, 30), "A", on_24_april(19, 0)),     // a gap until B
        programme("one", on_24_april(19, 30), "B", on_24_april(20, 0)),     // stop == next start: none
        programme("one", on_24_april(20, 0), "C", on_24_april(21, 0)),      // overlaps D: none
        programme("one", on_24_april(20, 30), "D"),                         // no stop: none
        programme("one", on_24_april(21, 0), "E", on_24_april(20, 0)),      // stop before start: none
        programme("one", on_24_april(22, 0), "F", on_24_april(22, 0, "40 +0000")),  // stop in its start minute: none
        programme("one", on_24_april(23, 0), "G", "garbage"),               // a stop that is no time: none
        programme("one", on_24_april(23, 10), "H", on_24_april(23, 20, "30 +0000")),  // a gap after the last
    }, options);
    const std::vector<Record> records = records_of(only_pair(converted));
    std::vector<std::pair<std::uint64_t, std::string>> got;
    for (const Record& record : records) got.emplace_back(record.start, record.title);
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {at(0), "A"},   {at(30), "No programme"}, {at(60), "B"},   {at(90), "C"},
        {at(120), "D"}, {at(150), "E"},           {at(210), "F"},  {at(270), "G"},
        {at(280), "H"}, {at(290), "No programme"}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(converted.summary.channels[0].written, 8u);
    EXPECT_EQ(converted.summary.channels[0].gaps, 2u);
    EXPECT_EQ(converted.summary.written, 8u);
    EXPECT_EQ(converted.summary.channels[0].shared_titles, 0u);  // a gap title is written like any title
    EXPECT_FALSE(converted.summary.anything_dropped_or_changed());
}

TEST(ToJtvGaps, StopsConvertLikeStarts) {
    ToJtvOptions options;
    options.gap_title = "Break";
    options.zone.keep_written_wall_clock = false;
    options.zone.fixed_offset_seconds = 0;
    // A runs from 18:30 to 19:00 UTC; as written, its stop (20:00) would be after B's start.
    const Converted converted = convert({programme("one", on_24_april(21, 30, "00 +0300"), "A", on_24_april(20, 0, "00 +0100")),
                                         programme("one", on_24_april(19, 30), "B")},
                                        options);
    EXPECT_EQ(records_of(only_pair(converted)),
              (std::vector<Record>{{at(0), 26, "A"}, {at(30), 26 + 3, "Break"}, {at(60), 26 + 3 + 7, "B"}}));
}

TEST(ToJtvGaps, NoGapTitleNoGaps) {
    // Neither an absent gap title nor one that folds to nothing writes gap entries, even after a
    // programme with a stop.
    for (const std::optional<std::string>& gap_title : {std::optional<std::string>{}, std::optional<std::string>{" \n "}}) {
        ToJtvOptions options;
        options.gap_title = gap_title;
        const Converted converted = convert({programme("one", on_24_april(18, 30), "A", on_24_april(19, 0))}, options);
        EXPECT_EQ(records_of(only_pair(converted)).size(), 1u);
        EXPECT_EQ(converted.summary.channels[0].gaps, 0u);
    }
}

// ---- Entries held until the pair is made ----------------------------------------------

TEST(ToJtvEntries, StartsFromTheFirstMinuteOf1601ToPastTheYear9999) {
    // The written wall clock, then a zone that takes 9999-12-31 23:59 -14:00
    // 28 hours further: the latest start an XMLTV time can give.
    constexpr std::uint64_t kLastMinuteOf9999 = 0x24C85A5EADFCFA00;
    constexpr std::uint64_t kJanuary2Of10000At0359 = 0x24C85B495F785A00;
    // The written wall clock keeps 1601-01-01 00:00 as FILETIME 0, the lowest start. With seconds
    // dropped, 23:59:59 and 00:00:30 collide with Last and First and are both dropped as same
    // starts. "First" is 7 bytes and "Second" 8, giving offsets 26, 33 and 41.
    const std::vector<Event> written = {
        programme("one", "99991231235900", "Last"),
        programme("one", "16010101000000", "First"),
        programme("one", "99991231235959", "Same start as Last, later in the file"),
        programme("one", "16010101000030", "Same start as First, later in the file"),
        programme("one", "16010101000100", "Second"),
    };
    const Converted kept = convert(written);
    EXPECT_EQ(records_of(only_pair(kept)),
              (std::vector<Record>{{0, 26, "First"}, {kMinute, 26 + 7, "Second"}, {kLastMinuteOf9999, 26 + 7 + 8, "Last"}}));
    EXPECT_EQ(kept.summary.channels[0].same_start, 2u);
    EXPECT_EQ(kept.summary.first_start, 0u);

    // 23:59 -1400 on the last day of 9999 is 13:59 UTC on 1 January 10000, and +14 hours makes
    // 03:59 on 2 January. 00:00 UTC on 1 January 1601 becomes 14:00, 840 minutes in. "Earliest" is
    // 8 bytes, so "Latest" sits at 36.
    ToJtvOptions options;
    options.zone.keep_written_wall_clock = false;
    options.zone.fixed_offset_seconds = 14 * 3600;
    const Converted zoned = convert({programme("one", "99991231235900 -1400", "Latest"),
                                     programme("one", "16010101000000 +0000", "Earliest")},
                                    options);
    EXPECT_EQ(records_of(only_pair(zoned)),
              (std::vector<Record>{{14 * 60 * kMinute, 26, "Earliest"}, {kJanuary2Of10000At0359, 26 + 10, "Latest"}}));
}

TEST(ToJtvEntries, StopsUpTo4294967295MinutesAfterTheStart) {
    // 2^32 - 1 minutes after 1601-01-01 00:00 is 9767-02-16 04:15.
    constexpr std::uint64_t kMinute4294967295 = 0x23C345FFDC3CBA00;
    ToJtvOptions options;
    options.gap_title = "Gap";
    const Converted converted = convert({programme("a", "16010101000000", "A", "97670216041500"),
                                         programme("b", "16010101000000", "B", "97670216041600")},
                                        options);
    // Channel a's stop lands exactly on the last minute a stop may reach, so its gap entry sits
    // there, after the 3-byte "A" record at 26 + 3. Pairs come in name order, a before b.
    ASSERT_EQ(converted.pairs.size(), 2u);
    EXPECT_EQ(records_of(converted.pairs[0]), (std::vector<Record>{{0, 26, "A"}, {kMinute4294967295, 26 + 3, "Gap"}}));
    EXPECT_EQ(records_of(converted.pairs[1]), (std::vector<Record>{{0, 26, "B"}}));  // one minute more: no stop
}

// "2000MMDDhhmm00 +0000", `minutes` after 1 May 2000 00:00 (at most 61 days).
std::string after_may_1(int minutes) {
    // day counts whole days since 1 May. Days 0 to 30 are in May and later ones fall in June,
    // numbered from 1, so 1,441 minutes is day 1 and gives "20000502000100 +0000".
    const int day = minutes / 1440;
    char text[32];
    std::snprintf(text, sizeof text, "2000%02d%02d%02d%02d00 +0000", day < 31 ? 5 : 6, day < 31 ? day + 1 : day - 30,
                  minutes % 1440 / 60, minutes % 60);
    return text;
}

TEST(ToJtvEntries, ChannelsOfThousandsOfTiesComeOutWhole) {
    // Two channels, their programmes interleaved: programme i of each starts
    // 2 ((7 i) mod 1000) minutes after 1 May 2000 and stops 1 + i / 1000
    // minutes after its start, so each start is held three times, a thousand
    // programmes apart, and only the first of them stops a minute after it.
    // The gap entry after each kept programme shows that its stop came with it.
    constexpr int kEach = 3000;
    // 7 and 1000 have no common factor, so 7 i mod 1000 takes each value 0..999 once in every
    // thousand i. Starts of one channel are 2 minutes apart, with a's odd and b's even. Only a
    // stop one minute after the start leaves room for a gap; later copies stop 2 or 3 minutes
    // after, reaching or passing the next start.
    for (const bool with_gaps : {false, true}) {
        ToJtvOptions options;
        if (with_gaps) options.gap_title = "Gap";
        std::vector<Event> events;
        std::map<std::string, std::map<std::uint64_t, std::string>> first_of_start;
        for (int i = 0; i < kEach; ++i) {
            for (const std::string id : {"b", "a"}) {
                const int minutes = 2 * (7 * i % 1000) + (id == "a" ? 1 : 0);
                const std::string title = id + std::to_string(i);
                events.push_back(programme(id, after_may_1(minutes), title, after_may_1(minutes + 1 + i / 1000)));
                // try_emplace keeps the first title seen for each start, the one the converter
                // must keep. The map's order by start is then the order of the records.
                first_of_start[id].try_emplace(kMay1 + static_cast<std::uint64_t>(minutes) * kMinute, title);
            }
        }
        const Converted converted = convert(events, options);
        // No channel is declared, so each pair is named by its id, and "a" comes before "b" in
        // name order although b's programmes are read first.
        ASSERT_EQ(names_of(converted), (std::vector<std::string>{"a", "b"}));
        for (std::size_t channel = 0; channel < 2; ++channel) {
            std::vector<std::pair<std::uint64_t, std::string>> expected;
            for (const auto& [start, title] : first_of_start[converted.pairs[channel].name]) {
                expected.emplace_back(start, title);
                if (with_gaps) expected.emplace_back(start + kMinute, "Gap");
            }
            std::vector<std::pair<std::uint64_t, std::string>> got;
            for (const Record& record : records_of(converted.pairs[channel])) got.emplace_back(record.start, record.title);
            EXPECT_EQ(got, expected) << converted.pairs[channel].name << (with_gaps ? " with gaps" : "");
            // Of its 3,000 programmes each channel keeps 1,000 and drops 2,000 as same starts.
            EXPECT_EQ(converted.summary.channels[channel].same_start, 2000u);
            EXPECT_EQ(converted.summary.channels[channel].gaps, with_gaps ? 1000u : 0u);
        }
    }
}

// ---- Room in the pair -------------------------------------------------------------------

std::vector<Event> titled(const std::vector<std::string>& titles) {
    // Programme i starts i minutes after 18:30 on 24 April on the undeclared channel "one", so
    // equal titles in the list still get different starts.
    std::vector<Event> events;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto minute = static_cast<int>(i);
        events.push_back(programme("one", on_24_april(18 + (30 + minute) / 60, (30 + minute) % 60), titles[i]));
    }
    return events;
}

TEST(ToJtvRoom, AChannelThatFitsIsWrittenUnshared) {
    // 13 records of 5,001 bytes and one of 496 end at 26 + 65,509: the last
    // title record starts at 65,535, the highest offset there is.
    std::vector<std::string> titles(13, std::string(4999, 't'));
    titles.push_back(std::string(494, 'u'));
    titles.push_back("last");
    const Converted converted = convert(titled(titles));
    const std::vector<Record> records = records_of(only_pair(converted));
    ASSERT_EQ(records.size(), 15u);
    // Only the record's start must fit in 16 bits: the "last" record itself runs on to byte
    // 65,540.
    EXPECT_EQ(records.back().offset, 65'535u);
    // Everything fit, so no title was shared even though the thirteen 't' titles are equal.
    EXPECT_EQ(converted.summary.channels[0].shared_titles, 0u);
    EXPECT_FALSE(converted.summary.anything_dropped_or_changed());
}

TEST(ToJtvRoom, OneByteMoreSharesTheRepeatedTitles) {
    const std::string t(4999, 't');
    const std::string u(495, 'u');
    std::vector<std::string> titles(13, t);
    titles.push_back(u);
    titles.push_back("last");
    const Converted converted = convert(titled(titles));
    const ChannelPair& pair = only_pair(converted);
    // With "u" one byte longer, "last" would start at 65,536, beyond the 16-bit offset, so equal
    // titles share one record. All thirteen 't' entries point at 26, "u" follows at 26 + 5,001 and
    // "last" at 26 + 5,001 + 497. Twelve entries reuse a record, and sharing is not a change.
    std::string index = le16(15);
    for (int i = 0; i < 13; ++i) index += index_record(at(i), 26);
    index += index_record(at(13), 26 + 5001);
    index += index_record(at(14), 26 + 5001 + 497);
    EXPECT_EQ(pair.index_file, index);
    EXPECT_EQ(pair.program_data_file, std::string(vectors::kHeader) + title_record(t) + title_record(u) + title_record("last"));
    EXPECT_EQ(converted.summary.channels[0].shared_titles, 12u);
    EXPECT_EQ(converted.summary.channels[0].written, 15u);
    EXPECT_FALSE(converted.summary.anything_dropped_or_changed());
}

TEST(ToJtvRoom, StillTooBigStopsAtTheLastProgrammeThatFits) {
    // Title k: 4,999 bytes, its record at 26 + 5,001 k when unshared; the
    // 15th distinct title would start at 70,040.
    std::vector<std::string> distinct;
    for (char k = 'A'; k <= 'O'; ++k) distinct.push_back(std::string(4998, 'x') + k);
    std::vector<std::string> titles = {distinct[0], distinct[0]};
    titles.insert(titles.end(), distinct.begin() + 1, distinct.end());
    titles.push_back(distinct[0]);  // would fit by sharing, but comes after the stop
    const Converted converted = convert(titled(titles));
    const std::vector<Record> records = records_of(only_pair(converted));
    ASSERT_EQ(records.size(), 15u);
    EXPECT_EQ(records[0].offset, 26u);
    EXPECT_EQ(records[1].offset, 26u);
    for (std::size_t i = 2; i < records.size(); ++i) {
        EXPECT_EQ(records[i].offset, 26 + 5001 * (i - 1));
        EXPECT_EQ(records[i].title, distinct[i - 1]);
    }
    // The programmes are A, A, B to O, then A again. The second A shares A's record, and B to N
    // fill offsets up to 26 + 5,001 × 13 = 65,039. O, at minute 15, would need 70,040, so it and
    // everything after it are dropped for room: no_room is 2 and first_dropped_start is at(15).
    const ChannelReport& report = converted.summary.channels[0];
    EXPECT_EQ(report.written, 15u);
    EXPECT_EQ(report.no_room, 2u);
    EXPECT_EQ(report.first_dropped_start, at(15));
    EXPECT_EQ(report.shared_titles, 1u);
    EXPECT_TRUE(converted.summary.anything_dropped_or_changed());
}

// The XMLTV time `minutes` after 1 May 2000 00:00 UTC, up to the end of June.
std::string minutes_after_may_1(std::uint32_t minutes) {
    // The same as after_may_1 but with unsigned arithmetic for the long runs below; 65,535 minutes
    // is day 45, in June.
    const std::uint32_t day = minutes / 1440;  // May has 31
    char text[64];
    std::snprintf(text, sizeof text, "2000%02u%02u%02u%02u00 +0000", day < 31 ? 5u : 6u, day < 31 ? day + 1 : day - 30,
                  minutes % 1440 / 60, minutes % 60);
    return text;
}

TEST(ToJtvRoom, AtMost65535Records) {
    // One programme a minute from 1 May 2000 00:00; the 65,536th starts on
    // 15 June 12:15 (45 days and 735 minutes later).
    constexpr std::uint64_t kJune15At1215 = 0x1BFD6C353A5BA00;
    for (const std::uint32_t count : {65'535u, 65'536u}) {
        JtvBuilder builder({});
        for (std::uint32_t n = 0; n < count; ++n) builder.add_programme(programme("one", minutes_after_may_1(n), "x"));
        std::vector<ChannelPair> pairs;
        ToJtvSummary summary;
        ASSERT_TRUE(builder.finish(keep_pair, &pairs, summary));
        ASSERT_EQ(pairs.size(), 1u);
        // A pair of 65,535 entries and one title shares that title record 65,534 times, so the
        // generate comparison is skipped.
        expect_reads_back(pairs[0], true);
        const std::vector<Record> records = records_of(pairs[0]);
        // The record count is 2 bytes, so at most 65,535 entries are written; the 65,536th
        // programme is dropped for room even though its title could be shared.
        ASSERT_EQ(records.size(), 65'535u);
        EXPECT_EQ(records.front(), (Record{kMay1, 26, "x"}));
        EXPECT_EQ(records.back(), (Record{kMay1 + 65'534 * kMinute, 26, "x"}));
        EXPECT_EQ(pairs[0].program_data_file, std::string(vectors::kHeader) + title_record("x"));
        const ChannelReport& report = summary.channels[0];
        EXPECT_EQ(report.shared_titles, 65'534u);
        if (count == 65'535u) {
            EXPECT_EQ(report.no_room, 0u);
            EXPECT_FALSE(summary.anything_dropped_or_changed());
        } else {
            EXPECT_EQ(report.no_room, 1u);
            EXPECT_EQ(report.first_dropped_start, kJune15At1215);
            EXPECT_TRUE(summary.anything_dropped_or_changed());
        }
    }
}

// A gap entry takes a record as a programme does: after 65,534 programmes
// with stops, the gap after the last is the 65,535th record; after 65,535,
// it is dropped for room, and counted so (--strict refuses that).
TEST(ToJtvRoom, AGapEntryPastTheLastRecordIsDroppedAndCounted) {
    for (const std::uint32_t count : {65'534u, 65'535u}) {
        ToJtvOptions options;
        options.gap_title = "Break";
        JtvBuilder builder(options);
        // Programme n from minute n to n + 1: back to back, so the one gap is after the last.
        for (std::uint32_t n = 0; n < count; ++n) {
            builder.add_programme(programme("one", minutes_after_may_1(n), "x", minutes_after_may_1(n + 1)));
        }
        std::vector<ChannelPair> pairs;
        ToJtvSummary summary;
        ASSERT_TRUE(builder.finish(keep_pair, &pairs, summary));
        const std::vector<Record> records = records_of(pairs.at(0));
        const ChannelReport& report = summary.channels.at(0);
        EXPECT_EQ(report.written, count);
        EXPECT_EQ(report.no_room, 0u);
        // Programme n runs from minute n to n + 1, so the only gap is after the last programme, at
        // minute 65,534. It becomes the 65,535th record, and its "Break" record follows the single
        // "x" record at 26 + 3.
        if (count == 65'534u) {
            ASSERT_EQ(records.size(), 65'535u);
            EXPECT_EQ(records.back(), (Record{kMay1 + 65'534 * kMinute, 26 + 3, "Break"}));
            EXPECT_EQ(report.gaps, 1u);
            EXPECT_EQ(report.gaps_no_room, 0u);
            EXPECT_FALSE(summary.anything_dropped_or_changed());
        } else {
            // With 65,535 programmes no record is left for the gap. gaps_no_room is 1, no_room
            // stays 0, and with no programme dropped, first_dropped_start holds the gap's start.
            ASSERT_EQ(records.size(), 65'535u);
            EXPECT_EQ(records.back().title, "x");
            EXPECT_EQ(report.gaps, 0u);
            EXPECT_EQ(report.gaps_no_room, 1u);
            EXPECT_EQ(report.first_dropped_start, kMay1 + 65'535 * kMinute);
            EXPECT_TRUE(summary.anything_dropped_or_changed());
        }
    }
}

// The summary names the first programme dropped for room, also when a gap
// entry comes before it: here the gap after programme 13 (it stops 10
// minutes early) is the first record without room, programme 14 the first
// programme.
TEST(ToJtvRoom, TheFirstDroppedStartIsAProgrammesNotAGapEntrys) {
    ToJtvOptions options;
    options.gap_title = "Break";
    JtvBuilder builder(options);
    for (std::uint32_t k = 0; k < 16; ++k) {
        // Title k: 4,999 bytes, its record at 26 + 5,001 k; the 15th would start at 70,040.
        const std::string title = std::string(4998, 'x') + static_cast<char>('A' + k);
        // Programme 13 stops at 60 × 14 - 10 = 830 minutes, leaving a gap before programme 14 at
        // 840. Every other stop meets the next start, so the only other gap is after programme 15.
        const std::uint32_t stop = 60 * (k + 1) - (k == 13 ? 10 : 0);
        builder.add_programme(programme("one", minutes_after_may_1(60 * k), title, minutes_after_may_1(stop)));
    }
    std::vector<ChannelPair> pairs;
    ToJtvSummary summary;
    ASSERT_TRUE(builder.finish(keep_pair, &pairs, summary));
    const std::vector<Record> records = records_of(pairs.at(0));
    // Records 0 to 13 fill offsets up to 65,039. The gap entry after 13 and programme 14 would
    // each need a new record at 70,040, so nothing more is written: programmes 14 and 15 count in
    // no_room, and the two gap entries count in gaps_no_room.
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records.back().start, kMay1 + 13 * 60 * kMinute);
    const ChannelReport& report = summary.channels.at(0);
    EXPECT_EQ(report.written, 14u);
    EXPECT_EQ(report.no_room, 2u);
    EXPECT_EQ(report.gaps_no_room, 2u);  // after programme 13 and after the last
    // first_dropped_start is programme 14's start, 840 minutes in, not the 830 of the gap entry
    // dropped before it.
    EXPECT_EQ(report.first_dropped_start, kMay1 + 14 * 60 * kMinute);
}

// ---- The summary -----------------------------------------------------------------

TEST(ToJtvSummary, WhatStrictRefuses) {
    struct StrictCase {
        const char* what;
        void (*change)(ToJtvSummary&);
        bool refused;
    };
    // Each case sets one field of an otherwise default summary with two channel reports. The
    // change is made in the second report, so a report other than the first must be looked at. A
    // first_dropped_start on its own counts, as after a dropped gap entry with no programme
    // dropped. Outside the window, shared titles, undeclared and repeated channels are not
    // refused.
    const StrictCase cases[] = {
        {"nothing", [](ToJtvSummary&) {}, false},
        {"no title", [](ToJtvSummary& s) { s.no_title = 1; }, true},
        {"bad start", [](ToJtvSummary& s) { s.bad_start = 1; }, true},
        {"no channel", [](ToJtvSummary& s) { s.no_channel = 1; }, true},
        {"same start", [](ToJtvSummary& s) { s.channels[1].same_start = 1; }, true},
        {"no room", [](ToJtvSummary& s) { s.channels[1].no_room = 1; }, true},
        {"a gap entry dropped for room", [](ToJtvSummary& s) { s.channels[1].first_dropped_start = 1; }, true},
        {"gap entries counted for room", [](ToJtvSummary& s) { s.channels[1].gaps_no_room = 1; }, true},
        {"title cut", [](ToJtvSummary& s) { s.channels[1].titles_cut = 1; }, true},
        {"'?' written", [](ToJtvSummary& s) { s.channels[1].replaced_characters = 1; }, true},
        {"renamed", [](ToJtvSummary& s) { s.channels[1].renamed = true; }, true},
        {"outside the window", [](ToJtvSummary& s) { s.outside_window = 1; }, false},
        {"shared titles", [](ToJtvSummary& s) { s.channels[1].shared_titles = 1; }, false},
        {"undeclared", [](ToJtvSummary& s) { s.channels[1].declared = false; }, false},
        {"repeated channel", [](ToJtvSummary& s) { s.repeated_channels = 1; }, false},
    };
    for (const StrictCase& strict : cases) {
        ToJtvSummary summary;
        summary.channels.resize(2);
        strict.change(summary);
        EXPECT_EQ(summary.anything_dropped_or_changed(), strict.refused) << strict.what;
    }
}

TEST(ToJtvSummary, FirstStartIsTheEarliestOfAllChannels) {
    // first_start is the earliest over all channels: b's second programme at 18:46 is later than
    // a's 18:45, which is at(15). The declared channel d has no programmes, so it adds a pair but
    // nothing to written, which stays 4.
    const Converted converted = convert({programme("a", on_24_april(18, 45), "A"), programme("b", on_24_april(19, 0), "B"),
                                         programme("c", on_24_april(18, 50), "C"), programme("b", on_24_april(18, 46), "B2"),
                                         channel("d", {{"", "D"}})});
    EXPECT_EQ(converted.summary.first_start, at(15));
    EXPECT_EQ(converted.summary.written, 4u);
}

// ---- --tz's fixed zones -------------------------------------------------------------

TEST(ParseFixedOffset, Forms) {
    struct Good {
        const char* text;
        std::int32_t offset;
    };
    // Accepted for zero are UTC, utc, GMT, Z and z. Also accepted is a sign with two-digit hours
    // and optional two-digit minutes, with or without a colon, up to 14:00 either way. The result
    // is in seconds, so +05:45 is 5 × 3,600 + 45 × 60 = 20,700.
    const Good good[] = {{"UTC", 0},          {"utc", 0},          {"GMT", 0},          {"Z", 0},
                         {"z", 0},            {"+03:00", 10'800},  {"+0300", 10'800},   {"+03", 10'800},
                         {"-0530", -19'800},  {"-05:30", -19'800}, {"+05:45", 20'700},  {"+14:00", 50'400},
                         {"-1400", -50'400},  {"-14", -50'400},    {"+00", 0},          {"-00:00", 0},
                         {"+13:59", 50'340}};
    for (const Good& form : good) {
        // Preset to a value no form gives, so each success must write its offset, 0 included.
        std::int32_t offset = 12345;
        EXPECT_TRUE(parse_fixed_offset(form.text, offset)) << form.text;
        EXPECT_EQ(offset, form.offset) << form.text;
    }
    // Refused: a missing sign, one-digit hours, minutes of one or three digits or of 60 and more,
    // anything beyond 14:00, a blank before or after, seconds, zone names other than those
    // accepted, and any stray character.
    const char* const bad[] = {"",       "+",       "-",       "03:00",   "0300",     "+3",     "+3:00",
                               "+03:0",  "+030",    "+03:60",  "+0360",   "+14:01",   "+1401",  "+15",
                               "-15:00", "+0300 ",  " +0300",  "UTC+3",   "+03-00",   "EST",    "+03:000",
                               "++0300", "+0a00",   "+03:a0",  "UTC ",    "ZULU",     "+03:00:00"};
    for (const char* form : bad) {
        std::int32_t offset = 0;
        EXPECT_FALSE(parse_fixed_offset(form, offset)) << form;
    }
}

}  // namespace
}  // namespace skedmill
