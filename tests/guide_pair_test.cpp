/*
 * Tests for the guide pair's byte-level codecs: little-endian 16- and 64-bit fields, the 12-byte
 * index record, the 26-byte program-data header and length-prefixed title records. Encoders are
 * checked against fixed bytes, some with 0xCC guard bytes around them so that any write outside
 * the field shows. Decoders are also checked on input that the end of the data cuts short.
 * Expected bytes come from test_vectors.hpp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/guide_pair.hpp"
#include "test_vectors.hpp"

namespace skedmill {
namespace {

TEST(GuidePair, FieldCodecsAreLittleEndian) {
    std::uint8_t two[2];
    store_le16(two, 0xBEEF);
    EXPECT_EQ(0xEF, two[0]);
    EXPECT_EQ(0xBE, two[1]);
    EXPECT_EQ(0xBEEF, load_le16(two));

    std::uint8_t eight[8];
    store_le64(eight, 0x0102030405060708ull);
    const std::uint8_t expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(expected, eight, 8));
    EXPECT_EQ(0x0102030405060708ull, load_le64(eight));

    // 0x80 in the last byte must come back as the top bit, with 0xFF kept as the low byte and the
    // zeros between intact.
    const std::uint8_t high[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0x80};
    EXPECT_EQ(0x80000000000000FFull, load_le64(high));

    // A field that the end of the file cuts short: the missing bytes read as 0.
    const std::uint8_t field[3] = {0x34, 0x12, 0x99};
    // The second argument is the count of bytes left: with 1 only the low byte 0x34 is read, with
    // 2 or more the field is whole, and 0x99 is never read.
    EXPECT_EQ(0, load_le16_at_end(field, 0));
    EXPECT_EQ(0x34, load_le16_at_end(field, 1));
    EXPECT_EQ(0x1234, load_le16_at_end(field, 2));
    EXPECT_EQ(0x1234, load_le16_at_end(field, 3));
}

// Each field writes exactly its own bytes: guard bytes on both sides stay.
TEST(GuidePair, FieldsWriteExactlyTheirOwnBytes) {
    std::uint8_t guarded[1 + 8 + 1];
    std::memset(guarded, 0xCC, sizeof guarded);
    store_le64(guarded + 1, 0x0102030405060708ull);
    const std::uint8_t expected64[] = {0xCC, 8, 7, 6, 5, 4, 3, 2, 1, 0xCC};
    EXPECT_EQ(0, std::memcmp(expected64, guarded, sizeof guarded));

    std::memset(guarded, 0xCC, sizeof guarded);
    store_le16(guarded + 1, 0x0102);
    const std::uint8_t expected16[] = {0xCC, 2, 1, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(0, std::memcmp(expected16, guarded, sizeof guarded));

    // An index record is 2 reserved bytes written as zero, then the 8-byte start time and the
    // 2-byte title offset, little-endian: 12 bytes between the guards.
    std::uint8_t record[1 + kIndexRecordSize + 1];
    std::memset(record, 0xCC, sizeof record);
    encode_index_record(IndexRecord{0x0102030405060708ull, 0x0A0B}, record + 1);
    const std::uint8_t expected_record[] = {0xCC, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0x0B, 0x0A, 0xCC};
    EXPECT_EQ(0, std::memcmp(expected_record, record, sizeof record));
}

TEST(GuidePair, HeaderIsTwentySixBytesWithoutNul) {
    EXPECT_EQ(26u, kProgramDataHeader.size());
    EXPECT_EQ(vectors::kHeader, kProgramDataHeader);
}

TEST(GuidePair, IndexRecordOfTheOneEntryGuide) {
    std::uint8_t record[kIndexRecordSize];
    // Filling with 0xCC first shows that the encoder writes all 12 bytes, the zero reserved field
    // included.
    std::memset(record, 0xCC, sizeof record);
    encode_index_record(IndexRecord{0x01BFAE1B19364400ull, 26}, record);
    // The index opens with a 2-byte record count, so the first record starts at offset 2; its
    // title offset of 26 points just past the header.
    EXPECT_EQ(0, std::memcmp(vectors::kOneEntryIndex + 2, record, kIndexRecordSize));

    std::uint8_t with_reserved[kIndexRecordSize];
    std::memcpy(with_reserved, record, sizeof record);
    with_reserved[0] = 0x55;  // the reserved field is ignored on reading
    with_reserved[1] = 0xAA;
    const IndexRecord decoded = decode_index_record(with_reserved);
    EXPECT_EQ(0x01BFAE1B19364400ull, decoded.start_time);
    EXPECT_EQ(26, decoded.title_offset);
}

TEST(GuidePair, TitleRecordsAreLengthThenBytes) {
    std::string out;
    append_title_record(out, "News");
    append_title_record(out, "");
    append_title_record(out, std::string_view("a\0b", 3));
    // Embedded NULs are written as given: 2+4, 2+0 and 2+3 bytes make 13.
    EXPECT_EQ(std::string("\x04\x00News\x00\x00\x03\x00" "a\0b", 13), out);
}

TEST(GuidePair, ReadingTitleRecords) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        Bytes data;
        std::uint32_t offset;
        TitleRecordStatus status;
        std::string title;
    };
    // A nonzero length the data can't cover gives cut_short; an offset at or past the end gives ok
    // with an empty title. A length cut to one byte reads its high byte as zero, so 7 asks for 7
    // bytes.
    const Case cases[] = {
        {"whole record", {4, 0, 'N', 'e', 'w', 's', 'X'}, 0, TitleRecordStatus::ok, "News"},
        {"empty title", {0, 0}, 0, TitleRecordStatus::ok, ""},
        {"offset at the end", {4, 0}, 2, TitleRecordStatus::ok, ""},
        {"offset far past the end", {4, 0}, 60000, TitleRecordStatus::ok, ""},
        {"title ends at its first NUL", {5, 0, 'a', 'b', 0, 'c', 'd'}, 0, TitleRecordStatus::ok, "ab"},
        {"record inside others", {9, 9, 2, 0, 'h', 'i'}, 2, TitleRecordStatus::ok, "hi"},
        {"bytes cut short", {4, 0, 'N', 'e', 'w'}, 0, TitleRecordStatus::cut_short, ""},
        {"no bytes after the length", {1, 0}, 0, TitleRecordStatus::cut_short, ""},
        {"half a length field, nonzero", {'x', 7}, 1, TitleRecordStatus::cut_short, ""},
        {"half a length field, zero", {'x', 0}, 1, TitleRecordStatus::ok, ""},
        {"length 65535 present", {}, 0, TitleRecordStatus::ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = c.data;
        std::string expected = c.title;
        // The 2 + 65535 bytes are built here, the FF FF length giving 65535.
        if (data.empty()) {  // the longest title a record can hold
            data.assign(2 + 65535, 'z');
            data[0] = data[1] = 0xFF;
            expected.assign(65535, 'z');
        }
        // Starting from "stale" shows that each status, cut_short included, sets the title.
        std::string_view title = "stale";
        EXPECT_EQ(c.status, read_title_record(data.data(), data.size(), c.offset, title));
        EXPECT_EQ(expected, std::string(title));
    }
}

}  // namespace
}  // namespace skedmill
