// The lenient pair reader over fixtures built here from their description:
// each field variant, the near misses that must not be taken for one, the
// faults it reports and skips, and every pair skedmill itself writes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/core.hpp"
#include "formats/field_pair.hpp"
#include "formats/memory_listing.hpp"
#include "little_endian.hpp"
#include "test_vectors.hpp"

namespace skedmill {
namespace {

using tests::index_record;
using tests::le16;
using tests::le64;
using tests::little_endian;

constexpr std::uint64_t kHour = 36'000'000'000;
// Starts an hour apart from the one-entry guide's 24 April 2000 18:30 on.
constexpr std::uint64_t hour(std::uint64_t k) { return vectors::kOneEntryStartTime + k * kHour; }

const std::string kHeader{vectors::kHeader};

std::string title_record(std::string_view title) { return le16(title.size()) + std::string(title); }

std::string le32(std::uint64_t value) { return little_endian(value, 4); }

// One record of the 32-bit index: start time, then a 4-byte offset.
std::string wide_record(std::uint64_t start_time, std::uint64_t title_offset) {
    return le64(start_time) + le32(title_offset);
}

// The files held in exactly their bytes (a sanitizer sees any read past
// them) and what the reader made of them; the titles view `program_data`.
struct Read {
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> program_data;
    FieldPair pair;
};

Read read(const std::string& index, const std::string& program_data) {
    Read r{{index.begin(), index.end()}, {program_data.begin(), program_data.end()}, {}};
    read_field_pair(r.index.data(), r.index.size(), r.program_data.data(), r.program_data.size(), r.pair);
    return r;
}

struct Expected {
    std::uint32_t number;
    std::uint64_t start;
    std::uint32_t title_offset;
    std::string title;
};

void expect_records(const FieldPair& pair, const std::vector<Expected>& expected) {
    ASSERT_EQ(pair.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pair.records[i].number, expected[i].number);
        EXPECT_EQ(pair.records[i].start, expected[i].start);
        EXPECT_EQ(pair.records[i].title_offset, expected[i].title_offset);
        EXPECT_EQ(pair.records[i].title, expected[i].title);
    }
}

void expect_no_notes(const FieldPair& pair) {
    EXPECT_FALSE(pair.wrapped_offsets);
    EXPECT_FALSE(pair.index_32bit);
    EXPECT_FALSE(pair.index_cut_short);
    EXPECT_TRUE(pair.faults.empty());
    EXPECT_EQ(pair.invalid_start_times, 0u);
    EXPECT_EQ(pair.titles_past_end, 0u);
    EXPECT_TRUE(is_readable_as_written(pair));
}

// The records skipped as landing off the title records, and nothing else skipped.
void expect_off_the_titles(const FieldPair& pair, const std::vector<std::uint32_t>& numbers) {
    ASSERT_EQ(pair.faults.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(pair.faults[i].number, numbers[i]);
        EXPECT_EQ(pair.faults[i].kind, RecordFaultKind::offset_off_the_titles);
    }
    EXPECT_EQ(pair.offsets_off_the_titles, numbers.size());
    EXPECT_EQ(pair.titles_past_end + pair.invalid_start_times, 0u);
    EXPECT_EQ(is_readable_as_written(pair), numbers.empty() && !pair.wrapped_offsets && !pair.index_32bit &&
                                                !pair.index_cut_short);
}

TEST(FieldPair, OneEntryPair) {
    const std::string index(std::begin(vectors::kOneEntryIndex), std::end(vectors::kOneEntryIndex));
    const std::string title(std::begin(vectors::kOneEntryTitleRecord), std::end(vectors::kOneEntryTitleRecord));
    const Read r = read(index, kHeader + title);
    EXPECT_EQ(r.pair.header, HeaderVariant::standard);
    EXPECT_EQ(r.pair.declared_count, 1u);
    EXPECT_EQ(r.pair.records_read, 1u);
    expect_records(r.pair, {{1, vectors::kOneEntryStartTime, 26, "News"}});
    EXPECT_EQ(r.pair.earliest_start, vectors::kOneEntryStartTime);
    EXPECT_EQ(r.pair.latest_start, vectors::kOneEntryStartTime);
    EXPECT_EQ(r.pair.shared_titles + r.pair.out_of_order + r.pair.repeated, 0u);
    expect_no_notes(r.pair);
}

TEST(FieldPair, HeaderVariants) {
    const std::string text = "JTV 3.x TV Program Data";
    const struct {
        const char* what;
        std::string header;
        HeaderVariant variant;
    } cases[] = {
        {"three LF", text + "\n\n\n", HeaderVariant::standard},
        {"three 0xA0", text + "\xA0\xA0\xA0", HeaderVariant::field_a0},
        {"two LF and 0xA0", text + "\n\n\xA0", HeaderVariant::other},
        {"0xA0 and two LF", text + "\xA0\n\n", HeaderVariant::other},
        {"another text", "JTV 3.x TV Program DatA\n\n\n", HeaderVariant::other},
        {"25 bytes", text + "\n\n", HeaderVariant::other},
        {"no header", "", HeaderVariant::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The header is a note only: the one-entry guide reads the same under any.
        const std::string program_data = c.header.size() == 26 ? c.header + title_record("News") : c.header;
        const std::string index = c.header.size() == 26 ? le16(1) + index_record(hour(0), 26) : le16(0);
        const Read r = read(index, program_data);
        EXPECT_EQ(r.pair.header, c.variant);
        EXPECT_EQ(r.pair.records.size(), c.header.size() == 26 ? 1u : 0u);
        expect_no_notes(r.pair);
    }
}

// "News" at 26, "Film" at 32, "Sport" at 38: titles found by offset, any
// order, shared; starts out of order and repeated are noted, nothing else.
TEST(FieldPair, SharedTitlesBackwardOffsetsAndStartsOutOfOrder) {
    const std::string program_data = kHeader + title_record("News") + title_record("Film") + title_record("Sport");
    const std::string index = le16(5) + index_record(hour(1), 32) + index_record(hour(3), 26) +
                              index_record(hour(3), 32) + index_record(hour(0), 38) + index_record(hour(2), 26);
    const Read r = read(index, program_data);
    expect_records(r.pair, {{1, hour(1), 32, "Film"},
                            {2, hour(3), 26, "News"},
                            {3, hour(3), 32, "Film"},
                            {4, hour(0), 38, "Sport"},
                            {5, hour(2), 26, "News"}});
    EXPECT_EQ(r.pair.shared_titles, 2u);   // records 3 and 5
    EXPECT_EQ(r.pair.repeated, 1u);        // record 3
    EXPECT_EQ(r.pair.out_of_order, 1u);    // record 4
    EXPECT_EQ(r.pair.earliest_start, hour(0));
    EXPECT_EQ(r.pair.latest_start, hour(3));
    expect_no_notes(r.pair);  // backward offsets in a small file are no wrap
}

TEST(FieldPair, IndexCutShortIsReadToItsLastWholeRecord) {
    const std::string program_data = kHeader + title_record("News");
    const std::string two_records = index_record(hour(0), 26) + index_record(hour(1), 26);
    const struct {
        const char* what;
        std::string index;
        std::uint32_t declared;
        std::uint32_t read;
    } cases[] = {
        {"count 3, two records and 5 bytes of the third", le16(3) + two_records + std::string(5, '\0'), 3, 2},
        {"count 3, two records and 11 bytes", le16(3) + two_records + index_record(hour(2), 26).substr(0, 11), 3, 2},
        {"count 2, one record and 11 bytes", le16(2) + two_records.substr(0, 23), 2, 1},
        {"count 3, no record", le16(3), 3, 0},
        {"one byte of count", "\x05", 5, 0},
        {"huge count, one record", le16(65'535) + two_records.substr(0, 12), 65'535, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read(c.index, program_data);
        EXPECT_EQ(r.pair.declared_count, c.declared);
        EXPECT_EQ(r.pair.records_read, c.read);
        EXPECT_TRUE(r.pair.index_cut_short);
        EXPECT_EQ(r.pair.records.size(), c.read);
        // Memory for the records the index holds, not for what its count says.
        EXPECT_LE(r.pair.records.capacity(), c.read);
        EXPECT_TRUE(r.pair.faults.empty());
        EXPECT_FALSE(is_readable_as_written(r.pair));
    }
    // The edges that are no fault: an empty index, whole records and two bytes to spare.
    EXPECT_TRUE(is_readable_as_written(read("", program_data).pair));
    const Read whole = read(le16(2) + two_records + "\x01\x02", program_data);
    EXPECT_EQ(whole.pair.records_read, 2u);
    expect_no_notes(whole.pair);
}

TEST(FieldPair, InvalidStartTimesAreSkippedWithTheirNumbers) {
    const std::string program_data = kHeader + title_record("News");
    const std::uint64_t last_valid = vectors::kLastRepresentable.ticks;  // 2^63 - 1
    const std::string index = le16(4) + index_record(last_valid, 26) + index_record(last_valid + 1, 26) +
                              index_record(0, 26) + index_record(~std::uint64_t{0}, 26);
    const Read r = read(index, program_data);
    expect_records(r.pair, {{1, last_valid, 26, "News"}, {3, 0, 26, "News"}});
    ASSERT_EQ(r.pair.faults.size(), 2u);
    EXPECT_EQ(r.pair.faults[0].number, 2u);
    EXPECT_EQ(r.pair.faults[0].kind, RecordFaultKind::invalid_start_time);
    EXPECT_EQ(r.pair.faults[1].number, 4u);
    EXPECT_EQ(r.pair.invalid_start_times, 2u);
    EXPECT_EQ(r.pair.titles_past_end, 0u);
    // Skipped records take no part in the notes: record 3 follows record 1.
    EXPECT_EQ(r.pair.out_of_order, 1u);
    EXPECT_EQ(r.pair.shared_titles, 1u);
    EXPECT_EQ(r.pair.earliest_start, 0u);
    EXPECT_EQ(r.pair.latest_start, last_valid);
    EXPECT_FALSE(is_readable_as_written(r.pair));
}

TEST(FieldPair, TitlesPastTheEnd) {
    const struct {
        const char* what;
        std::string program_data;
        std::uint32_t offset;
        bool inside;
        std::string title;
    } cases[] = {
        {"record ends with the file", kHeader + title_record("News"), 26, true, "News"},
        {"empty title, its length field ends the file", kHeader + title_record(""), 26, true, ""},
        {"title cut by one byte", kHeader + title_record("News").substr(0, 5), 26, false, ""},
        {"length field cut in half", kHeader + "\x04", 26, false, ""},
        {"length field 0, cut in half", kHeader + std::string(1, '\0'), 26, false, ""},
        {"offset at the end", kHeader + title_record("News"), 32, false, ""},
        {"offset past the end", kHeader + title_record("News"), 65'535, false, ""},
        {"offset into the header", kHeader + title_record("News"), 0, false, ""},  // "JT": 21,578 bytes
        {"title up to its first NUL", kHeader + title_record(std::string("Ne\0ws", 5)), 26, true, "Ne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read(le16(1) + index_record(hour(0), c.offset), c.program_data);
        EXPECT_EQ(r.pair.records_read, 1u);
        EXPECT_EQ(r.pair.titles_past_end, c.inside ? 0u : 1u);
        if (c.inside) {
            ASSERT_EQ(r.pair.records.size(), 1u);
            EXPECT_EQ(r.pair.records[0].title, c.title);
            EXPECT_TRUE(r.pair.faults.empty());
        } else {
            EXPECT_TRUE(r.pair.records.empty());
            ASSERT_EQ(r.pair.faults.size(), 1u);
            EXPECT_EQ(r.pair.faults[0].number, 1u);
            EXPECT_EQ(r.pair.faults[0].kind, RecordFaultKind::title_past_end);
        }
        EXPECT_EQ(is_readable_as_written(r.pair), c.inside);
    }
}

TEST(FieldPair, ARecordWithBothFaultsHasBoth) {
    const Read r = read(le16(1) + index_record(std::uint64_t{1} << 63, 40), kHeader + title_record("News"));
    ASSERT_EQ(r.pair.faults.size(), 2u);
    EXPECT_EQ(r.pair.faults[0].number, 1u);
    EXPECT_EQ(r.pair.faults[0].kind, RecordFaultKind::invalid_start_time);
    EXPECT_EQ(r.pair.faults[1].number, 1u);
    EXPECT_EQ(r.pair.faults[1].kind, RecordFaultKind::title_past_end);
    EXPECT_TRUE(r.pair.records.empty());
}

// An offset that lands inside a title record (or the header) reads its bytes
// as a title record of their own; where the title records fill the file, no
// writer put it there (an unknown variant, a damaged offset): a fault. A
// file with bytes after its last whole title record keeps the plain reading.
// An offset inside the header (of a kind we know: 26 bytes) is a fault
// whatever follows the titles; one inside a title, where the title records
// fill the file (bytes left after them may mean a layout of its own).
TEST(FieldPair, OffsetsInsideTheHeaderOrInsideATitleWhereTheTitlesFillTheFile) {
    // At 26 a title record whose bytes from 28 on are the record "ab".
    const std::string titles = kHeader + title_record(std::string("\x02\x00" "ab", 4)) + title_record("News");
    // At 24 the header's last two bytes: a length of 2,570 (0x0A 0x0A) or
    // 41,120 (0xA0 0xA0), whole inside a file with a title of 42,000 bytes
    // and a byte left after it.
    const std::string long_title(42'000, 'x');
    const std::string a0_header = kHeader.substr(0, 23) + "\xA0\xA0\xA0";
    const std::string other_header = "XTV" + kHeader.substr(3);
    const struct {
        const char* what;
        std::string program_data;
        std::string index;
        std::vector<Expected> records;
        std::vector<std::uint32_t> off_the_titles;
    } cases[] = {
        {"on the titles", titles, le16(2) + index_record(hour(0), 32) + index_record(hour(1), 26),
         {{1, hour(0), 32, "News"}, {2, hour(1), 26, "\x02"}}, {}},
        {"first record inside a title", titles, le16(2) + index_record(hour(0), 28) + index_record(hour(1), 32),
         {{2, hour(1), 32, "News"}}, {1}},
        {"later record inside a title", titles,
         le16(3) + index_record(hour(0), 26) + index_record(hour(1), 32) + index_record(hour(2), 28),
         {{1, hour(0), 26, "\x02"}, {2, hour(1), 32, "News"}}, {3}},
        // At 24 the header's last two bytes, 0x0A 0x0A: a length of 2,570,
        // whole inside a file with a title of 3,000 bytes.
        {"a record inside the header", kHeader + title_record(std::string(3000, 'x')),
         le16(2) + index_record(hour(0), 26) + index_record(hour(1), 24), {{1, hour(0), 26, std::string(3000, 'x')}},
         {2}},
        {"a byte after the last title record", titles + "z",
         le16(2) + index_record(hour(0), 26) + index_record(hour(1), 28),
         {{1, hour(0), 26, "\x02"}, {2, hour(1), 28, "ab"}}, {}},
        {"inside the header, a byte after the last title record", kHeader + title_record(long_title) + "z",
         le16(2) + index_record(hour(0), 24) + index_record(hour(1), 26), {{2, hour(1), 26, long_title}}, {1}},
        {"inside the 0xA0 header, a byte after the last title record", a0_header + title_record(long_title) + "z",
         le16(2) + index_record(hour(0), 26) + index_record(hour(1), 24), {{1, hour(0), 26, long_title}}, {2}},
        // A header of its own may be shorter: read as the offset says.
        {"inside a header of its own, a byte after the last title record",
         other_header + title_record(long_title) + "z", le16(2) + index_record(hour(0), 26) + index_record(hour(1), 24),
         {{1, hour(0), 26, long_title}, {2, hour(1), 24, (title_record(long_title)).substr(0, 2570)}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read(c.index, c.program_data);
        expect_records(r.pair, c.records);
        expect_off_the_titles(r.pair, c.off_the_titles);
    }
}

// A guide of `count` titles of 998 bytes, each record 1,000 bytes: title k
// at 26 + 1,000k, its bytes a letter of its own and its number.
struct BigGuide {
    std::string program_data = kHeader;
    std::vector<Expected> records;
};

BigGuide big_guide(std::uint32_t count) {
    BigGuide guide;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string title = std::to_string(k) + std::string(998, static_cast<char>('a' + k % 26));
        title.resize(998);
        guide.records.push_back({k + 1, hour(k), 26 + 1'000 * k, title});
        guide.program_data += title_record(title);
    }
    return guide;
}

std::string usual_index(const std::vector<Expected>& records, std::uint32_t bump_last = 0) {
    std::string index = le16(records.size());
    for (const Expected& e : records) {
        const bool last = &e == &records.back();
        index += index_record(e.start, (e.title_offset + (last ? bump_last : 0)) % 65'536);
    }
    return index;
}

TEST(FieldPair, WrappedOffsetsAreUnwrapped) {
    // 70 records: 70,026 bytes; records 67 to 70 (at 66,026 and on) wrapped.
    const BigGuide guide = big_guide(70);
    ASSERT_EQ(guide.program_data.size(), 70'026u);
    const Read r = read(usual_index(guide.records), guide.program_data);
    EXPECT_TRUE(r.pair.wrapped_offsets);
    EXPECT_FALSE(r.pair.index_32bit);
    expect_records(r.pair, guide.records);
    EXPECT_TRUE(r.pair.faults.empty());
    EXPECT_EQ(r.pair.shared_titles, 0u);
    EXPECT_FALSE(is_readable_as_written(r.pair));

    // A repeat of the title before it is no step back: the same title record.
    std::vector<Expected> repeat = guide.records;
    repeat[69].title_offset = repeat[68].title_offset;
    repeat[69].title = repeat[68].title;
    const Read repeated = read(usual_index(repeat), guide.program_data);
    EXPECT_TRUE(repeated.pair.wrapped_offsets);
    expect_records(repeated.pair, repeat);
    EXPECT_EQ(repeated.pair.shared_titles, 1u);
}

// A file cut short inside its last title record, as a download that
// stopped: the offsets are still unwrapped (those before the cut land on
// titles past 65,536), and the record of the cut title is a title past the
// end. Read plain, records 67 to 69 would take bytes inside titles.
TEST(FieldPair, WrappedOffsetsInAFileCutShort) {
    BigGuide guide = big_guide(70);
    guide.program_data.pop_back();
    const Read r = read(usual_index(guide.records), guide.program_data);
    EXPECT_TRUE(r.pair.wrapped_offsets);
    expect_records(r.pair, {guide.records.begin(), guide.records.begin() + 69});
    ASSERT_EQ(r.pair.faults.size(), 1u);
    EXPECT_EQ(r.pair.faults[0].number, 70u);
    EXPECT_EQ(r.pair.faults[0].kind, RecordFaultKind::title_past_end);
    EXPECT_EQ(r.pair.titles_past_end, 1u);

    // The walk ends at 69,026, where a record of 256 bytes is cut short; the
    // last offset lies past that, where the bytes left hold a whole "title"
    // (a length of 1 and a byte): no title record of the writer's, so no
    // wrapped reading.
    BigGuide odd = big_guide(70);
    odd.program_data.resize(69'026);
    odd.program_data += std::string("\x00\x01" "\x01\x00" "z", 5);
    std::vector<Expected> records = odd.records;
    records.back().title_offset = 69'028;
    EXPECT_FALSE(read(usual_index(records), odd.program_data).pair.wrapped_offsets);
    records.back().title_offset = 69'026;  // at the cut record: a title past the end
    EXPECT_TRUE(read(usual_index(records), odd.program_data).pair.wrapped_offsets);
}

TEST(FieldPair, WrappedOffsetToAnEmptyTitleAtExactly65536) {
    // 65 records of 1,000 bytes, one of 510 (to 65,536), then an empty title
    // record there: the file is 65,538 bytes, the last offset stored as 0.
    BigGuide guide = big_guide(65);
    const std::string filler(508, 'f');
    guide.records.push_back({66, hour(65), 65'026, filler});
    guide.records.push_back({67, hour(66), 65'536, ""});
    guide.program_data += title_record(filler) + title_record("");
    ASSERT_EQ(guide.program_data.size(), 65'538u);
    const Read r = read(usual_index(guide.records), guide.program_data);
    EXPECT_TRUE(r.pair.wrapped_offsets);
    expect_records(r.pair, guide.records);
}

TEST(FieldPair, NearMissesAreNotTakenAsWrapped) {
    const BigGuide guide = big_guide(70);
    // The last record one byte off its title record: unwrapped, it lands
    // inside a title. The plain reading stands, each offset as stored: those
    // of records 67 to 70 land inside titles, and are skipped.
    const Read one_off = read(usual_index(guide.records, 1), guide.program_data);
    EXPECT_FALSE(one_off.pair.wrapped_offsets);
    ASSERT_EQ(one_off.pair.records_read, 70u);
    expect_records(one_off.pair, {guide.records.begin(), guide.records.begin() + 66});
    expect_off_the_titles(one_off.pair, {67, 68, 69, 70});

    // Records 67 to 70 leave out: unwrapped, record 67 lands past the file's end.
    BigGuide cut = big_guide(67);
    cut.program_data.resize(66'026);
    EXPECT_FALSE(read(usual_index(cut.records), cut.program_data).pair.wrapped_offsets);

    // Titles that fill a file of 66,000 bytes, at 26, 500, 65,562 and 65,565;
    // records at 500, 26 and 500 again: unwrapped, the third would lie past
    // the end of a file that is not cut short. The plain reading stands.
    const std::string b_title(65'060, 'B');
    const std::string d_title(433, 'D');
    const std::string whole = kHeader + title_record(std::string(472, 'A')) + title_record(b_title) +
                              title_record("C") + title_record(d_title);
    ASSERT_EQ(whole.size(), 66'000u);
    const Read reused = read(le16(3) + index_record(hour(0), 500) + index_record(hour(1), 26) +
                                 index_record(hour(2), 500),
                             whole);
    EXPECT_FALSE(reused.pair.wrapped_offsets);
    expect_records(reused.pair, {{1, hour(0), 500, b_title}, {2, hour(1), 26, std::string(472, 'A')},
                                 {3, hour(2), 500, b_title}});
    // Nor in the file cut short (to 65,900 bytes): the third, past the end,
    // reads no title record, so the unwrapped reading reads no more of
    // them than the plain one.
    const Read cut_reused = read(le16(3) + index_record(hour(0), 500) + index_record(hour(1), 26) +
                                     index_record(hour(2), 500),
                                 whole.substr(0, 65'900));
    EXPECT_FALSE(cut_reused.pair.wrapped_offsets);
    EXPECT_EQ(cut_reused.pair.records.size(), 3u);

    // Empty title records from 26 to 80,026: both readings land on title
    // records; the plain one, as written, is taken.
    std::string empties = kHeader;
    for (int i = 0; i < 40'000; ++i) empties += title_record("");
    const Read both = read(le16(2) + index_record(hour(0), 100) + index_record(hour(1), 50), empties);
    EXPECT_FALSE(both.pair.wrapped_offsets);
    expect_records(both.pair, {{1, hour(0), 100, ""}, {2, hour(1), 50, ""}});
    EXPECT_TRUE(is_readable_as_written(both.pair));
}

// Records of 256 bytes: every wrapped offset lands on a title record read
// plain too, the first ones again (the sizes divide 65,536); the unwrapped
// reading reads every title of the file, and is the one taken.
TEST(FieldPair, WrappedOffsetsWhereThePlainOnesLandToo) {
    std::string program_data = kHeader;
    std::vector<Expected> records;
    for (std::uint32_t k = 0; k < 300; ++k) {
        std::string title = "T" + std::to_string(k);
        title.resize(254, '.');
        records.push_back({k + 1, hour(k), 26 + 256 * k, title});
        program_data += title_record(title);
    }
    const Read r = read(usual_index(records), program_data);
    EXPECT_TRUE(r.pair.wrapped_offsets);
    expect_records(r.pair, records);
    EXPECT_EQ(r.pair.shared_titles, 0u);
    EXPECT_FALSE(is_readable_as_written(r.pair));
}

std::string wide_index(const std::vector<Expected>& records, std::uint64_t count) {
    std::string index = le32(count);
    for (const Expected& e : records) index += wide_record(e.start, e.title_offset);
    return index;
}

TEST(FieldPair, ThirtyTwoBitIndex) {
    const BigGuide guide = big_guide(70);
    const std::string index = wide_index(guide.records, 70);
    ASSERT_EQ(index.size(), 4u + 12 * 70);
    const Read r = read(index, guide.program_data);
    EXPECT_TRUE(r.pair.index_32bit);
    EXPECT_FALSE(r.pair.wrapped_offsets);
    EXPECT_EQ(r.pair.declared_count, 70u);
    EXPECT_EQ(r.pair.records_read, 70u);
    expect_records(r.pair, guide.records);
    EXPECT_FALSE(is_readable_as_written(r.pair));

    // One record, the shortest 32-bit index: 16 bytes.
    const Read one = read(wide_index({guide.records[69]}, 1), guide.program_data);
    EXPECT_TRUE(one.pair.index_32bit);
    ASSERT_EQ(one.pair.records.size(), 1u);
    EXPECT_EQ(one.pair.records[0].title_offset, 69'026u);
    EXPECT_EQ(one.pair.records[0].title, guide.records[69].title);

    // A start time with no calendar time is a fault in this layout too.
    std::vector<Expected> one_invalid = guide.records;
    one_invalid[3].start = std::uint64_t{1} << 63;
    const Read invalid = read(wide_index(one_invalid, 70), guide.program_data);
    EXPECT_TRUE(invalid.pair.index_32bit);
    ASSERT_EQ(invalid.pair.faults.size(), 1u);
    EXPECT_EQ(invalid.pair.faults[0].number, 4u);
    EXPECT_EQ(invalid.pair.records.size(), 69u);
}

TEST(FieldPair, ThirtyTwoBitCountPast65535) {
    // 65,536 records sharing one title: the usual layout's count reads 0.
    const std::uint32_t count = 65'536;
    std::string index = le32(count);
    for (std::uint32_t i = 0; i < count; ++i) index += wide_record(hour(i), 26);
    const Read r = read(index, kHeader + title_record("News"));
    EXPECT_TRUE(r.pair.index_32bit);
    EXPECT_EQ(r.pair.declared_count, count);
    ASSERT_EQ(r.pair.records.size(), count);
    EXPECT_EQ(r.pair.records.back().number, count);
    EXPECT_EQ(r.pair.records.back().start, hour(count - 1));
    EXPECT_EQ(r.pair.shared_titles, count - 1);
}

TEST(FieldPair, IndicesOf4Plus12nBytesReadInTheUsualLayout) {
    const BigGuide guide = big_guide(70);
    const std::string program_data = kHeader + title_record("News") + title_record("Film");
    const struct {
        const char* what;
        std::string index;
        const std::string& program_data;
        std::uint32_t records;
        bool cut_short;
    } cases[] = {
        // Every high half 0: both layouts read the same, nothing to recover.
        {"32-bit index of a small guide", le32(2) + wide_record(hour(0), 26) + wide_record(hour(1), 32), program_data,
         2, false},
        // Usual: count 2, two records and two bytes 0xFFFF: the last offset's high half.
        {"usual index, two bytes to spare",
         le16(2) + index_record(hour(0), 26) + index_record(hour(1), 32) + "\xFF\xFF",
         program_data, 2, false},
        {"usual index cut short to 4 + 12n",
         le16(3) + index_record(hour(0), 26) + index_record(hour(1), 32) + std::string(2, '\0'),
         program_data, 2, true},
        {"32-bit count one more than the records", wide_index(guide.records, 71), guide.program_data, 70, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.index.size() % 12, 4u);
        const Read r = read(c.index, c.program_data);
        EXPECT_FALSE(r.pair.index_32bit);
        EXPECT_EQ(r.pair.records_read, c.records);
        EXPECT_EQ(r.pair.index_cut_short, c.cut_short);
    }
    // A 32-bit index with one offset inside a title: read in the usual layout,
    // which sees every offset's low half; those past 65,535 land inside titles.
    std::vector<Expected> one_off = guide.records;
    one_off[68].title_offset += 1;
    const Read r = read(wide_index(one_off, 70), guide.program_data);
    EXPECT_FALSE(r.pair.index_32bit);
    EXPECT_EQ(r.pair.declared_count, 70u);
    EXPECT_EQ(r.pair.records_read, 70u);
    expect_records(r.pair, {guide.records.begin(), guide.records.begin() + 66});
    expect_off_the_titles(r.pair, {67, 68, 69, 70});
}

// Every pair skedmill writes reads as `/extract` reads it, with nothing to report.
bool append_records(void* context, const GeneratedRecords& records) {
    auto& pair = *static_cast<std::pair<std::string, std::string>*>(context);
    pair.first += records.index_records;
    pair.second += records.title_records;
    return true;
}

TEST(FieldPair, ReadsEveryPairSkedmillWritesAsExtractDoes) {
    std::string long_titles;  // 14 titles of 4,999 bytes: the program data passes 65,536
    for (int i = 0; i < 14; ++i) {
        const std::string title(4'999, static_cast<char>('A' + i));
        long_titles += "1 1 2020 " + std::to_string(i) + " 0 1\r\n" + title + "\r\n";
    }
    const std::string listings[] = {
        std::string(vectors::kOneEntryListing),
        "",
        "14 12 2026 6 0 1\r\nMorning News\r\n14 12 2026 9 0 1\r\n\xCD\xEE\xE2\xEE\xF1\xF2\xE8\r\n"
        "14 12 2026 9 15 1\r\nMorning News\r\n31 12 9999 23 59 5\r\nLast\r\n",
        long_titles,
    };
    for (const std::string& listing : listings) {
        SCOPED_TRACE(listing.substr(0, 40));
        MemoryListing memory{listing};
        ListingReader reader;
        start_memory_listing(reader, memory);
        std::pair<std::string, std::string> written;
        GeneratedRecords pending;
        ASSERT_EQ(generate_records(reader, pending, append_records, &written).failure, Failure::none);
        append_records(&written, pending);
        const std::string index = le16(pending.record_count) + written.first;
        const std::string program_data = kHeader + written.second;

        const Read r = read(index, program_data);
        std::string extracted;
        const PairBytes bytes = view_pair(r.index.data(), r.index.size(), r.program_data.data(), r.program_data.size());
        ASSERT_EQ(extract_records(bytes, append_to_string, &extracted).failure, Failure::none);
        std::string field_listing;
        for (const FieldRecord& record : r.pair.records) {
            SYSTEMTIME time;
            ASSERT_TRUE(file_time_to_system_time(record.start, time));
            const ListingNumbers numbers{time.day, time.month, time.year, time.hour, time.minute,
                                         static_cast<std::uint16_t>(time.day_of_week == 0 ? 7 : time.day_of_week)};
            append_listing_entry(field_listing, numbers, record.title);
        }
        EXPECT_EQ(field_listing, extracted);
        EXPECT_EQ(r.pair.records.size(), pending.record_count);
        EXPECT_EQ(r.pair.header, HeaderVariant::standard);
        EXPECT_EQ(r.pair.shared_titles, 0u);
        expect_no_notes(r.pair);
    }
}

}  // namespace
}  // namespace skedmill
