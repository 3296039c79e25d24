// Listing -> pair -> listing in memory: the entries that pass generate's
// checks come back from extract with the same numbers and titles (the
// weekday is recomputed from the start time, so it is left aside).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/memory_listing.hpp"
#include "formats/text_listing.hpp"
#include "fuzz_support.hpp"

// Reads the input as a listing through generate_records, then reads the entries again, builds an
// in-memory pair from the generated index and title records, extracts it, and compares every
// extracted entry with its source entry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skedmill;
    MemoryListing memory{{reinterpret_cast<const char*>(data), size}};
    ListingReader reader;
    start_memory_listing(reader, memory, fuzz::kReaderBuffer);
    GeneratedRecords records;
    generate_records(reader, records);

    // The accepted entries, read again.
    start_memory_listing(reader, memory, fuzz::kReaderBuffer);
    // The comparison below takes the accepted entries to be the first record_count entries the
    // reader yields from the start; each of those reads must give an entry.
    std::vector<ListingEntry> entries(records.record_count);
    for (ListingEntry& entry : entries) FUZZ_CHECK(read_entry(reader, entry) == ListingRead::entry);

    // The program data file is the fixed header followed by the generated title records, so the
    // pair handed to extract is a whole file.
    std::string program_data(kProgramDataHeader);
    program_data += records.title_records;
    PairBytes pair{};
    pair.record_count = records.record_count;
    pair.index_records = reinterpret_cast<const std::uint8_t*>(records.index_records.data());
    pair.index_records_size = records.index_records.size();
    pair.program_data = reinterpret_cast<const std::uint8_t*>(program_data.data());
    pair.program_data_size = program_data.size();
    std::string listing;
    const ModeOutcome extracted = extract_records(pair, append_to_string, &listing);
    FUZZ_CHECK(extracted.succeeded());

    std::size_t position = 0;
    // Returns the text up to the next CR LF and moves past it; a missing CR LF fails the check, so
    // every line, the last included, must end in CR LF.
    auto next_line = [&] {
        const std::size_t end = listing.find("\r\n", position);
        FUZZ_CHECK(end != std::string::npos);
        std::string line = listing.substr(position, end - position);
        position = end + 2;
        return line;
    };
    for (const ListingEntry& entry : entries) {
        // The five numbers, each followed by a space; the extracted line must hold exactly one
        // character more, the weekday digit 1 to 7, which is not compared because extract derives
        // it from the start time.
        const std::string numbers = std::to_string(entry.day) + " " + std::to_string(entry.month) + " " +
                                    std::to_string(entry.year) + " " + std::to_string(entry.hour) + " " +
                                    std::to_string(entry.minute) + " ";
        const std::string numbers_line = next_line();
        FUZZ_CHECK(numbers_line.size() == numbers.size() + 1 && numbers_line.compare(0, numbers.size(), numbers) == 0);
        FUZZ_CHECK(numbers_line.back() >= '1' && numbers_line.back() <= '7');
        FUZZ_CHECK(next_line() == entry.title);
    }
    // Nothing may follow the last accepted entry's two lines, so extract wrote no entries beyond
    // them.
    FUZZ_CHECK(position == listing.size());
    return 0;
}
