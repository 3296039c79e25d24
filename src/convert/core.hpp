// The two conversions in memory, with no file and no system call: listing
// bytes -> index and title records, and a guide pair's bytes -> listing
// lines. The file modes run them over real files; the fuzzers, round-trip
// tests and benchmarks run them over bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/outcome.hpp"
#include "formats/text_listing.hpp"

namespace skedmill {

// Output is handed on in blocks of these sizes: few system calls for any
// guide, and little fresh memory (bench/README.md has the measurements).
// Generate's blocks stay under the largest guide's size (about 460 KB);
// extract's listing can grow to megabytes.
inline constexpr std::size_t kRecordsBlockSize = 32 * 1024;
inline constexpr std::size_t kListingBlockSize = 64 * 1024;

// The index records and title records of a guide being generated.
struct GeneratedRecords {
    std::string index_records;  // what follows the 2-byte record count
    std::string title_records;  // what follows the 26-byte header
    std::uint32_t record_count = 0;
};

// Takes the records gathered since the last call (writes them out); false
// when they could not be written. The caller empties the strings afterwards.
using RecordsSink = bool (*)(void* context, const GeneratedRecords& records);

// Reads entries until the listing ends and appends the records of each. An
// entry is checked before anything of it is added: a valid calendar time, a
// title of at most 4,999 bytes, a title record starting at 65,535 at the
// latest. The first failure stops the reading and names its entry; the
// records of exactly the entries before it have then been added. With a
// `sink`, the records are handed to it and emptied whenever a block of about
// 32 KiB has gathered (its failure stops the run with a write error), so that
// memory stays small; without one, they all stay in `records`.
ModeOutcome generate_records(ListingReader& reader, GeneratedRecords& records, RecordsSink sink = nullptr,
                             void* context = nullptr);

// A guide pair's bytes as read from its files, or a run of its index records
// (a file mode reads the index in blocks). A `*_failed` flag says a read
// error, not the end of the file, came right after the bytes held.
struct PairBytes {
    std::uint32_t record_count;         // records to convert, from `first_record_number` on
    const std::uint8_t* index_records;  // those records, as far as the index file holds them
    std::size_t index_records_size;
    bool index_failed;
    const std::uint8_t* program_data;  // from offset 0
    std::size_t program_data_size;
    bool program_data_failed;
    std::uint32_t first_record_number = 1;  // the number a failure names for the first of them
};

// Views whole files held in memory as a pair: the record count from the
// index file's first two bytes (missing bytes read as 0, so an empty index
// file gives 0), the records after it. No read failed.
PairBytes view_pair(const std::uint8_t* index_file, std::size_t index_size, const std::uint8_t* program_data_file,
                    std::size_t program_data_size);

// Receives the text listing's bytes in order; false when they could not be written.
using ListingSink = bool (*)(void* context, std::string_view bytes);

// A ListingSink that appends to the std::string given as its context: the
// whole listing held in memory.
inline bool append_to_string(void* context, std::string_view bytes) {
    *static_cast<std::string*>(context) += bytes;
    return true;
}

// Turns the pair's records into listing lines and hands them to `sink` in
// blocks of about 64 KiB, whatever the guide's size. Each record is checked
// whole before its two lines are added; the first faulty record stops the
// run and is named, after the complete records before it have been handed
// over. Never reads outside the given bytes.
ModeOutcome extract_records(const PairBytes& pair, ListingSink sink, void* context);

}  // namespace skedmill
