// Extract mode end to end: the listing's bytes for hand-made pairs, and every
// failure with what the listing holds afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.hpp"
#include "test_vectors.hpp"

namespace skedmill::e2e {
namespace {

using namespace std::string_literals;

// Start times count ticks, kTicksPerSecond to a second; the cases below show tick 0 printing as 1
// January 1601.
constexpr std::uint64_t kNewsTime = vectors::kOneEntryStartTime;  // Monday 24 April 2000 18:30
constexpr std::uint64_t kLeapSunday = 0x01C3FF1FFFF7BA00ull;  // Sunday 29 February 2004 23:59
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

const std::string kHeader{vectors::kHeader};

// Writes the pair and then a stale tv.txt, so every expectation on the listing also proves the
// file was replaced. The run asks for extract mode on the base name tv.
RunResult extract(const ScratchDirectory& dir, const std::string& index, const std::string& program_data) {
    dir.write("tv.ndx", index);
    dir.write("tv.pdt", program_data);
    dir.write("tv.txt", "old listing, to be replaced\r\n");
    return dir.run({"tv", "/extract"});
}

const std::string kSuccess = output_with(".txt file created success.");

TEST(Extract, OneEntryGuide) {
    ScratchDirectory dir;
    const RunResult result = extract(dir, one_entry_index(), one_entry_program_data());
    EXPECT_EQ(kSuccess, result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ("24 4 2000 18 30 1\r\nNews\r\n", dir.read("tv.txt"));
}

TEST(Extract, EmptyGuides) {
    // The ""s literals keep their NUL bytes. A zero count, an empty file, a single zero byte, and
    // a zero count with junk after it each give an empty listing and success.
    for (const std::string& index : {""s, "\0\0"s, "\0"s, "\0\0garbage after the records"s}) {
        ScratchDirectory dir;
        const RunResult result = extract(dir, index, "");
        EXPECT_EQ(kSuccess, result.output);
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ("", dir.read("tv.txt"));
    }
}

TEST(Extract, TitlesAreFollowedByTheirOwnOffsets) {
    // Records sharing one title record, running backwards, pointing into the
    // header, past the end, at an empty title and at one with a NUL inside.
    const std::string program_data = kHeader + le16(4) + "News" + le16(4) + "Film" + le16(0) + le16(5) +
                                     "ab\0cd"s + std::string(2600, 'A');
    // The offsets follow from a 26-byte header. 26 is "News", and 32 = 26 + 2 + 4 is "Film". 38 is
    // the empty title and 40 the one with a NUL, which cuts "ab\0cd" to "ab". Offsets at or past
    // the end give an empty title, not a fault. The 2600 padding bytes let offset 23's length of
    // 2570 be read whole.
    const std::string index = le16(8) + index_record(kNewsTime, 32) + index_record(kNewsTime, 26) +
                              index_record(kNewsTime, 26, 0xFFFF) + index_record(kLeapSunday, 38) +
                              index_record(kNewsTime, 40) + index_record(kNewsTime, 23) +
                              index_record(kNewsTime, static_cast<unsigned>(program_data.size())) +
                              index_record(kNewsTime, 65535);
    ScratchDirectory dir;
    const RunResult result = extract(dir, index, program_data);
    EXPECT_EQ(kSuccess, result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ("24 4 2000 18 30 1\r\nFilm\r\n"
              "24 4 2000 18 30 1\r\nNews\r\n"
              "24 4 2000 18 30 1\r\nNews\r\n"
              "29 2 2004 23 59 7\r\n\r\n"
              "24 4 2000 18 30 1\r\nab\r\n"
              // Offset 23 reads the header's "\n\n" as the length 2570 and the
              // title from its last LF up to the NUL of the first length field.
              "24 4 2000 18 30 1\r\n\r\n\x04\r\n"
              "24 4 2000 18 30 1\r\n\r\n"
              "24 4 2000 18 30 1\r\n\r\n",
              dir.read("tv.txt"));
}

TEST(Extract, WeekdaysAndDroppedSeconds) {
    struct Case {
        std::uint64_t start_time;
        const char* line;
    };
    // The third case is the last tick of 18:30, 59 s and 9,999,999 ticks past it, and it still
    // prints 18:30: seconds are dropped, not rounded. Tick 0 falls on a Monday. 0x7FFFFFFFFFFFFFFF
    // is the largest time accepted; 2^63 is refused in the fault tests.
    const Case cases[] = {
        {kNewsTime, "24 4 2000 18 30 1"},                                  // Monday
        {kLeapSunday, "29 2 2004 23 59 7"},                                // Sunday
        {kNewsTime + 59 * kTicksPerSecond + 9'999'999, "24 4 2000 18 30 1"},
        {0, "1 1 1601 0 0 1"},
        {0x7FFFFFFFFFFFFFFFull, "14 9 30828 2 48 4"},                      // the last start time
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        // One record at offset 26, pointing at a title record of length 1 that holds "T".
        const RunResult result = extract(dir, le16(1) + index_record(c.start_time, 26), kHeader + "\x01\x00T"s);
        EXPECT_EQ(kSuccess, result.output);
        EXPECT_EQ(std::string(c.line) + "\r\nT\r\n", dir.read("tv.txt"));
    }
}

// Every known start time, extracted in one guide: the instants before and
// after each kind of calendar boundary land on their own day.
TEST(Extract, KnownStartTimes) {
    // Calendar boundaries, the last day of each month and the last representable time go into one
    // index. Each expected pair of lines comes from numbers_line.
    std::vector<vectors::KnownStartTime> known_times(std::begin(vectors::kKnownStartTimes),
                                                     std::end(vectors::kKnownStartTimes));
    known_times.insert(known_times.end(), std::begin(vectors::kLastDaysOfMonths),
                       std::end(vectors::kLastDaysOfMonths));
    known_times.push_back(vectors::kLastRepresentable);
    // The count is a le16 field, so the list must stay within 65535 entries.
    std::string index = le16(static_cast<unsigned>(known_times.size()));
    std::string expected;
    for (const auto& known : known_times) {
        index += index_record(known.ticks, 26);
        expected += numbers_line(known) + "\r\nT\r\n";
    }
    ScratchDirectory dir;
    const RunResult result = extract(dir, index, kHeader + "\x01\x00T"s);
    EXPECT_EQ(kSuccess, result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ(expected, dir.read("tv.txt"));
}

TEST(Extract, LongTitlesAreWrittenWhole) {
    // Lengths on both sides of 5000, and the largest a length field holds. The final 'y' shows the
    // last byte is written, and the trailing bytes show that nothing past it is.
    for (unsigned length : {4999u, 5000u, 65535u}) {
        std::string title(length, 'x');
        title[length - 1] = 'y';
        ScratchDirectory dir;
        // 65535 'p' bytes put the title record at offset 65535, where the record points.
        const RunResult result = extract(dir, le16(1) + index_record(kNewsTime, 65535),
                                         std::string(65535, 'p') + le16(length) + title + "trailing bytes");
        EXPECT_EQ(kSuccess, result.output);
        EXPECT_EQ("24 4 2000 18 30 1\r\n" + title + "\r\n", dir.read("tv.txt"));
    }
}

TEST(Extract, LongTitlesKeepTheirPlaceAmongShortOnes) {
    // Short and long titles in turn: each entry's lines come out in record order.
    const std::string long_title(5000, 'L');
    const std::string longest_title(65535, 'M');
    const std::string program_data = kHeader + le16(4) + "News" + le16(5000) + long_title + le16(65535) + longest_title;
    // longest_offset is 32 + 2 + 5000 = 5034: past "News", then the 5000-byte title's length field
    // and its bytes.
    const unsigned news = 26, long_offset = 32, longest_offset = 32 + 2 + 5000;
    const std::string index = le16(5) + index_record(kNewsTime, news) + index_record(kNewsTime, long_offset) +
                              index_record(kNewsTime, news) + index_record(kNewsTime, longest_offset) +
                              index_record(kNewsTime, news);
    ScratchDirectory dir;
    const RunResult result = extract(dir, index, program_data);
    EXPECT_EQ(kSuccess, result.output);
    const std::string numbers = "24 4 2000 18 30 1\r\n";
    EXPECT_EQ(numbers + "News\r\n" + numbers + long_title + "\r\n" + numbers + "News\r\n" + numbers + longest_title +
                  "\r\n" + numbers + "News\r\n",
              dir.read("tv.txt"));
}

TEST(Extract, FaultsBeyondTheFirstThousandsOfRecordsNameTheirRecord) {
    // The index file is read in blocks of 64 KiB, 5,461 whole records each; a
    // fault names its record counted from the start of the file, on either
    // side of a block's edge and far past it.
    constexpr unsigned kRecordsPerBlock = 64 * 1024 / 12;
    const std::string program_data = kHeader + le16(4) + "News";
    const std::string entry{vectors::kOneEntryListing};
    for (unsigned faulty : {kRecordsPerBlock, kRecordsPerBlock + 1, kRecordsPerBlock + 2, 2 * kRecordsPerBlock,
                            2 * kRecordsPerBlock + 1, 65535u}) {
        SCOPED_TRACE(faulty);
        const std::string complete = index_record(kNewsTime, 26);
        std::string records;
        records.reserve(12 * faulty);
        // Record `faulty` comes after faulty - 1 complete records, and the listing must hold
        // exactly their entries.
        for (unsigned i = 1; i < faulty; ++i) records += complete;
        std::string listing;
        for (unsigned i = 1; i < faulty; ++i) listing += entry;

        ScratchDirectory dir;
        // Only 7 of the record's 12 bytes, so the index ends inside record `faulty`.
        RunResult result = extract(dir, le16(faulty) + records + complete.substr(0, 7), program_data);
        EXPECT_EQ(output_with("Unexpected end of .ndx file at record " + std::to_string(faulty) + "!"), result.output);
        EXPECT_EQ(listing, dir.read("tv.txt"));

        // The same directory is reused, and extract writes all three files again first. A start
        // time of 2^63 is refused with the record's number.
        result = extract(dir, le16(faulty) + records + index_record(1ull << 63, 26), program_data);
        EXPECT_EQ(output_with("Invalid start time at record " + std::to_string(faulty) + "!"), result.output);
        EXPECT_EQ(listing, dir.read("tv.txt"));
    }
}

struct FaultCase {
    const char* what;
    std::string index;
    std::string program_data;
    std::string message;
};

TEST(Extract, FaultyRecordsStopTheRunAfterTheCompleteOnes) {
    const std::string first = index_record(kNewsTime, 26);
    const std::string program_data = kHeader + le16(4) + "News";
    // Each case has one good record and then a fault in record 2. The run exits with 1, and the
    // listing keeps record 1. The last case shows that the start time is judged before the title
    // is read.
    const FaultCase cases[] = {
        {"index ends inside record 2", le16(3) + first + index_record(kNewsTime, 26).substr(0, 11), program_data,
         "Unexpected end of .ndx file at record 2!"},
        {"index ends before record 2", le16(2) + first, program_data, "Unexpected end of .ndx file at record 2!"},
        {"start time at 2^63", le16(2) + first + index_record(1ull << 63, 26), program_data,
         "Invalid start time at record 2!"},
        {"start time all ones", le16(2) + first + index_record(~0ull, 26), program_data,
         "Invalid start time at record 2!"},
        {"title bytes cut short", le16(2) + first + index_record(kNewsTime, 32), program_data + le16(5) + "abcd",
         "Unexpected end of .pdt file at record 2!"},
        {"half a nonzero length field", le16(2) + first + index_record(kNewsTime, 32), program_data + "\x01",
         "Unexpected end of .pdt file at record 2!"},
        {"invalid start time before a cut title", le16(2) + first + index_record(~0ull, 32),
         program_data + le16(5), "Invalid start time at record 2!"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        const RunResult result = extract(dir, c.index, c.program_data);
        EXPECT_EQ(output_with(c.message), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ("24 4 2000 18 30 1\r\nNews\r\n", dir.read("tv.txt"));
    }
}

TEST(Extract, EdgesOfTheFilesThatAreNoFault) {
    // Half a length field that is 0 is an empty title; a one-byte index file
    // counts that byte.
    ScratchDirectory dir;
    RunResult result = extract(dir, le16(1) + index_record(kNewsTime, 26), kHeader + "\x00"s);
    EXPECT_EQ(kSuccess, result.output);
    EXPECT_EQ("24 4 2000 18 30 1\r\n\r\n", dir.read("tv.txt"));

    // The single byte "\x01" is read as a count of 1 with no records after it, so record 1 is
    // missing and the listing stays empty.
    result = extract(dir, "\x01", kHeader);
    EXPECT_EQ(output_with("Unexpected end of .ndx file at record 1!"), result.output);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_EQ("", dir.read("tv.txt"));
}

TEST(Extract, PairThatCannotBeOpened) {
    for (const char* missing : {"tv.ndx", "tv.pdt"}) {
        SCOPED_TRACE(missing);
        ScratchDirectory dir;
        extract(dir, one_entry_index(), one_entry_program_data());
        // extract stages the complete pair; one file is then removed before the second run.
        std::filesystem::remove(dir.file(missing));
        const RunResult result = dir.run({"tv", "/extract"});
        EXPECT_EQ(output_with("Can't open file .ndx or .pdt!"), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ("", dir.read("tv.txt")) << "the listing is emptied before the pair is opened";
        EXPECT_FALSE(dir.exists(missing)) << "a failed open creates nothing";
    }
}

TEST(Extract, ListingThatCannotBeCreated) {
    ScratchDirectory dir;
    dir.write("tv.ndx", one_entry_index());
    dir.write("tv.pdt", one_entry_program_data());
    // A directory named tv.txt makes creating the listing fail.
    std::filesystem::create_directory(dir.file("tv.txt"));
    const RunResult result = dir.run({"tv", "/extract"});
    EXPECT_EQ(output_with("Can't open file .txt!"), result.output);
    EXPECT_EQ(1, result.exit_status);
}

class ExtractOnPosix : public testing::Test {
protected:
    void SetUp() override {
        // Skipped for the Windows program, which has no POSIX device files.
        if (runs_windows_program()) GTEST_SKIP() << "staged with POSIX device files";
    }
};

TEST_F(ExtractOnPosix, WriteErrorOnTheListing) {
    ScratchDirectory dir;
    dir.write("tv.ndx", one_entry_index());
    dir.write("tv.pdt", one_entry_program_data());
    // Every write to /dev/full fails with ENOSPC, so the listing cannot take even its first byte.
    std::filesystem::create_symlink("/dev/full", dir.file("tv.txt"));
    const RunResult result = dir.run({"tv", "/extract"});
    EXPECT_EQ(output_with("Write error!"), result.output);
    EXPECT_EQ(1, result.exit_status);
}

TEST_F(ExtractOnPosix, WriteErrorPartWayThroughTheListing) {
    std::string index = le16(40);
    for (int i = 0; i < 40; ++i) index += index_record(kNewsTime, 26);
    ScratchDirectory dir;
    dir.write("tv.ndx", index);
    dir.write("tv.pdt", one_entry_program_data());
    // Each entry is 25 bytes, "24 4 2000 18 30 1\r\n" plus "News\r\n", so 40 entries make 1000
    // bytes against a 100-byte limit.
    const RunResult result = dir.run({"tv", "/extract"}, 100);
    EXPECT_EQ(output_with("Write error!"), result.output);
    EXPECT_EQ(1, result.exit_status);
}

// A new listing is an ordinary file: 0666 less the umask, executable by no one.
TEST_F(ExtractOnPosix, ModeOfTheNewListing) {
    for (const unsigned mask : {0u, 027u}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        ScratchDirectory dir;
        dir.write("tv.ndx", one_entry_index());
        dir.write("tv.pdt", one_entry_program_data());
        // 0666 & ~027 is 0640: the group loses write, and others lose everything.
        const RunResult result = dir.run_with_umask({"tv", "/extract"}, mask);
        EXPECT_EQ(kSuccess, result.output);
        EXPECT_EQ(std::make_pair(true, 0666u & ~mask), regular_file_mode(dir, "tv.txt"));
    }
}

TEST_F(ExtractOnPosix, ReadErrors) {
    // Reading a process's memory at offset 0 fails with an I/O error.
    for (const char* failing : {"tv.ndx", "tv.pdt"}) {
        SCOPED_TRACE(failing);
        ScratchDirectory dir;
        dir.write("tv.ndx", one_entry_index());
        dir.write("tv.pdt", one_entry_program_data());
        std::filesystem::remove(dir.file(failing));
        // The link resolves in the program's own process, so it reads that process's memory. The
        // listing has already been emptied when the read fails.
        std::filesystem::create_symlink("/proc/self/mem", dir.file(failing));
        const RunResult result = dir.run({"tv", "/extract"});
        EXPECT_EQ(output_with("Read error!"), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ("", dir.read("tv.txt"));
    }
}

// A failed close of the listing is a write error; the pair is only read, so
// its closes are not looked at.
TEST_F(ExtractOnPosix, FailedCloseOfTheListing) {
    if (!closes_can_fail()) GTEST_SKIP() << "no close() can be made to fail in this program";
    const std::pair<const char*, const char*> cases[] = {
        {"tv.txt", "Write error!"}, {"tv.ndx", ".txt file created success."}, {"tv.pdt", ".txt file created success."}};
    // Only the listing's failed close changes the outcome, to exit 1 and a write error; either way
    // the listing holds every byte.
    for (const auto& [failing, message] : cases) {
        SCOPED_TRACE(failing);
        ScratchDirectory dir;
        dir.write("tv.ndx", one_entry_index());
        dir.write("tv.pdt", one_entry_program_data());
        const RunResult result = dir.run_failing_close({"tv", "/extract"}, failing);
        EXPECT_EQ(output_with(message), result.output);
        EXPECT_EQ(std::string(failing) == "tv.txt" ? 1 : 0, result.exit_status);
        EXPECT_EQ(one_entry_listing(), dir.read("tv.txt")) << "every byte was written before the close";
    }
}

// An index or program data file that is a pipe hands its bytes over in
// pieces, each read coming back short; the reads go on to the end and put
// each piece after the one before. The pieces cut the count field, the
// header, the records and the titles.
TEST_F(ExtractOnPosix, PairReadFromFifosInPieces) {
    const std::string program_data = kHeader + le16(4) + "News" + le16(4) + "Film" + le16(7) + "Weather";
    const std::string index = le16(3) + index_record(kNewsTime, 26) + index_record(kNewsTime + 60 * kTicksPerSecond, 32) +
                              index_record(kNewsTime + 120 * kTicksPerSecond, 38);
    // The index is a 2-byte count followed by 12-byte records. The pieces end at bytes 1, 6, 7 and
    // 14: inside the count, twice inside record 1, and at its end.
    const std::vector<std::string> index_pieces = {index.substr(0, 1), index.substr(1, 5), index.substr(6, 1),
                                                   index.substr(7, 7), index.substr(14)};
    // The program data pieces end at bytes 1, 26 and 29: inside the header, at its end, and after
    // the first title's length field and its "N".
    const std::vector<std::string> program_data_pieces = {program_data.substr(0, 1), program_data.substr(1, 25),
                                                          program_data.substr(26, 3), program_data.substr(29)};
    // The pairing with both files regular is skipped; each of the other three puts at least one
    // file behind a FIFO.
    for (const bool index_in_pieces : {true, false}) {
        for (const bool program_data_in_pieces : {true, false}) {
            if (!index_in_pieces && !program_data_in_pieces) continue;
            SCOPED_TRACE(testing::Message() << (index_in_pieces ? "index from a FIFO " : "")
                                            << (program_data_in_pieces ? "program data from a FIFO" : ""));
            ScratchDirectory dir;
            // Declared after `dir`, so the feeders are destroyed first and their threads are
            // joined before the directory is removed.
            std::optional<FifoFeeder> index_feeder, program_data_feeder;
            if (index_in_pieces) index_feeder.emplace(dir, "tv.ndx", index_pieces);
            else dir.write("tv.ndx", index);
            if (program_data_in_pieces) program_data_feeder.emplace(dir, "tv.pdt", program_data_pieces);
            else dir.write("tv.pdt", program_data);
            const RunResult result = dir.run({"tv", "/extract"});
            EXPECT_EQ(kSuccess, result.output);
            EXPECT_EQ(0, result.exit_status);
            // The second and third start times are 60 and 120 seconds later, hence 18:31 and
            // 18:32.
            EXPECT_EQ("24 4 2000 18 30 1\r\nNews\r\n24 4 2000 18 31 1\r\nFilm\r\n24 4 2000 18 32 1\r\nWeather\r\n",
                      dir.read("tv.txt"));
        }
    }
}

}  // namespace
}  // namespace skedmill::e2e
