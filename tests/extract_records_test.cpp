// Extraction in memory: what a read error part-way through either file of the
// pair gives, against the end of that file at the same place. The files are
// handed over as the bytes a read delivered and a flag for how it stopped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "convert/core.hpp"
#include "little_endian.hpp"
#include "test_vectors.hpp"

namespace skedmill {
namespace {

constexpr std::uint64_t kNewsTime = vectors::kOneEntryStartTime;  // Monday 24 April 2000 18:30

using tests::index_record;
using tests::le16;

// Five records: the first two point at "News" (offset 26), the other three
// at "Film" (offset 32).
const std::string kIndexRecords = [] {
    std::string records;
    for (unsigned offset : {26u, 26u, 32u, 32u, 32u}) records += index_record(kNewsTime, offset);
    return records;
}();
const std::string kProgramData = std::string(vectors::kHeader) + le16(4) + "News" + le16(4) + "Film";

const std::string kNewsEntry{vectors::kOneEntryListing};
const std::string kFilmEntry = "24 4 2000 18 30 1\r\nFilm\r\n";
const std::string kEmptyTitleEntry = "24 4 2000 18 30 1\r\n\r\n";

struct Case {
    const char* what;
    std::size_t index_bytes;  // of the records (the count, 5, was read whole)
    bool index_failed;
    std::size_t program_data_bytes;
    bool program_data_failed;
    ModeOutcome outcome;
    std::string listing;
};

TEST(ExtractRecords, ReadErrorsAgainstTheEndOfTheFile) {
    const std::size_t all_index = kIndexRecords.size();
    const std::size_t all_data = kProgramData.size();
    const Case cases[] = {
        {"whole pair", all_index, false, all_data, false, {},
         kNewsEntry + kNewsEntry + kFilmEntry + kFilmEntry + kFilmEntry},
        {"index read fails after three records", 3 * 12, true, all_data, false, {Failure::read_error},
         kNewsEntry + kNewsEntry + kFilmEntry},
        {"index ends after three records", 3 * 12, false, all_data, false,
         {Failure::index_cut_short, 4}, kNewsEntry + kNewsEntry + kFilmEntry},
        {"index read fails inside record 4", 3 * 12 + 7, true, all_data, false, {Failure::read_error},
         kNewsEntry + kNewsEntry + kFilmEntry},
        {"index ends inside record 4", 3 * 12 + 7, false, all_data, false,
         {Failure::index_cut_short, 4}, kNewsEntry + kNewsEntry + kFilmEntry},
        {"index read fails after one record", 12, true, all_data, false, {Failure::read_error}, kNewsEntry},
        {"index read fails at once", 0, true, all_data, false, {Failure::read_error}, ""},
        {"program data read fails inside record 3's title", all_index, false, 32 + 2 + 3, true,
         {Failure::read_error}, kNewsEntry + kNewsEntry},
        {"program data ends inside record 3's title", all_index, false, 32 + 2 + 3, false,
         {Failure::program_data_cut_short, 3}, kNewsEntry + kNewsEntry},
        {"program data read fails inside record 3's length", all_index, false, 32 + 1, true,
         {Failure::read_error}, kNewsEntry + kNewsEntry},
        {"program data read fails right before record 3's title", all_index, false, 32, true,
         {Failure::read_error}, kNewsEntry + kNewsEntry},
        {"program data ends right before record 3's title", all_index, false, 32, false, {},
         kNewsEntry + kNewsEntry + kEmptyTitleEntry + kEmptyTitleEntry + kEmptyTitleEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the bytes delivered, so that a sanitizer sees any read past them.
        const std::vector<std::uint8_t> index(kIndexRecords.begin(), kIndexRecords.begin() + c.index_bytes);
        const std::vector<std::uint8_t> program_data(kProgramData.begin(),
                                                     kProgramData.begin() + c.program_data_bytes);
        const PairBytes pair{5, index.data(), index.size(), c.index_failed, program_data.data(), program_data.size(),
                             c.program_data_failed};
        std::string listing;
        const ModeOutcome outcome = extract_records(pair, append_to_string, &listing);
        EXPECT_EQ(c.outcome.failure, outcome.failure);
        EXPECT_EQ(c.outcome.number, outcome.number);
        EXPECT_EQ(c.listing, listing);
    }
}

// Records in one hour, in the next, on another day at the same hour and
// back: each numbers line is that of its own start time, whether its day is
// that of the record before or not (a line's parts but its time of day are
// kept for the records of a day after its first).
TEST(ExtractRecords, NumbersLinesThroughHoursAndDays) {
    constexpr std::uint64_t kMinute = 600'000'000;
    constexpr std::uint64_t kDay = 1440 * kMinute;
    const struct {
        std::uint64_t after_news;  // ticks after Monday 24 April 2000 18:30
        const char* line;
    } records[] = {
        {0, "24 4 2000 18 30 1"},
        {kMinute, "24 4 2000 18 31 1"},
        {29 * kMinute, "24 4 2000 18 59 1"},
        {30 * kMinute, "24 4 2000 19 0 1"},
        {kDay + 30 * kMinute, "25 4 2000 19 0 2"},
        {kDay + 35 * kMinute, "25 4 2000 19 5 2"},
        {40 * kMinute, "24 4 2000 19 10 1"},
        {41 * kMinute, "24 4 2000 19 11 1"},
        {7 * kDay + 41 * kMinute, "1 5 2000 19 11 1"},
        {7 * kDay + 42 * kMinute, "1 5 2000 19 12 1"},
        {6 * kDay, "30 4 2000 18 30 7"},
        {6 * kDay + 9 * kMinute, "30 4 2000 18 39 7"},
        {6 * kDay + 10 * kMinute, "30 4 2000 18 40 7"},
    };
    std::string index;
    std::string expected;
    for (const auto& record : records) {
        index += index_record(kNewsTime + record.after_news, 26);
        expected += record.line + std::string("\r\nNews\r\n");
    }
    const std::string program_data = std::string(vectors::kHeader) + le16(4) + "News";
    const PairBytes pair{static_cast<std::uint32_t>(std::size(records)),
                         reinterpret_cast<const std::uint8_t*>(index.data()),
                         index.size(),
                         false,
                         reinterpret_cast<const std::uint8_t*>(program_data.data()),
                         program_data.size(),
                         false};
    std::string listing;
    EXPECT_EQ(Failure::none, extract_records(pair, append_to_string, &listing).failure);
    EXPECT_EQ(expected, listing);
}

}  // namespace
}  // namespace skedmill
